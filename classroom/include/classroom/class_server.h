#pragma once

// The seam between the class window and the class server: the window run
// makes the inbox and the view, then starts the service, which answers the
// pupils' pages and posts their events into the inbox until it is destroyed.
// The service posts with ClassInbox::offer (or post), which takes each
// device's events once and in order and bounds what it holds, and counts
// every request it turns away with ClassInbox::count_refusal; the window
// sets the inbox's waker itself. The library locus_class_server implements
// these two functions; the program links it, the tests link their own.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "classroom/class_inbox.h"

namespace classroom {

struct ClassServiceSettings {
    std::string address;        // where the service listens, as choose_class_address gave it
    std::uint16_t port = 8000;  // 1 to 65535
    std::string code;           // the class code a post must carry (?class=CODE)
    // The folder of the pupils' page, served at /; empty: the service's own
    // choice (the site that ships with the program).
    std::filesystem::path site;
    // How long the service waits for each part of a request (its headers,
    // then its body) before it gives the client up.
    std::chrono::milliseconds read_timeout{5000};
};

// A running service. Destroying it stops it: when the destructor returns,
// no thread of it runs and it posts nothing more.
class ClassService {
public:
    virtual ~ClassService() = default;
};

// Starts the service, or returns null with a one-line reason in error
// (for example the port already taken, or no server in this build).
std::unique_ptr<ClassService> start_class_service(ClassServiceSettings const& settings,
                                                  ClassInbox& inbox, std::string& error);

// The address that pupils' devices reach this machine at: requested, when
// it is not empty; otherwise one that the service chooses.
std::string choose_class_address(std::string_view requested);

}  // namespace classroom
