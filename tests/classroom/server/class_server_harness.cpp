// The class server alone, for the tests that drive it with real browsers
// before a class window runs it: it serves SITE on 127.0.0.1 with the class
// code CODE, writes every event the class takes to LOG (one line each, as
// taken, after the seconds since it started, flushed at once), until it is
// killed.
//
//   locus_class_server_harness SITE CODE LOG [PORT]
//
// Without PORT it takes a free one. Once it listens it prints
// "http://127.0.0.1:PORT/".

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include "classroom/class_log.h"
#include "classroom/class_server.h"
#include "free_port.h"

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: locus_class_server_harness SITE CODE LOG [PORT]\n");
        return 2;
    }
    classroom::ClassInbox inbox;
    std::mutex mutex;
    std::condition_variable woken;
    bool wake = false;
    inbox.set_waker([&] {
        std::lock_guard const lock(mutex);
        wake = true;
        woken.notify_one();
    });

    classroom::ClassServiceSettings settings;
    settings.address = "127.0.0.1";
    settings.code = argv[2];
    settings.site = argv[1];
    std::unique_ptr<classroom::ClassService> service;
    std::string error;
    for (int attempt = 0; attempt < 20 && !service; ++attempt) {
        settings.port =
            argc == 5 ? static_cast<std::uint16_t>(std::stoi(argv[4])) : test::free_loopback_port();
        service = classroom::start_class_service(settings, inbox, error);
        if (argc == 5)
            break;
    }
    if (!service) {
        std::fprintf(stderr, "locus_class_server_harness: %s\n", error.c_str());
        return 1;
    }
    std::ofstream log(argv[3], std::ios::app);
    std::printf("http://127.0.0.1:%u/\n", static_cast<unsigned>(settings.port));
    std::fflush(stdout);

    auto const start = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::unique_lock lock(mutex);
            woken.wait(lock, [&] { return wake; });
            wake = false;
        }
        auto const class_us = std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
        for (classroom::PupilEvent const& event : inbox.take().events)
            log << classroom::class_log_line(event, class_us) << "\n";
        log.flush();
    }
}
