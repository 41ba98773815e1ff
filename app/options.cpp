#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "app/version.h"
#include "runtime/decimal_chars.h"

namespace app {
namespace {

// Read the same on every build, the web build too, whose standard library
// cannot read floating point.
bool parse_double(std::string_view text, double& value) {
    auto const [end, error] =
        runtime::decimal_from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && std::isfinite(value);
}

template <typename Integer>
bool parse_integer(std::string_view text, Integer& value) {
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// How one option is read: its name, whether it takes a value, whether the
// page gives it too, what its value may be (for the message when it is
// not), and what it does with the value; that returns false for a value
// outside what the option takes. A flag's value is empty.
struct OptionRule {
    std::string_view name;
    bool takes_value = false;
    bool on_page = false;
    std::string_view accepted;
    bool (*apply)(Options& options, std::string_view value) = nullptr;
};

bool set(bool& flag) {
    flag = true;
    return true;
}

bool whole_number_in(std::string_view value, int& target, int minimum, int maximum) {
    return parse_integer(value, target) && target >= minimum && target <= maximum;
}

bool file_name(std::string_view value, std::string& target) {
    target = value;
    return !value.empty();
}

// A picture file's name, refused when it ends in the extension of another
// picture format than `own` (".png" for --shot, ".gif" for --record), in any
// case: the file would hold what its name does not say. A name with no such
// extension, or with none at all (/dev/stdout), is taken.
bool picture_name(std::string_view value, std::string& target, std::string_view own) {
    constexpr std::string_view PictureExtensions[] = {".png",  ".gif",  ".jpg", ".jpeg",
                                                      ".bmp",  ".webp", ".tif", ".tiff",
                                                      ".apng", ".avif", ".svg"};
    auto const ends_in = [value](std::string_view extension) {
        return value.size() >= extension.size() &&
               std::equal(
                   extension.begin(), extension.end(), value.end() - extension.size(),
                   [](char e, char v) { return e == std::tolower(static_cast<unsigned char>(v)); });
    };
    for (auto const extension : PictureExtensions) {
        if (extension != own && ends_in(extension)) {
            return false;
        }
    }
    return file_name(value, target);
}

constexpr OptionRule OptionRules[] = {
    {"--headless", false, false, "", [](Options& o, std::string_view) { return set(o.headless); }},
    {"--fullscreen", false, false, "",
     [](Options& o, std::string_view) { return set(o.fullscreen); }},
    {"--mute", false, true, "", [](Options& o, std::string_view) { return set(o.mute); }},
    {"--help", false, false, "", [](Options& o, std::string_view) { return set(o.help); }},
    {"-h", false, false, "", [](Options& o, std::string_view) { return set(o.help); }},
    {"--version", false, false, "", [](Options& o, std::string_view) { return set(o.version); }},
    {"--seed", true, true, "a whole number from 0 to 4294967295",
     [](Options& o, std::string_view value) {
         std::uint32_t seed = 0;
         if (!parse_integer(value, seed)) {
             return false;
         }
         o.seed = seed;
         return true;
     }},
    {"--scale", true, false, "a whole number from 1 to 16",
     [](Options& o, std::string_view value) { return whole_number_in(value, o.scale, 1, 16); }},
    {"--fit", true, false, "sharp or whole",
     [](Options& o, std::string_view value) {
         if (value != "sharp" && value != "whole") {
             return false;
         }
         o.fit = value == "sharp" ? runtime::FitMode::Sharp : runtime::FitMode::Whole;
         return true;
     }},
    {"--speed", true, true, "a number from 0.01 to 1000",
     [](Options& o, std::string_view value) {
         return parse_double(value, o.speed) && o.speed >= 0.01 && o.speed <= 1000;
     }},
    // The run counts whole microseconds, and a limit of none would be no
    // limit at all.
    {"--max-seconds", true, false, "a number of seconds from 0.000001 to 10000000",
     [](Options& o, std::string_view value) {
         return parse_double(value, o.max_seconds) && o.max_seconds > 0 && o.max_seconds <= 1e7 &&
                std::llround(o.max_seconds * 1e6) >= 1;
     }},
    {"--keys", true, false, "",
     [](Options& o, std::string_view value) {
         o.keys = value;
         return true;
     }},
    {"--keys-file", true, false, "a file name, or - for standard input",
     [](Options& o, std::string_view value) { return file_name(value, o.keys_file); }},
    {"--shot", true, false, "a file name for a PNG picture, not of another picture format",
     [](Options& o, std::string_view value) { return picture_name(value, o.shot_path, ".png"); }},
    {"--text", true, false, "a file name",
     [](Options& o, std::string_view value) { return file_name(value, o.text_path); }},
    {"--record", true, false, "a file name for a GIF, not of another picture format",
     [](Options& o, std::string_view value) { return picture_name(value, o.record_path, ".gif"); }},
    {"--record-scale", true, false, "a whole number from 1 to 16",
     [](Options& o, std::string_view value) {
         return whole_number_in(value, o.record_scale, 1, 16);
     }},
    // The page's trace goes to the page itself, whatever the value names.
    {"--trace", true, true, "a file name",
     [](Options& o, std::string_view value) { return file_name(value, o.trace_path); }},
};

OptionRule const* find_rule(std::string_view name, bool page) {
    auto const* const end = std::end(OptionRules);
    auto const* const rule = std::find_if(std::begin(OptionRules), end, [&](OptionRule const& r) {
        return r.name == name && (r.on_page || !page);
    });
    return rule == end ? nullptr : rule;
}

// Reads the arguments by the table, the page's rows alone for a page. An
// option's value comes after it or, for a long option, after an equals sign.
ParsedOptions parse(std::span<char const* const> arguments, bool page) {
    ParsedOptions parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i] == nullptr ? "" : arguments[i];
        std::string_view value;
        bool has_value = false;
        if (auto const equals = name.find('=');
            name.starts_with("--") && equals != std::string_view::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            has_value = true;
        }
        auto const* const rule = find_rule(name, page);
        if (rule == nullptr) {
            parsed.error = "unknown option " + std::string(name);
            return parsed;
        }
        if (!rule->takes_value && has_value) {
            parsed.error = "option " + std::string(name) + " takes no value";
            return parsed;
        }
        if (rule->takes_value && !has_value) {
            if (i + 1 >= arguments.size() || arguments[i + 1] == nullptr) {
                parsed.error = "option " + std::string(name) + " needs a value";
                return parsed;
            }
            value = arguments[++i];
        }
        if (!rule->apply(parsed.options, value)) {
            parsed.error = "invalid value for " + std::string(name) + ": \"" + std::string(value) +
                           "\" (" + std::string(rule->accepted) + ")";
            return parsed;
        }
    }
    if (!parsed.options.keys.empty() && !parsed.options.keys_file.empty()) {
        parsed.error = "options --keys and --keys-file cannot both be given";
    }
    return parsed;
}

}  // namespace

