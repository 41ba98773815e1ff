#pragma once

// The checks behind the fuzz targets. Each takes the raw bytes of one input,
// runs them through the code a pupil's keys reach, and returns an empty text
// when everything held, or what went wrong. The libFuzzer targets abort on a
// non-empty answer; the regression tests replay the saved inputs through the
// same functions, so a fault once found stays fixed. The checks are header
// only so that the normal test suite can include them without a library of
// their own.

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/number_format.h"
#include "core/number_parse.h"
#include "headless_backend.h"
#include "key_script.h"
#include "lesson/lesson.h"
#include "runtime/decimal_chars.h"
#include "runtime/screen.h"
#include "runtime/utf8.h"

namespace fuzz {

inline std::string_view as_text(std::span<std::uint8_t const> bytes) {
    return {reinterpret_cast<char const*>(bytes.data()), bytes.size()};
}

// What a fuzz target does with a check's answer: a fault is a crash, so
// libFuzzer keeps the input.
inline int fail_on(std::string const& problem) {
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}

inline bool is_scalar_value(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The number input's parser, its VAL sibling, the UTF-8 decoder and the
// formatted print. The input is the typed text itself; the formatted print
// takes the first byte as a count of values (0 to 3), the next four bytes
// per value as the value's bits (so NaN, infinities and subnormals come
// along), and the rest as the format.
inline std::string check_number_input(std::span<std::uint8_t const> bytes) {
    auto const text = as_text(bytes);

    auto const decoded = runtime::decode_utf8(text);
    for (char32_t const c : decoded) {
        if (!is_scalar_value(c)) {
            return "decode_utf8 gave a value that is not a Unicode scalar value";
        }
    }
    if (runtime::decode_utf8(runtime::encode_utf8(decoded)) != decoded) {
        return "decoding, encoding and decoding again changed the text";
    }

    if (auto const value = runtime::parse_number(text)) {
        if (!std::isfinite(*value)) {
            return "parse_number accepted a value that is not finite";
        }
        if (*value == 0.0f ? std::signbit(*value) : std::fabs(*value) < FLT_MIN) {
            return "parse_number gave -0 or a subnormal";
        }
        // The shortest text of the value is the standard library's, and it
        // reads back as the same value.
        std::array<char, 64> shortest{};
        auto const written =
            runtime::shortest_to_chars(shortest.data(), shortest.data() + shortest.size(), *value);
        std::string_view const shortest_text(
            shortest.data(), static_cast<std::size_t>(written.ptr - shortest.data()));
        std::array<char, 64> standard{};
        auto const standard_written =
            std::to_chars(standard.data(), standard.data() + standard.size(), *value);
        if (shortest_text !=
            std::string_view(standard.data(),
                             static_cast<std::size_t>(standard_written.ptr - standard.data()))) {
            return "the shortest text of a parsed value is not the standard library's";
        }
        auto const again = runtime::parse_number(shortest_text);
        if (!again || *again != *value) {
            return "the shortest text of a parsed value does not parse back to it";
        }
    }
    if (!std::isfinite(runtime::text_value(text))) {
        return "text_value gave a value that is not finite";
    }

    if (!bytes.empty()) {
        std::size_t const count = bytes[0] % 4;
        std::vector<float> values;
        std::size_t at = 1;
        for (std::size_t i = 0; i < count && at + 4 <= bytes.size(); ++i, at += 4) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, bytes.data() + at, sizeof bits);
            float value = 0;
            std::memcpy(&value, &bits, sizeof value);
            values.push_back(value);
        }
        auto const format = as_text(bytes.subspan(std::min(at, bytes.size())));
        auto const printed = runtime::format_using(format, values);
        // A field prints at most its own width or, when the value is too
        // wide, "%", a sign, 39 whole digits, a point and its decimals;
        // literal parts are copied once.
        if (printed.size() > 2 * format.size() + 64 * values.size()) {
            return "format_using wrote far more than its format and values can give";
        }
    }
    return {};
}

// The key script text as a developer writes it again from the parsed items:
// reading it back must give the same items.
inline std::string key_script_text(runtime::headless::KeyScript const& script) {
    using namespace runtime::headless;
    std::string text;
    for (auto const item : script) {
        if (auto const* key = std::get_if<ScriptKey>(&item)) {
            switch (key->key) {
            case runtime::KeyEnter: text += "{Enter}"; break;
            case runtime::KeyBackspace: text += "{BS}"; break;
            case runtime::KeyEscape: text += "{Esc}"; break;
            case runtime::KeyTab: text += "{Tab}"; break;
            case runtime::KeyF1: text += "{F1}"; break;
            case U'{': text += "{{"; break;
            default: text += runtime::encode_utf8(key->key); break;
            }
        } else if (auto const* wait = std::get_if<ScriptWait>(&item)) {
            std::array<char, 32> seconds{};
            auto const written = std::to_chars(seconds.data(), seconds.data() + seconds.size(),
                                               static_cast<double>(wait->duration_us) / 1e6,
                                               std::chars_format::fixed, 6);
            text += "{wait " + std::string(seconds.data(), written.ptr) + "}";
        } else if (auto const* shot = std::get_if<ScriptShot>(&item)) {
            text += "{shot " + shot->path + "}";
        } else if (auto const* dump = std::get_if<ScriptText>(&item)) {
            text += "{text " + dump->path + "}";
        } else if (auto const* record = std::get_if<ScriptRecord>(&item)) {
            text += record->on ? "{record on}" : "{record off}";
        } else {
            text += "{close}";
        }
    }
    return text;
}

