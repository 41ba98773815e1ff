/*
 * Turns one line of text into a PupilEvent and writes an event back as one line. For a parse,
 * FlatObjectReader splits the line into names and raw values, EventReader then takes the fields by
 * name, converts them and checks their ranges, and a field left over at the end refuses the line.
 * Up to that point names and values are views into the caller's text, so that text must stay alive
 * during the parse; the finished event holds copies. Failure travels as false plus a reason, and
 * the first reason is the one reported. canonical_line goes the other way and checks nothing.
 */
#include "classroom/pupil_event.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "runtime/decimal_chars.h"

// The reader takes one flat JSON object whose values are strings and
// numbers, nothing else: it never recurses, so no nesting can cost more than
// the refusal of its first bracket. Strings take no escapes (no field of a
// pupil event needs one) and numbers no more than MaxNumberChars characters,
// so every piece it reads is small and bounded by the line's length.

namespace classroom {
namespace {

// The largest event, a stage with a figure, has 8 fields: device, seq, event, stage and four
// values. The spare room lets a line with an extra field or two get as far as being refused by
// that field's name.
constexpr std::size_t MaxFields = 12;
// The device ID is the longest string of an event. The limit holds for field names as well, since
// read_string reads both.
constexpr std::size_t MaxStringChars = MaxDeviceIdChars;
constexpr std::size_t MaxNumberChars = 32;

// One field as written. Both views point into the line, and a number stays as text until
// EventReader knows which type it must become. is_string keeps "seq":"1" apart from "seq":1.
struct RawField {
    std::string_view name;
    std::string_view value;
    bool is_string = false;
};

// JSON's four space characters and no others; std::isspace would also let through vertical tab and
// form feed.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads one text once, from front to back: m_at only moves forward. After a failure the caller's
// vector may hold the fields read so far, so they must not be used.
class FlatObjectReader {
public:
    explicit FlatObjectReader(std::string_view text) : m_text(text) {}

    // The fields, or false with the reason in error.
    bool read(std::vector<RawField>& fields, std::string& error) {
        skip_space();
        if (!take('{')) {
            return fail(error, "not a JSON object");
        }
        skip_space();
        // An empty object is well formed here and gives no fields; parse_pupil_event then refuses
        // it for its missing device.
        if (!take('}')) {
            for (;;) {
                RawField field;
                if (!read_string(field.name, error)) {
                    return false;
                }
                // Fields marks a taken field by emptying its name, so an empty name in the input
                // would look like a field already taken and slip past the search for unknown ones.
                if (field.name.empty()) {
                    return fail(error, "an empty field name");
                }
                skip_space();
                if (!take(':')) {
                    return fail(error, "a field name without ':'");
                }
                skip_space();
                if (!read_value(field, error)) {
                    return false;
                }
                // Tested before the push, so twelve fields pass and the thirteenth is refused. It
                // also keeps the search for repeats below short.
                if (fields.size() == MaxFields) {
                    return fail(error, "too many fields");
                }
                // Without this, Fields::take would use the first of the two and the second would
                // be refused at the end as an unknown field, which is a misleading reason.
                if (std::any_of(fields.begin(), fields.end(),
                                [&](RawField const& f) { return f.name == field.name; })) {
                    return fail(error, "the field \"" + std::string(field.name) + "\" twice");
                }
                fields.push_back(field);
                skip_space();
                if (take('}')) {
                    break;
                }
                if (!take(',')) {
                    return fail(error, "fields not separated by ','");
                }
                // After a comma the loop goes straight to read_string, so a trailing comma as in
                // {"seq":1,} is refused: '}' does not open a name.
                skip_space();
            }
        }
        skip_space();
        // A second object on the same line ends up here, as does stray text; only spaces may
        // follow the bracket.
        if (m_at != m_text.size()) {
            return fail(error, "text after the object");
        }
        return true;
    }

private:
    static bool fail(std::string& error, std::string reason) {
        error = std::move(reason);
        return false;
    }

    void skip_space() {
        while (m_at < m_text.size() && is_space(m_text[m_at])) {
            ++m_at;
        }
    }