std::string usage_text(bool records_gif) {
    std::string text =
        "Usage: locus [OPTION]...\n"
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
        "                    {F1} {wait S} {shot FILE.png} {text FILE} {close}\n";
    if (records_gif) {
        text += "                    {record on} {record off}\n";
    }
    text +=
        "  --keys-file FILE  read the keys to type from FILE (- for standard input),\n"
        "                    over any number of lines; line breaks are not typed\n"
        "  --shot FILE.png   write the last picture when the run stops\n"
        "  --text FILE       write the last text screen when the run stops\n";
    if (records_gif) {
        text +=
            "  --record FILE.gif write the run as an animated GIF (or from {record on}\n"
            "                    to {record off})\n"
            "  --record-scale N  record each pixel N times as large (default 1)\n";
    }
    text +=
        "  --max-seconds S   stop a headless run after S virtual seconds (default 3600)\n"
        "  --help            show this help and exit\n"
        "  --version         show the version and exit\n";
    return text;
}

std::string version_text() { return std::string("locus ") + Version + "\n"; }

ParsedOptions parse_options(std::span<char const* const> arguments) {
    return parse(arguments, false);
}

ParsedOptions parse_page_options(std::span<char const* const> arguments) {
    return parse(arguments, true);
}

}  // namespace app
