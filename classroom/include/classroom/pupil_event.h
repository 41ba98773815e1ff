#pragma once

// A pupil event: what one pupil's page reports to the class, one JSON object
// a line. It is the lesson trace's own "stage" or "point" object without its
// time, plus the device that sent it and that device's sequence number:
//
//   {"device":"ID","seq":1,"event":"stage","stage":"two-point","AX":196.48111,
//    "BX":438.89587,"HANMIN":121,"CM":9}
//   {"device":"ID","seq":2,"event":"point","index":1,"value":56}
//   {"device":"ID","seq":3,"event":"stage","stage":"two-line","AX":61.5,
//    "RRD":1.0733774,"BX":240,"BY":0}
//   {"device":"ID","seq":4,"event":"point","index":1,"x":310.25,"y":322}
//   {"device":"ID","seq":5,"event":"stage","stage":"menu"}
//
// The parser is strict and bounded: a line longer than MaxPupilEventBytes,
// nesting of any depth, an unknown, missing or repeated field, a number
// past its range or outside single precision, and a string longer than its
// field allows are all refused with a reason. It never throws.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace classroom {

constexpr std::size_t MaxPupilEventBytes = 1024;
constexpr std::size_t MinDeviceIdChars = 8;
constexpr std::size_t MaxDeviceIdChars = 64;
// A stage name is a trace stage's name: lower-case letters and '-'.
constexpr std::size_t MaxStageNameChars = 32;
// The largest sequence number and point index taken (2^53, so that a page's
// JavaScript counts them exactly).
constexpr std::int64_t MaxPupilCount = std::int64_t{1} << 53;

// The figure values that a lesson's set-up draws its figure from, as the
// trace writes them (the lessons' single-precision values).
struct TwoPointFigure {
    float AX = 0;
    float BX = 0;
    float HANMIN = 0;
    float CM = 0;
    bool operator==(TwoPointFigure const&) const = default;
};

struct TwoLineFigure {
    float AX = 0;
    float RRD = 0;
    float BX = 0;
    float BY = 0;
    bool operator==(TwoLineFigure const&) const = default;
};

// A stage begun; only "two-point" and "two-line" carry a figure.
struct StageEvent {
    std::string stage;
    std::variant<std::monostate, TwoPointFigure, TwoLineFigure> figure;
    bool operator==(StageEvent const&) const = default;
};

// A point found in the two-point lesson: "value" is the half chord, in
// pixels, of the lesson's stored point number "index".
struct TwoPointMark {
    std::int64_t index = 0;
    float value = 0;
    bool operator==(TwoPointMark const&) const = default;
};

// A point found in the two-line lesson, at (x, y).
struct TwoLineMark {
    std::int64_t index = 0;
    float x = 0;
    float y = 0;
    bool operator==(TwoLineMark const&) const = default;
};

struct PupilEvent {
    std::string device;    // 8 to 64 characters of [A-Za-z0-9_-]
    std::int64_t seq = 0;  // 1, 2, 3, ... per device
    std::variant<StageEvent, TwoPointMark, TwoLineMark> body;
    bool operator==(PupilEvent const&) const = default;
};

// The event, or why the line is not one (a short English phrase, for logs
// and the server's answer).
struct PupilEventParse {
    std::optional<PupilEvent> event;
    std::string error;
};

PupilEventParse parse_pupil_event(std::string_view line);

// The event as one JSON object, fields in a fixed order (device, seq, event,
// then the body's fields in the order of the structs above), numbers as the
// trace writes them; no line end. parse_pupil_event gives the same event
// back, and equal events give equal lines.
std::string canonical_line(PupilEvent const& event);

}  // namespace classroom
