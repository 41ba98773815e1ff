#pragma once

// The class log: one line for each event the class took, in the order taken,
// the event's canonical line with "t" first, the seconds since the class
// began, written as the trace writes its time ("t":12.345678).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classroom/class_view.h"
#include "classroom/pupil_event.h"

namespace classroom {

// The log's line for the event, taken class_us microseconds after the class
// began; no line end.
std::string class_log_line(PupilEvent const& event, std::int64_t class_us);

struct ClassLogLine {
    std::optional<PupilEvent> event;
    std::int64_t class_us = 0;
    std::string error;
};
ClassLogLine parse_class_log_line(std::string_view line);

struct ClassLog {
    std::vector<PupilEvent> events;
    // "LINE: REASON" for the first line that is not a log line, or empty.
    std::string error;
};
// The events of a log's text, lines ended by '\n'; empty lines are skipped.
ClassLog read_class_log(std::string_view text);

// A replay's feed: every event of the log at the first take.
class ReplayFeed final : public ClassFeed {
public:
    explicit ReplayFeed(std::vector<PupilEvent> events) : m_events(std::move(events)) {}
    InboxTake take() override {
        InboxTake taken;
        taken.events.swap(m_events);
        return taken;
    }

private:
    std::vector<PupilEvent> m_events;
};

}  // namespace classroom
