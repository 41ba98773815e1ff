#pragma once

#include <cstdint>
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

struct KeyScript {
    std::vector<ScriptItem> items;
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
