#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/picture_scale.h"

namespace app {

struct Options {
    bool headless = false;
    std::optional<std::uint32_t> seed;
    std::string keys;
    std::string keys_file;  // the key script's file, or "-" for standard input
    std::string shot_path;
    std::string text_path;
    std::string trace_path;
    std::string record_path;  // an animated GIF of the headless run
    int record_scale = 1;
    double max_seconds = 3600;
    double speed = 1;
    int scale = 0;  // 0: the largest that fits the display
    bool fullscreen = false;
    // How the picture fills the window; F9 switches while running.
    runtime::FitMode fit = runtime::FitMode::Sharp;
    bool mute = false;
    // The class: the window that collects the pupils' points, served on
    // address and port; or a class log replayed headless.
    bool class_window = false;
    std::optional<int> port;  // none: 8000
    std::string address;      // empty: the class service chooses
    std::string class_log_path;
    std::string class_replay_path;
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    Options options;
    std::string error;  // empty when the command line was understood
};

// The command line's options; an error names the first one not understood.
ParsedOptions parse_options(std::span<char const* const> arguments);
// The options a page gives the program (see web/page.js): --seed, --speed,
// --mute and --trace, read with the command line's rules and messages; any
// other is unknown there.
ParsedOptions parse_page_options(std::span<char const* const> arguments);

// The help; without records_gif (a build that cannot record GIF files) it
// leaves out --record and what goes with it.
std::string usage_text(bool records_gif = true);

// An option as the help and the man page name it: "--seed" and its value "N"
// (none for a flag).
struct OptionUsage {
    std::string_view name;
    std::string_view value_name;
};
// Every option that the command line takes, in the order of the help.
std::vector<OptionUsage> option_usages();
std::string version_text();

}  // namespace app