    // Moves on only when the character matches, so optional parts can be tried without stepping
    // back.
    bool take(char c) {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool peek_digit() const { return m_at < m_text.size() && is_digit(m_text[m_at]); }

    // Reads names and string values alike. The reason for a missing quote speaks of names because
    // read_value calls this only after it has seen the quote.
    bool read_string(std::string_view& out, std::string& error) {
        if (!take('"')) {
            return fail(error, "a field name that is not a string");
        }
        auto const start = m_at;
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            // Where char is signed, a byte from 0x80 up would be negative and pass for a control
            // character without this cast. Such bytes are let through here and refused later in a
            // device ID or a stage name.
            auto const byte = static_cast<unsigned char>(m_text[m_at]);
            if (byte < 0x20) {
                return fail(error, "a control character in a string");
            }
            if (m_text[m_at] == '\\') {
                return fail(error, "an escape in a string");
            }
            ++m_at;
        }
        if (m_at == m_text.size()) {
            return fail(error, "an unterminated string");
        }
        out = m_text.substr(start, m_at - start);
        ++m_at;
        // Checked after the scan, which the length of the line already bounds.
        if (out.size() > MaxStringChars) {
            return fail(error, "a string longer than " + std::to_string(MaxStringChars) + " bytes");
        }
        return true;
    }

    // JSON's number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool read_number(std::string_view& out, std::string& error) {
        auto const start = m_at;
        take('-');
        // Nothing more is taken after a leading zero. For 012 the number ends at 0, and read()
        // then finds 1 where it wants ',' or '}' and refuses the line.
        if (take('0')) {
        } else if (peek_digit()) {
            while (peek_digit()) {
                ++m_at;
            }
        } else {
            return fail(error, "a malformed number");
        }
        if (take('.')) {
            if (!peek_digit()) {
                return fail(error, "a malformed number");
            }
            while (peek_digit()) {
                ++m_at;
            }
        }
        if (take('e') || take('E')) {
            // At most one sign is taken: in 1e+-5 the '+' goes, then '-' is not a digit and the
            // number is refused.
            if (!take('+')) {
                take('-');
            }
            if (!peek_digit()) {
                return fail(error, "a malformed number");
            }
            while (peek_digit()) {
                ++m_at;
            }
        }
        out = m_text.substr(start, m_at - start);
        if (out.size() > MaxNumberChars) {
            return fail(error,
                        "a number longer than " + std::to_string(MaxNumberChars) + " characters");
        }
        return true;
    }

