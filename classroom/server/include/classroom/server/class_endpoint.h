#pragma once

// The class endpoint's answers, apart from HTTP: what a POST of pupils'
// events gets, and which refusal an answer's status counts.

#include <cstddef>
#include <string>
#include <string_view>

#include "classroom/class_inbox.h"

namespace classroom {

constexpr std::string_view ClassEventsPath = "/class/events";
constexpr std::size_t MaxClassPostBytes = 16 * 1024;

struct EndpointAnswer {
    int status = 200;
    std::string body;
};

class ClassEndpoint {
public:
    ClassEndpoint(ClassInbox& inbox, std::string code);

    // The answer to a post with the class code given and the body: 403 for
    // another code, 413 for a body past MaxClassPostBytes, 400 when a line
    // is not a pupil event or the lines are not all one device's (nothing
    // of it is taken), 503 for a device past the inbox's limit; otherwise
    // 200 with {"acked":N}, N the device's acked after the post. Events
    // past a gap, or that the full inbox cannot take, are not taken: the
    // page sends them again from N + 1.
    EndpointAnswer answer(std::string_view code, std::string_view body);

    // Counts the refusal that an answer's status stands for (403, 400, 413,
    // 503) in the inbox; other statuses count nothing.
    void count(int status);

private:
    ClassInbox& m_inbox;
    std::string m_code;
};

}  // namespace classroom
