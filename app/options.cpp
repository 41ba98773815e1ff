/*
 * Turns the command line into an Options value or an error message, and holds the help and version
 * texts. parse_options walks the arguments once from left to right, splits a name from its value,
 * checks the value and stores it, so a repeated option keeps its last value. The first mistake
 * ends the walk with the error set and the options only partly filled, so a caller must look at
 * the error before it uses them.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "runtime/decimal_chars.h"

namespace app {
namespace {

// Read as the page reads its query, so both builds take the same numbers.
bool parse_double(std::string_view text, double& value) {
    // Succeeds only when the number takes up the whole text, so "2x" is refused although it starts
    // with a number. The finite check keeps infinities and NaN from reaching the range tests.
    auto const [end, error] =
        runtime::decimal_from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && std::isfinite(value);
}

// The target type sets the range: for the 32-bit seed, 4294967296 is out of range and "-1" does
// not parse. An empty text, a leading space or a plus sign fails too, since from_chars skips none
// of them.
template <typename Integer>
bool parse_integer(std::string_view text, Integer& value) {
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::string usage_text() {
    // The defaults and limits in this text are written by hand, so a change to Options or to the
    // checks in parse_options has to be repeated here.
    return "Usage: locus [OPTION]...\n"
           "An interactive geometry lesson: the points at equal distance from two points\n"
           "and from two lines.\n"
           "\n"
           "  --seed N          seed the random numbers with N instead of the clock\n"
           "  --scale N         open the window at N times the picture's size (default: fit\n"
           "                    the display)\n"
           "  --fullscreen      start in full screen (F11 or Alt+Enter toggles it)\n"
           "  --fit MODE        sharp: fill the window, keeping every pixel sharp (default);\n"
           "                    whole: whole multiples only, with black borders\n"
           "                    (F9 switches between them)\n"
           "  --mute            no beep\n"
           "  --speed X         run X times as fast as normal\n"
           "  --trace FILE      write what happens as JSON lines\n"
           "  --headless        run without a window, sound or sleeping\n"
           "  --keys SCRIPT     keys to type: characters, {Enter} {Space} {BS} {Esc} {Tab}\n"
           "                    {F1} {wait S} {shot FILE.png} {text FILE} {close}\n"
           "                    {record on} {record off}\n"
           "  --shot FILE.png   write the last picture when the run stops\n"
           "  --text FILE       write the last text screen when the run stops\n"
           "  --record FILE.gif write the run as an animated GIF (or from {record on}\n"
           "                    to {record off})\n"
           "  --record-scale N  record each pixel N times as large (default 1)\n"
           "  --max-seconds S   stop a headless run after S virtual seconds (default 3600)\n"
           "  --help            show this help and exit\n"
           "  --version         show the version and exit\n";
}

std::string version_text() { return "locus 0.1.0\n"; }

ParsedOptions parse_options(std::span<char const* const> arguments) {
    ParsedOptions parsed;
    auto& options = parsed.options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // A null argument becomes an empty name, which matches no option and ends as an unknown
        // one.
        std::string_view argument = arguments[i] == nullptr ? "" : arguments[i];
        std::string_view value;
        bool has_value = false;
        // Only the first equals sign splits, and only after two dashes: "--shot=a=b.png" gives the
        // name "--shot" and the value "a=b.png". The value has to be cut out before the name is
        // shortened, because both are views of the same argument.
        if (auto const equals = argument.find('=');
            argument.starts_with("--") && equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
            has_value = true;
        }
        // A value after the equals sign wins, even an empty one; otherwise the next argument is
        // consumed, whatever it looks like. "--keys --mute" therefore types "--mute" and leaves
        // the sound on. Advancing i here keeps the loop from reading the value as an option.
        auto take_value = [&]() -> bool {
            if (has_value) {
                return true;
            }
            if (i + 1 < arguments.size() && arguments[i + 1] != nullptr) {
                value = arguments[++i];
                return true;
            }
            parsed.error = "option " + std::string(argument) + " needs a value";
            return false;
        };
        // Returns a copy of the result with the error filled in, so that a branch can report and
        // leave in one statement. It quotes the name and value as they stand at the time of the
        // call.
        auto fail = [&](std::string_view what) {
            parsed.error = "invalid value for " + std::string(argument) + ": \"" +
                           std::string(value) + "\" (" + std::string(what) + ")";
            return parsed;
        };
        // A switch can only be turned on: "--mute=0" is an error, not a way to turn it off.
        auto flag = [&](bool& target) {
            if (has_value) {
                parsed.error = "option " + std::string(argument) + " takes no value";
                return false;
            }
            target = true;
            return true;
        };

        if (argument == "--headless") {
            if (!flag(options.headless))
                return parsed;
        } else if (argument == "--fullscreen") {
            if (!flag(options.fullscreen))
                return parsed;
        } else if (argument == "--mute") {
            if (!flag(options.mute))
                return parsed;
        } else if (argument == "--help" || argument == "-h") {
            // Help is only noted here and parsing goes on, so "--help --bogus" reports the unknown
            // option instead of printing the help.
            if (!flag(options.help))
                return parsed;
        } else if (argument == "--version") {
            if (!flag(options.version))
                return parsed;
        } else if (argument == "--seed") {
            if (!take_value())
                return parsed;
            // Parsed into a local first, so that options.seed stays without a value unless a valid
            // seed was given; 0 is a seed like any other.
            std::uint32_t seed = 0;
            if (!parse_integer(value, seed))
                return fail("a whole number from 0 to 4294967295");
            options.seed = seed;
        } else if (argument == "--scale") {
            if (!take_value())
                return parsed;
            // The default of 0, which means fit the display, cannot be asked for by number, as the
            // lower limit is 1.
            if (!parse_integer(value, options.scale) || options.scale < 1 || options.scale > 16) {
                return fail("a whole number from 1 to 16");
            }
        } else if (argument == "--fit") {
            if (!take_value())
                return parsed;
            if (value == "sharp") {
                options.fit = runtime::FitMode::Sharp;
            } else if (value == "whole") {
                options.fit = runtime::FitMode::Whole;
            } else {
                return fail("sharp or whole");
            }
        } else if (argument == "--speed") {
            if (!take_value())
                return parsed;
            if (!parse_double(value, options.speed) || options.speed < 0.01 ||
                options.speed > 1000) {
                return fail("a number from 0.01 to 1000");
            }
        } else if (argument == "--max-seconds") {
            if (!take_value())
                return parsed;
            // The run counts whole microseconds, and a limit of none would
            // be no limit at all.
            if (!parse_double(value, options.max_seconds) || !(options.max_seconds > 0) ||
                options.max_seconds > 1e7 || std::llround(options.max_seconds * 1e6) < 1) {
                // For example, 0.0000004 seconds is 0.4 microseconds, rounds to 0 and is refused.
                // The upper limit comes to 1e13 microseconds, which fits easily in a long long.
                return fail("a number of seconds from 0.000001 to 10000000");
            }
        } else if (argument == "--keys") {
            if (!take_value())
                return parsed;
            options.keys = value;
        } else if (argument == "--shot") {
            if (!take_value())
                return parsed;
            options.shot_path = value;
        } else if (argument == "--text") {
            if (!take_value())
                return parsed;
            options.text_path = value;
        } else if (argument == "--record") {
            if (!take_value())
                return parsed;
            options.record_path = value;
        } else if (argument == "--record-scale") {
            if (!take_value())
                return parsed;
            if (!parse_integer(value, options.record_scale) || options.record_scale < 1 ||
                options.record_scale > 16) {
                return fail("a whole number from 1 to 16");
            }
        } else if (argument == "--trace") {
            if (!take_value())
                return parsed;
            options.trace_path = value;
        } else {
            parsed.error = "unknown option " + std::string(argument);
            return parsed;
        }
        // An empty path means that the output was not asked for, so "--trace=" would otherwise
        // drop the file without a word. The check works after the branches because the name and
        // value still belong to the current option.
        if ((argument == "--shot" || argument == "--text" || argument == "--trace" ||
             argument == "--record") &&
            value.empty()) {
            return fail("a file name");
        }
    }
    return parsed;
}

}  // namespace app