    // The first character decides the kind of value. true, false and null fall through to the last
    // reason, as does a number written .5 or +5.
    bool read_value(RawField& field, std::string& error) {
        if (m_at == m_text.size()) {
            return fail(error, "a field without a value");
        }
        auto const c = m_text[m_at];
        if (c == '"') {
            field.is_string = true;
            return read_string(field.value, error);
        }
        if (c == '-' || is_digit(c)) {
            return read_number(field.value, error);
        }
        if (c == '{' || c == '[') {
            return fail(error, "a nested value");
        }
        return fail(error, "a value that is neither a string nor a number");
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

// The fields of one object, each taken once: what is left at the end is
// unknown to the event.
class Fields {
public:
    explicit Fields(std::vector<RawField> fields) : m_fields(std::move(fields)) {}

    // Gives a copy, made before the name is emptied, so the caller still sees the name. A second
    // take of the same name finds nothing.
    std::optional<RawField> take(std::string_view name) {
        for (auto& field : m_fields) {
            if (field.name == name && !field.name.empty()) {
                auto taken = field;
                field.name = {};
                return taken;
            }
        }
        return std::nullopt;
    }

    bool has(std::string_view name) const {
        return !name.empty() && std::any_of(m_fields.begin(), m_fields.end(),
                                            [&](RawField const& f) { return f.name == name; });
    }

    // The first field not taken, or null.
    RawField const* left() const {
        // Finds the fields in the order of the line, so the first unknown one written is the one
        // named in the reason.
        for (auto const& field : m_fields) {
            if (!field.name.empty()) {
                return &field;
            }
        }
        return nullptr;
    }

private:
    std::vector<RawField> m_fields;
};

bool device_id_ok(std::string_view id) {
    return id.size() >= MinDeviceIdChars && id.size() <= MaxDeviceIdChars &&
           std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_' ||
                      c == '-';
           });
}

// Checks the form alone, not a list of known stages: "menu" passes, and so would a stage name that
// no lesson has.
bool stage_name_ok(std::string_view name) {
    return !name.empty() && name.size() <= MaxStageNameChars &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

// Takes typed values out of the fields. Each reading method returns false on failure and leaves
// its out parameter untouched, so calls can be chained with && and stop at the first fault.
class EventReader {
public:
    explicit EventReader(std::vector<RawField> fields) : m_fields(std::move(fields)) {}

    std::string const& error() const { return m_error; }

    bool string(std::string_view name, std::string_view& out) {
        auto const field = m_fields.take(name);
        if (!field) {
            return fail("no \"" + std::string(name) + "\"");
        }
        if (!field->is_string) {
            return fail("\"" + std::string(name) + "\" is not a string");
        }
        out = field->value;
        return true;
    }

    // A whole number from 1 to MaxPupilCount, written as digits alone.
    bool count(std::string_view name, std::int64_t& out) {
        auto const field = m_fields.take(name);
        if (!field) {
            return fail("no \"" + std::string(name) + "\"");
        }
        auto const text = field->value;
        std::int64_t value = 0;
        auto const* const end = text.data() + text.size();
        auto const result = std::from_chars(text.data(), end, value);
        // from_chars stops at the first character it cannot use, so the end must be compared: 1.0
        // and 1e3 both read as 1 with text left over, and are refused. A number too large for 64
        // bits shows in ec, and -5 fails the lower bound.
        if (field->is_string || result.ec != std::errc{} || result.ptr != end || value < 1 ||
            value > MaxPupilCount) {
            return fail("\"" + std::string(name) + "\" is not a whole number from 1 to 2^53");
        }
        out = value;
        return true;
    }

    // A number that single precision holds: finite, and not so small that
    // it reads as zero.
    bool single(std::string_view name, float& out) {
        auto const field = m_fields.take(name);
        if (!field) {
            return fail("no \"" + std::string(name) + "\"");
        }
        auto const text = field->value;
        float value = 0;
        auto const* const end = text.data() + text.size();
        auto const result = runtime::decimal_from_chars(text.data(), end, value);
        // The form was checked by read_number; this is about range. 1e39 is valid JSON but beyond
        // the largest float, about 3.4e38, and must not enter an event as infinity.
        if (field->is_string || result.ec != std::errc{} || result.ptr != end ||
            !std::isfinite(value)) {
            return fail("\"" + std::string(name) + "\" is not a single-precision number");
        }
        out = value;
        return true;
    }

    // Whether the field is there and not taken yet.
    bool has(std::string_view name) const { return m_fields.has(name); }

    // Fails on the first field that nothing took.
    bool nothing_left() {
        // Must come after every take the event needs, or a valid field counts as unknown. It also
        // catches fields of another kind of event: a point with both "value" and "x" is read by
        // its value, and "x" is then refused.
        if (auto const* field = m_fields.left()) {
            return fail("an unknown field \"" + std::string(field->name) + "\"");
        }
        return true;
    }

    bool fail(std::string reason) {
        // Keeps the first reason, so a later failure cannot cover the cause.
        if (m_error.empty()) {
            m_error = std::move(reason);
        }
        return false;
    }

private:
    Fields m_fields;
    std::string m_error;
};

// Fills in the stage, and its figure for the two stages that have one. For other names the figure
// stays empty and AX or the like is left untaken, so nothing_left refuses it. On failure the stage
// may be half filled and must be dropped.
bool read_stage(EventReader& reader, StageEvent& stage) {
    std::string_view name;
    if (!reader.string("stage", name)) {
        return false;
    }
    if (!stage_name_ok(name)) {
        return reader.fail("\"stage\" is not a stage's name");
    }
    stage.stage = std::string(name);
    if (name == "two-point") {
        TwoPointFigure figure;
        if (!reader.single("AX", figure.AX) || !reader.single("BX", figure.BX) ||
            !reader.single("HANMIN", figure.HANMIN) || !reader.single("CM", figure.CM)) {
            return false;
        }
        stage.figure = figure;
    } else if (name == "two-line") {
        TwoLineFigure figure;
        if (!reader.single("AX", figure.AX) || !reader.single("RRD", figure.RRD) ||
            !reader.single("BX", figure.BX) || !reader.single("BY", figure.BY)) {
            return false;
        }
        stage.figure = figure;
    }
    return true;
}

// Writes into a local buffer and appends only the characters used. A 64-bit integer needs 20 at
// most, sign included. Floats go through the runtime's own routine, integers through
// std::to_chars.
template <typename Number>
void append_number(std::string& out, Number value) {
    std::array<char, 64> digits{};
    char* end = nullptr;
    if constexpr (std::is_floating_point_v<Number>) {
        end = runtime::shortest_to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    } else {
        end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    }
    out.append(digits.data(), end);
}

// Names and values need no escapes: every string of an event is made of
// letters, digits, '_' and '-'.
template <typename Value>
void append_field(std::string& out, std::string_view name, Value const& value) {
    // Relies on the caller starting with "{" alone: a length of 1 means no field has been written
    // yet, and so no comma.
    out += out.size() > 1 ? ",\"" : "\"";
    out += name;
    out += "\":";
    if constexpr (std::is_convertible_v<Value, std::string_view>) {
        out += '"';
        out += value;
        out += '"';
    } else {
        append_number(out, value);
    }
}

}  // namespace

PupilEventParse parse_pupil_event(std::string_view line) {
    PupilEventParse parse;
    if (line.size() > MaxPupilEventBytes) {
        parse.error = "a line longer than " + std::to_string(MaxPupilEventBytes) + " bytes";
        return parse;
    }
    std::vector<RawField> fields;
    if (!FlatObjectReader(line).read(fields, parse.error)) {
        return parse;
    }
    EventReader reader(std::move(fields));
    PupilEvent event;
    std::string_view device;
    std::string_view kind;
    if (!reader.string("device", device)) {
        parse.error = reader.error();
        return parse;
    }
    if (!device_id_ok(device)) {
        parse.error = "\"device\" is not 8 to 64 characters of A-Z, a-z, 0-9, '_' and '-'";
        return parse;
    }
    event.device = std::string(device);
    // When ok is false, kind may never have been set, which is why the branches below test ok
    // before they look at it.
    auto ok = reader.count("seq", event.seq) && reader.string("event", kind);
    if (ok && kind == "stage") {
        StageEvent stage;
        ok = read_stage(reader, stage);
        event.body = std::move(stage);
    } else if (ok && kind == "point") {
        std::int64_t index = 0;
        ok = reader.count("index", index);
        // A two-point lesson's point gives its half chord, a two-line
        // lesson's its place.
        if (ok && reader.has("value")) {
            TwoPointMark mark{index, 0};
            ok = reader.single("value", mark.value);
            event.body = mark;
        } else if (ok) {
            TwoLineMark mark{index, 0, 0};
            ok = reader.single("x", mark.x) && reader.single("y", mark.y);
            event.body = mark;
        }
    } else if (ok) {
        // Reached only when "event" was read but holds another word; earlier failures skip it and
        // keep their own reason.
        ok = reader.fail("\"event\" is neither \"stage\" nor \"point\"");
    }
    if (ok) {
        ok = reader.nothing_left();
    }
    if (!ok) {
        parse.error = reader.error();
        return parse;
    }
    // The event is handed over only here, so a result has either an event or a reason, and a
    // half-read body never gets out.
    parse.event = std::move(event);
    return parse;
}

// Strings are written as they are, so an event not made by the parser must keep to the same
// characters. Both kinds of mark are written as "point"; on reading, "value" or "x" and "y" tell
// them apart.
std::string canonical_line(PupilEvent const& event) {
    std::string line = "{";
    append_field(line, "device", std::string_view(event.device));
    append_field(line, "seq", event.seq);
    if (auto const* stage = std::get_if<StageEvent>(&event.body)) {
        append_field(line, "event", std::string_view("stage"));
        append_field(line, "stage", std::string_view(stage->stage));
        if (auto const* two_point = std::get_if<TwoPointFigure>(&stage->figure)) {
            append_field(line, "AX", two_point->AX);
            append_field(line, "BX", two_point->BX);
            append_field(line, "HANMIN", two_point->HANMIN);
            append_field(line, "CM", two_point->CM);
        } else if (auto const* two_line = std::get_if<TwoLineFigure>(&stage->figure)) {
            append_field(line, "AX", two_line->AX);
            append_field(line, "RRD", two_line->RRD);
            append_field(line, "BX", two_line->BX);
            append_field(line, "BY", two_line->BY);
        }
    } else if (auto const* two_point = std::get_if<TwoPointMark>(&event.body)) {
        append_field(line, "event", std::string_view("point"));
        append_field(line, "index", two_point->index);
        append_field(line, "value", two_point->value);
    } else if (auto const* two_line = std::get_if<TwoLineMark>(&event.body)) {
        append_field(line, "event", std::string_view("point"));
        append_field(line, "index", two_line->index);
        append_field(line, "x", two_line->x);
        append_field(line, "y", two_line->y);
    }
    line += '}';
    return line;
}

}  // namespace classroom
