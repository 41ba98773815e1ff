#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/keys.h"

namespace runtime::headless {

// The items of a key script.
struct ScriptKey {
    Key key = 0;
};
struct ScriptWait {
    std::int64_t duration_us = 0;
};
struct ScriptShot {
    std::string path;
};
struct ScriptText {
    std::string path;
};
struct ScriptClose {};
// {record on} and {record off}: where the recording of a run starts and stops.
struct ScriptRecord {
    bool on = false;
};

using ScriptItem =
    std::variant<ScriptKey, ScriptWait, ScriptShot, ScriptText, ScriptClose, ScriptRecord>;

// A parsed key script. Its plain keys, nearly all of a long script, are kept
// as one array of bytes, a byte for a key below 128 and at most three for
// any character or F1 (seven bits a byte, the top bit saying another
// follows); the other items are kept apart in 24 bytes each, with the
// number of keys before them, and the paths of the shots and text dumps one
// after another in one string. A script of N plain keys so holds about N
// bytes, however long, and no item holds more than its text takes.
class KeyScript {
public:
    // Where a reader stands: the next key's byte, the keys read before it,
    // and the next item of the others.
    struct Position {
        std::size_t byte = 0;
        std::size_t keys = 0;
        std::size_t other = 0;
        bool operator==(Position const&) const = default;
    };
    // The items one by one, by value.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ScriptItem;
        using difference_type = std::ptrdiff_t;
        using reference = ScriptItem;
        using pointer = void;

        Iterator() = default;
        Iterator(KeyScript const& script, Position at) : m_script(&script), m_at(at) {}
        ScriptItem operator*() const { return m_script->item_at(m_at); }
        Iterator& operator++() {
            m_at = m_script->next(m_at);
            return *this;
        }
        Iterator operator++(int) {
            auto const before = *this;
            ++*this;
            return before;
        }
        bool operator==(Iterator const& other) const { return m_at == other.m_at; }

    private:
        KeyScript const* m_script = nullptr;
        Position m_at;
    };

    void push_back(ScriptItem item);
    void push_key(Key key);

    // The number of items, keys and others.
    std::size_t size() const { return m_keys + m_others.size(); }
    bool empty() const { return size() == 0; }
    Iterator begin() const { return {*this, Position{}}; }
    Iterator end() const { return {*this, end_position()}; }
    Position end_position() const { return {m_key_bytes.size(), m_keys, m_others.size()}; }
    // The item at a position before the end, and the position after it.
    ScriptItem item_at(Position at) const;
    Position next(Position at) const;
    // The items that are not plain keys, in their order.
    std::size_t other_count() const { return m_others.size(); }
    ScriptItem other(std::size_t index) const;
    // Every item in a vector of its own: for checks of short scripts, since
    // it takes tens of bytes an item.
    std::vector<ScriptItem> unpacked() const { return {begin(), end()}; }
    // At most the bytes the script holds on the heap: its arrays' capacity
    // and the paths' text.
    std::size_t bytes_held() const;

private:
    bool other_at(Position at) const {
        return at.other < m_others.size() && m_others[at.other].keys_before == at.keys;
    }

    enum class Kind : std::uint8_t { Wait, Shot, Text, Close, RecordOn, RecordOff };
    // An item other than a plain key, after keys_before keys: a wait's
    // length in microseconds, or where a path starts in m_paths and its
    // length.
    struct Other {
        std::size_t keys_before = 0;
        std::uint64_t value = 0;
        std::uint32_t path_bytes = 0;
        Kind kind = Kind::Close;
    };

    void push_other(Kind kind, std::uint64_t value);
    void push_path(Kind kind, std::string const& path);

    std::vector<std::uint8_t> m_key_bytes;
    std::size_t m_keys = 0;
    std::vector<Other> m_others;
    std::string m_paths;
};

struct KeyScriptResult {
    KeyScript script;
    std::string error;  // empty when the script parsed
    // Where the bad item starts: a byte offset into the text.
    std::size_t error_offset = 0;
};

// How the script is laid out. On the command line it is one argument, where
// every character is a key; in a file it runs over lines, and the line
// breaks (LF or CR LF) only lay it out: they are no keys, and an item does
// not run over one.
enum class ScriptLayout { Argument, Lines };

// Plain characters (UTF-8) stand for themselves; "{{" types "{". Named items:
// {Enter} {Space} {BS} {Esc} {Tab} {F1} {wait S} {shot FILE} {text FILE}
// {close} {record on} {record off}. S is a decimal number of virtual seconds
// from 0 to 86400. Takes time in proportion to the text's length.
KeyScriptResult parse_key_script(std::string_view text,
                                 ScriptLayout layout = ScriptLayout::Argument);

// Where a byte offset lies in the text, as "LINE:COLUMN", both counted from
// 1 and the column in characters, for a message about a script's file.
std::string script_position(std::string_view text, std::size_t offset);

}  // namespace runtime::headless