inline bool same_item(runtime::headless::ScriptItem const& a,
                      runtime::headless::ScriptItem const& b) {
    using namespace runtime::headless;
    if (a.index() != b.index()) {
        return false;
    }
    if (auto const* key = std::get_if<ScriptKey>(&a)) {
        return key->key == std::get<ScriptKey>(b).key;
    }
    if (auto const* wait = std::get_if<ScriptWait>(&a)) {
        return wait->duration_us == std::get<ScriptWait>(b).duration_us;
    }
    if (auto const* shot = std::get_if<ScriptShot>(&a)) {
        return shot->path == std::get<ScriptShot>(b).path;
    }
    if (auto const* dump = std::get_if<ScriptText>(&a)) {
        return dump->path == std::get<ScriptText>(b).path;
    }
    if (auto const* record = std::get_if<ScriptRecord>(&a)) {
        return record->on == std::get<ScriptRecord>(b).on;
    }
    return true;
}

// The key script parser: any text either parses into well-formed items that
// survive being written out and read again, or gives an error.
inline std::string check_key_script(std::span<std::uint8_t const> bytes) {
    using namespace runtime::headless;
    auto const text = as_text(bytes);
    auto const parsed = parse_key_script(text);
    if (!parsed.error.empty()) {
        if (text.find('{') == std::string_view::npos) {
            return "a script without braces gave an error";
        }
        return {};
    }
    auto const items = parsed.script.unpacked();
    for (auto const& item : items) {
        if (auto const* key = std::get_if<ScriptKey>(&item)) {
            if (!is_scalar_value(key->key) && key->key != runtime::KeyF1) {
                return "a key that is neither a Unicode scalar value nor F1";
            }
        } else if (auto const* wait = std::get_if<ScriptWait>(&item)) {
            if (wait->duration_us < 0 || wait->duration_us > 86'400'000'000) {
                return "a wait outside 0 to 86400 seconds";
            }
        } else if (auto const* shot = std::get_if<ScriptShot>(&item)) {
            if (shot->path.empty() || shot->path.find('}') != std::string::npos) {
                return "a shot without a path, or with a brace in it";
            }
        } else if (auto const* dump = std::get_if<ScriptText>(&item)) {
            if (dump->path.empty() || dump->path.find('}') != std::string::npos) {
                return "a text dump without a path, or with a brace in it";
            }
        }
    }
    auto const again = parse_key_script(key_script_text(parsed.script));
    if (!again.error.empty()) {
        return "the script written out again does not parse: " + again.error;
    }
    auto const again_items = again.script.unpacked();
    if (again_items.size() != items.size()) {
        return "the script written out again has a different number of items";
    }
    for (std::size_t i = 0; i < again_items.size(); ++i) {
        if (!same_item(again_items[i], items[i])) {
            return "item " + std::to_string(i) + " changed when written out and read again";
        }
    }
    return {};
}

// The keys a pupil's fingers reach, the digits twice over since they are
// most of what is typed. Saved inputs depend on this order. (A trailing "//"
// keeps a row of keys on a line of its own.)
constexpr std::array<runtime::Key, 64> ProgramKeys = {
    // Digits; the signs, point and exponent, space and letters.
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9',  //
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9',  //
    U'.', U'-', U'+', U'e', U'E', U' ', U'a', U'x', U'n', U'i',  //
    // Full-width digits, point, minus, plus and space; kana and kanji, a
    // four-byte character and the replacement character.
    U'０', U'１', U'２', U'３', U'９', U'．', U'－', U'＋', U'\u3000',  //
    U'あ', U'漢', U'\U0001F600', U'\uFFFD',                             //
    // Control characters and braces.
    U'\u0001', U'\u001b', U'\u007f', U'\u0085', U'\t', U'{', U'}',  //
    // Enter, Backspace and F1; the menu's and end prompt's keys.
    runtime::KeyEnter, runtime::KeyEnter, runtime::KeyEnter, runtime::KeyEnter,    //
    runtime::KeyBackspace, runtime::KeyBackspace, runtime::KeyF1, runtime::KeyF1,  //
    U'1', U'2', U'9', U'9', U'1', U'2'};
