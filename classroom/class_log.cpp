/*
 * Turns class events into timed log lines and back. Writing puts the time in front of an event's
 * canonical line inside the same braces; parsing checks the time strictly, restores the brace and
 * hands the rest to the event parser. Reading a whole text goes line by line through that parser
 * and keeps the events but not their times. The first bad line ends the reading and leaves no
 * events.
 */
#include "classroom/class_log.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace classroom {

std::string class_log_line(PupilEvent const& event, std::int64_t class_us) {
    std::array<char, 40> time{};
    std::snprintf(time.data(), time.size(), "{\"t\":%lld.%06lld,",
                  static_cast<long long>(class_us / 1'000'000),
                  static_cast<long long>(class_us % 1'000'000));
    auto line = canonical_line(event);
    // The time text already opens the object, so the event's own brace is dropped: 12345678 gives
    // {"t":12.345678, and then the event's fields.
    return time.data() + line.substr(1);
}

// "t" is what the log adds: digits, a point and six digits, first in the
// object; the rest is an event's line.
ClassLogLine parse_class_log_line(std::string_view line) {
    ClassLogLine parsed;
    constexpr std::string_view Start = "{\"t\":";
    if (!line.starts_with(Start)) {
        parsed.error = "no \"t\" first";
        return parsed;
    }
    auto const rest = line.substr(Start.size());
    auto const point = rest.find('.');
    auto const comma = rest.find(',');
    long long seconds = 0;
    long long micros = 0;
    auto const seconds_text = rest.substr(0, point);
    auto const micros_text =
        point == std::string_view::npos ? std::string_view{} : rest.substr(point + 1, 6);
    auto const seconds_read =
        std::from_chars(seconds_text.data(), seconds_text.data() + seconds_text.size(), seconds);
    auto const micros_read =
        std::from_chars(micros_text.data(), micros_text.data() + micros_text.size(), micros);
    // Without a point, point + 7 would wrap round, so npos is tested first. Twelve digits of
    // seconds keep the product below within 64 bits. from_chars accepts a minus sign, so "-00001"
    // would pass as six characters without the last tests.
    if (point == std::string_view::npos || comma != point + 7 || seconds_text.empty() ||
        seconds_text.size() > 12 || seconds_read.ec != std::errc{} ||
        seconds_read.ptr != seconds_text.data() + seconds_text.size() || micros_text.size() != 6 ||
        micros_read.ec != std::errc{} || micros_read.ptr != micros_text.data() + 6 ||
        seconds_text.front() == '-' || micros_text.front() == '-') {
        parsed.error = "\"t\" is not seconds with six decimals";
        return parsed;
    }
    parsed.class_us = seconds * 1'000'000 + micros;
    auto const event_text = "{" + std::string(rest.substr(comma + 1));
    auto event = parse_pupil_event(event_text);
    if (!event.event) {
        parsed.error = event.error;
        return parsed;
    }
    parsed.event = std::move(event.event);
    return parsed;
}

ClassLog read_class_log(std::string_view text) {
    ClassLog log;
    std::size_t line_number = 0;
    while (!text.empty()) {
        ++line_number;
        auto const end = text.find('\n');
        auto const line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty()) {
            continue;
        }
        auto parsed = parse_class_log_line(line);
        if (!parsed.event) {
            // Skipped empty lines count too, so the number matches the text's own lines.
            log.error = std::to_string(line_number) + ": " + parsed.error;
            log.events.clear();
            return log;
        }
        log.events.push_back(std::move(*parsed.event));
    }
    return log;
}

}  // namespace classroom
