#pragma once

// The check behind the pupil event target: whatever bytes a page (or anyone
// on the classroom's network) posts as a line, the parser answers with an
// event or a reason, never both and never neither; an event's canonical line
// reads back as the same event and is itself canonical; and the class log's
// line of it reads back too. Header only, as fuzz_targets.h, so that the
// class's tests replay the saved inputs through it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "classroom/class_log.h"
#include "classroom/pupil_event.h"

namespace fuzz {

inline std::string check_pupil_event(std::span<std::uint8_t const> bytes) {
    std::string_view const text(reinterpret_cast<char const*>(bytes.data()), bytes.size());
    auto const parsed = classroom::parse_pupil_event(text);
    if (parsed.event.has_value() == !parsed.error.empty()) {
        return parsed.event ? "an event with a reason" : "neither an event nor a reason";
    }
    if (!parsed.event) {
        return "";
    }
    auto const line = classroom::canonical_line(*parsed.event);
    if (line.size() > classroom::MaxPupilEventBytes) {
        return "a canonical line longer than a pupil event may be: " + line;
    }
    auto const again = classroom::parse_pupil_event(line);
    if (!again.event) {
        return "the canonical line " + line + " does not read back: " + again.error;
    }
    if (!(*again.event == *parsed.event) || classroom::canonical_line(*again.event) != line) {
        return "the canonical line " + line + " reads back as another event";
    }
    auto const logged =
        classroom::parse_class_log_line(classroom::class_log_line(*parsed.event, 12'345'678));
    if (!logged.event || !(*logged.event == *parsed.event) || logged.class_us != 12'345'678) {
        return "the class log's line of " + line + " does not read back";
    }
    return "";
}

}  // namespace fuzz
