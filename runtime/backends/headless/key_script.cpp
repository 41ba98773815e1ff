/*
 * Turns the text of a key script into a compact KeyScript and reads its items back.
 * parse_key_script walks the text once, sending runs of plain characters to push_key and the
 * inside of a braced item to parse_item, which appends through push_back. Keys and other items
 * land in separate arrays; the key count stored with an other item lets item_at and next merge the
 * two again in script order. script_position turns a byte offset, such as error_offset, into a
 * line and column.
 */
#include "key_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "runtime/utf8.h"

namespace runtime::headless {
namespace {

// The message in parse_item spells this limit out as text, so change both together.
constexpr double MaxWaitSeconds = 86400;

struct NamedKey {
    std::string_view name;
    Key key;
};

constexpr NamedKey NamedKeys[] = {
    {"Enter", KeyEnter}, {"Space", U' '}, {"BS", KeyBackspace},
    {"Esc", KeyEscape},  {"Tab", KeyTab}, {"F1", KeyF1},
};

// Takes the text between the braces and appends at most one item. An empty return means success;
// otherwise it is the message, and the script is unchanged. Names must match in full and in case:
// {enter} is unknown.
std::string parse_item(std::string_view body, KeyScript& script) {
    for (auto const& named : NamedKeys) {
        if (body == named.name) {
            script.push_back(ScriptKey{named.key});
            return {};
        }
    }
    if (body == "close") {
        script.push_back(ScriptClose{});
        return {};
    }
    if (body == "record on" || body == "record off") {
        script.push_back(ScriptRecord{body == "record on"});
        return {};
    }
    // Only the first space splits, so {shot my pic.png} keeps the path "my pic.png".
    auto const space = body.find(' ');
    auto const verb = body.substr(0, space);
    auto const argument =
        space == std::string_view::npos ? std::string_view{} : body.substr(space + 1);
    if (verb == "wait") {
        double seconds = -1;
        auto const [end, error] =
            std::from_chars(argument.data(), argument.data() + argument.size(), seconds);
        // from_chars stops at the first character it cannot use, so the end check refuses "5s". It
        // also accepts "inf" and "nan", which isfinite turns away.
        if (error != std::errc{} || end != argument.data() + argument.size() ||
            !std::isfinite(seconds) || seconds < 0 || seconds > MaxWaitSeconds) {
            return "{wait S} needs a number of seconds from 0 to 86400, not \"" +
                   std::string(argument) + "\"";
        }
        // Rounded to whole microseconds: 1.5 becomes 1500000.
        script.push_back(ScriptWait{std::llround(seconds * 1e6)});
        return {};
    }
    if ((verb == "shot" || verb == "text") && !argument.empty()) {
        if (verb == "shot") {
            script.push_back(ScriptShot{std::string(argument)});
        } else {
            script.push_back(ScriptText{std::string(argument)});
        }
        return {};
    }
    return "unknown key script item {" + std::string(body) + "}";
}

// Whether the byte is a line break that only lays out a script's file.
bool is_layout(char c, ScriptLayout layout) {
    return layout == ScriptLayout::Lines && (c == '\n' || c == '\r');
}

}  // namespace

// The last branch takes ScriptClose by elimination, so a new alternative of ScriptItem needs a
// branch of its own above it.
void KeyScript::push_back(ScriptItem item) {
    if (auto const* key = std::get_if<ScriptKey>(&item)) {
        push_key(key->key);
    } else if (auto const* wait = std::get_if<ScriptWait>(&item)) {
        push_other(Kind::Wait, static_cast<std::uint64_t>(wait->duration_us));
    } else if (auto const* shot = std::get_if<ScriptShot>(&item)) {
        push_path(Kind::Shot, shot->path);
    } else if (auto const* text = std::get_if<ScriptText>(&item)) {
        push_path(Kind::Text, text->path);
    } else if (auto const* record = std::get_if<ScriptRecord>(&item)) {
        push_other(record->on ? Kind::RecordOn : Kind::RecordOff, 0);
    } else {
        push_other(Kind::Close, 0);
    }
}

void KeyScript::push_other(Kind kind, std::uint64_t value) {
    // The current key count fixes the item's place. Appending keeps m_others ordered by that
    // count, which other_at needs, as it looks only at the next entry.
    m_others.push_back({m_keys, value, 0, kind});
}

void KeyScript::push_path(Kind kind, std::string const& path) {
    if (path.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("a key script's path of 4 GiB or more");
    }
    // The size of m_paths is this path's start only until the path is appended, so the record goes
    // in first. After "a.png" the next path starts at 5.
    m_others.push_back({m_keys, m_paths.size(), static_cast<std::uint32_t>(path.size()), kind});
    m_paths += path;
}

ScriptItem KeyScript::other(std::size_t index) const {
    auto const& other = m_others[index];
    switch (other.kind) {
    case Kind::Wait: return ScriptWait{static_cast<std::int64_t>(other.value)};
    case Kind::Shot: return ScriptShot{m_paths.substr(other.value, other.path_bytes)};
    case Kind::Text: return ScriptText{m_paths.substr(other.value, other.path_bytes)};
    case Kind::RecordOn: return ScriptRecord{true};
    case Kind::RecordOff: return ScriptRecord{false};
    case Kind::Close: break;
    }
    return ScriptClose{};
}

// Stores the low seven bits first: U+00E9 becomes 0xE9 (0x69 with the top bit set), then 0x01.
// item_at reads them back as 0x69 | 1 << 7.
void KeyScript::push_key(Key key) {
    auto code = static_cast<std::uint32_t>(key);
    while (code >= 0x80) {
        m_key_bytes.push_back(static_cast<std::uint8_t>(0x80 | (code & 0x7F)));
        code >>= 7;
    }
    m_key_bytes.push_back(static_cast<std::uint8_t>(code));
    ++m_keys;
}

// The position must lie before the end, as no bound is checked here. It is a copy, so stepping
// at.byte leaves the caller's position alone.
ScriptItem KeyScript::item_at(Position at) const {
    if (other_at(at)) {
        return other(at.other);
    }
    std::uint32_t code = 0;
    for (int shift = 0;; shift += 7) {
        auto const byte = m_key_bytes[at.byte++];
        code |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if (byte < 0x80) {
            return ScriptKey{static_cast<Key>(code)};
        }
    }
}

KeyScript::Position KeyScript::next(Position at) const {
    // Other items due at this key count come before the next key, one a step. In a{wait 1}b the
    // wait has keys_before 1, so it follows a, and b is reached once at.other has moved past it.
    if (other_at(at)) {
        ++at.other;
        return at;
    }
    while (m_key_bytes[at.byte] >= 0x80) {
        ++at.byte;
    }
    ++at.byte;
    ++at.keys;
    return at;
}

std::size_t KeyScript::bytes_held() const {
    return m_key_bytes.capacity() + m_others.capacity() * sizeof(Other) + m_paths.capacity();
}

KeyScriptResult parse_key_script(std::string_view text, ScriptLayout layout) {
    KeyScriptResult result;
    // The bytes that end a run of plain characters, and an item.
    std::string_view const plain_ends = layout == ScriptLayout::Lines ? "{\r\n" : "{";
    std::string_view const item_ends = layout == ScriptLayout::Lines ? "}\r\n" : "}";
    std::size_t at = 0;
    while (at < text.size()) {
        if (is_layout(text[at], layout)) {
            ++at;
            continue;
        }
        if (text[at] == '{') {
            if (at + 1 < text.size() && text[at + 1] == '{') {
                result.script.push_back(ScriptKey{U'{'});
                at += 2;
                continue;
            }
            auto const close = text.find_first_of(item_ends, at);
            // Set before parsing, so both error returns point at the opening brace; a full parse
            // clears it at the end. Items parsed earlier stay in result.script.
            result.error_offset = at;
            // With Lines, a line break found before the } also counts as unclosed.
            if (close == std::string_view::npos || text[close] != '}') {
                result.error = "unclosed { in key script";
                return result;
            }
            result.error = parse_item(text.substr(at + 1, close - at - 1), result.script);
            if (!result.error.empty()) {
                return result;
            }
            at = close + 1;
            continue;
        }
        // A } outside an item does not end the run, so it is a key like other plain characters.
        auto const plain_end = text.find_first_of(plain_ends, at);
        auto const plain = text.substr(
            at, plain_end == std::string_view::npos ? std::string_view::npos : plain_end - at);
        // decode_utf8_at moves index on itself, hence the loop has no step of its own.
        for (std::size_t index = 0; index < plain.size();) {
            result.script.push_key(decode_utf8_at(plain, index));
        }
        at += plain.size();
    }
    result.error_offset = 0;
    return result;
}

std::string script_position(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        // CR LF is one break; a CR alone is one too.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
            line_start = i + 1;
        }
    }
    // For "ab\r\ncd" and offset 5, the LF sets line_start to 4, leaving "c" before the offset: the
    // result is 2:2.
    auto const line_text = text.substr(line_start, offset - line_start);
    std::size_t column = 1;
    for (std::size_t index = 0; index < line_text.size(); ++column) {
        decode_utf8_at(line_text, index);
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace runtime::headless
