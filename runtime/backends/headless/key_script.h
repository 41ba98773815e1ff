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
};

// Plain characters (UTF-8) stand for themselves; "{{" types "{". Named items:
// {Enter} {Space} {BS} {Esc} {Tab} {F1} {wait S} {shot FILE} {text FILE}
// {close} {record on} {record off}. S is a decimal number of virtual seconds from 0 to 86400.
KeyScriptResult parse_key_script(std::string_view text);

}  // namespace runtime::headless