// A key left out would leave a 0 at the end of the table.
static_assert(std::ranges::find(ProgramKeys, runtime::Key{0}) == ProgramKeys.end());

// Byte values from these on are not keys.
constexpr std::uint8_t FirstWaitByte = 0xF0;
constexpr std::uint8_t LongWaitByte = 0xFD;
constexpr std::uint8_t CloseByte = 0xFF;
// A short wait is (next byte + 1) times this, a long one (next byte + 1)
// times the other: up to about 5 and about 64 seconds.
constexpr std::int64_t ShortWaitUnitUs = 20'000;
constexpr std::int64_t LongWaitUnitUs = 250'000;
// The virtual time one input may run.
constexpr std::int64_t ProgramMaxVirtualUs = 120'000'000;

// Turns fuzz bytes into a key script directly, without the text form: the
// first byte seeds the random figures; then each byte below FirstWaitByte is
// a key from ProgramKeys, FirstWaitByte up to LongWaitByte a wait whose
// length the next byte gives, CloseByte a {close}, and what is left between
// F1.
inline runtime::headless::KeyScript program_script(std::span<std::uint8_t const> bytes) {
    using namespace runtime::headless;
    KeyScript script;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        auto const byte = bytes[i];
        if (byte < FirstWaitByte) {
            script.push_back(ScriptKey{ProgramKeys[byte % ProgramKeys.size()]});
        } else if (byte <= LongWaitByte) {
            auto const units = i + 1 < bytes.size() ? std::int64_t{bytes[++i]} + 1 : 1;
            script.push_back(
                ScriptWait{units * (byte == LongWaitByte ? LongWaitUnitUs : ShortWaitUnitUs)});
        } else if (byte == CloseByte) {
            script.push_back(ScriptClose{});
        } else {
            script.push_back(ScriptKey{runtime::KeyF1});
        }
    }
    return script;
}

inline std::uint32_t program_seed(std::span<std::uint8_t const> bytes) {
    return bytes.empty() ? 1u : bytes[0];
}

// The whole program headless on the keys of program_script, for at most
// ProgramMaxVirtualUs of virtual time. Nothing a pupil types may end it with
// a fault, and only an accepted distance, ended by Enter, stores a point: the
// points of one lesson pass are numbered 1, 2, 3, ... with no gaps, and there
// are never more of them than Enter presses.
inline std::string check_program(std::span<std::uint8_t const> bytes) {
    std::ostringstream errors;
    runtime::headless::HeadlessBackend backend(program_script(bytes), errors);
    std::ostringstream trace;
    runtime::ScreenOptions options;
    options.paced = false;
    options.max_virtual_us = ProgramMaxVirtualUs;
    options.trace = &trace;
    options.seed = program_seed(bytes);
    options.time_of_day = [] { return std::string("12:00:00"); };
    runtime::Screen screen(backend, options);
    lesson::Lesson program(screen);
    auto const status = screen.run([&program] { program.run(); });
    if (status != 0 && status != 3) {
        return "the run ended with status " + std::to_string(status) + ": " + errors.str() +
               trace.str();
    }
    // A run stops at the first statement boundary at or after the limit; a
    // drawing primitive may carry it one millisecond past.
    if (screen.now_us() > ProgramMaxVirtualUs + 2'000) {
        return "the run went on past its virtual time limit";
    }
    std::istringstream lines(trace.str());
    long long enters = 0;
    long long points = 0;
    long long expected_index = 1;
    bool ended = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"event\":\"key\",\"key\":\"Enter\"") != std::string::npos) {
            ++enters;
        } else if (line.find("\"event\":\"stage\"") != std::string::npos) {
            expected_index = 1;
        } else if (line.find("\"event\":\"point\"") != std::string::npos) {
            ++points;
            auto const key = std::string("\"index\":");
            auto const at = line.find(key);
            if (at == std::string::npos) {
                return "a point event without an index: " + line;
            }
            long long index = 0;
            auto const* const first = line.data() + at + key.size();
            std::from_chars(first, line.data() + line.size(), index);
            if (index != expected_index) {
                return "point " + std::to_string(index) + " where " +
                       std::to_string(expected_index) + " was due: " + line;
            }
            ++expected_index;
        } else if (line.find("\"event\":\"end\"") != std::string::npos) {
            ended = true;
            if (line.find("\"reason\":\"fault\"") != std::string::npos) {
                return "the run ended with a fault";
            }
        }
    }
    if (!ended) {
        return "the trace has no end event";
    }
    if (points > enters) {
        return "more points stored than Enter was pressed";
    }
    return {};
}

}  // namespace fuzz
