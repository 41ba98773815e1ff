#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "app/version.h"
#include "runtime/decimal_chars.h"
#include "runtime/one_line.h"

namespace app {
namespace {

// Read the same on every build, the web build too, whose standard library
// cannot read floating point.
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

// How one option is read and shown: its name, whether it takes a value,
// whether the page gives it too, what its value may be (for the message when
// it is not), and what it does with the value; that returns false for a
// value outside what the option takes. A flag's value is empty. The help
// shows the option with its value's name and its lines of help, separated by
// line breaks (none for an option it leaves out); an option that records GIF
// files, and lines that speak of recording, are left out where the build
// cannot record.
struct OptionRule {
    std::string_view name;
    bool takes_value = false;
    bool on_page = false;
    std::string_view accepted;
    bool (*apply)(Options& options, std::string_view value) = nullptr;
    std::string_view value_name;
    std::string_view help;
    bool records_gif = false;
    std::string_view recording_help;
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

// In the order of the help. GCC 12 warns of the members that a designated
// initializer leaves at their defaults, which is what these rows mean.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
constexpr OptionRule OptionRules[] = {
    {.name = "--seed",
     .takes_value = true,
     .on_page = true,
     .accepted = "a whole number from 0 to 4294967295",
     .apply =
         [](Options& o, std::string_view value) {
             std::uint32_t seed = 0;
             if (!parse_integer(value, seed)) {
                 return false;
             }
             o.seed = seed;
             return true;
         },
     .value_name = "N",
     .help = "seed the random numbers with N instead of the clock"},
    {.name = "--scale",
     .takes_value = true,
     .accepted = "a whole number from 1 to 16",
     .apply = [](Options& o,
                 std::string_view value) { return whole_number_in(value, o.scale, 1, 16); },
     .value_name = "N",
     .help = "open the window at N times the picture's size (default: fit\n"
             "the display)"},
    {.name = "--fullscreen",
     .apply = [](Options& o, std::string_view) { return set(o.fullscreen); },
     .help = "start in full screen (F11 or Alt+Enter toggles it)"},
    {.name = "--fit",
     .takes_value = true,
     .accepted = "sharp or whole",
     .apply =
         [](Options& o, std::string_view value) {
             if (value != "sharp" && value != "whole") {
                 return false;
             }
             o.fit = value == "sharp" ? runtime::FitMode::Sharp : runtime::FitMode::Whole;
             return true;
         },
     .value_name = "MODE",
     .help = "sharp: fill the window, keeping every pixel sharp (default);\n"
             "whole: whole multiples only, with black borders\n"
             "(F9 switches between them)"},
    {.name = "--mute",
     .on_page = true,
     .apply = [](Options& o, std::string_view) { return set(o.mute); },
     .help = "no beep"},
    {.name = "--speed",
     .takes_value = true,
     .on_page = true,
     .accepted = "a number from 0.01 to 1000",
     .apply =
         [](Options& o, std::string_view value) {
             return parse_double(value, o.speed) && o.speed >= 0.01 && o.speed <= 1000;
         },
     .value_name = "X",
     .help = "run X times as fast as normal"},
    // The page's trace goes to the page itself, whatever the value names.
    {.name = "--trace",
     .takes_value = true,
     .on_page = true,
     .accepted = "a file name",
     .apply = [](Options& o, std::string_view value) { return file_name(value, o.trace_path); },
     .value_name = "FILE",
     .help = "write what happens as JSON lines"},
    {.name = "--headless",
     .apply = [](Options& o, std::string_view) { return set(o.headless); },
     .help = "run without a window, sound or sleeping"},
    {.name = "--keys",
     .takes_value = true,
     .apply =
         [](Options& o, std::string_view value) {
             o.keys = value;
             return true;
         },
     .value_name = "SCRIPT",
     .help = "keys to type: characters, {Enter} {Space} {BS} {Esc} {Tab}\n"
             "{F1} {wait S} {shot FILE.png} {text FILE} {close}",
     .recording_help = "{record on} {record off}"},
    {.name = "--keys-file",
     .takes_value = true,
     .accepted = "a file name, or - for standard input",
     .apply = [](Options& o, std::string_view value) { return file_name(value, o.keys_file); },
     .value_name = "FILE",
     .help = "read the keys to type from FILE (- for standard input),\n"
             "over any number of lines; line breaks are not typed"},
    {.name = "--shot",
     .takes_value = true,
     .accepted = "a file name for a PNG picture, not of another picture format",
     .apply = [](Options& o,
                 std::string_view value) { return picture_name(value, o.shot_path, ".png"); },
     .value_name = "FILE.png",
     .help = "write the last picture when the run stops"},
    {.name = "--text",
     .takes_value = true,
     .accepted = "a file name",
     .apply = [](Options& o, std::string_view value) { return file_name(value, o.text_path); },
     .value_name = "FILE",
     .help = "write the last text screen when the run stops"},
    {.name = "--record",
     .takes_value = true,
     .accepted = "a file name for a GIF, not of another picture format",
     .apply = [](Options& o,
                 std::string_view value) { return picture_name(value, o.record_path, ".gif"); },
     .value_name = "FILE.gif",
     .help = "write the run as an animated GIF (or from {record on}\n"
             "to {record off})",
     .records_gif = true},
    {.name = "--record-scale",
     .takes_value = true,
     .accepted = "a whole number from 1 to 16",
     .apply = [](Options& o,
                 std::string_view value) { return whole_number_in(value, o.record_scale, 1, 16); },
     .value_name = "N",
     .help = "record each pixel N times as large (default 1)",
     .records_gif = true},
    // The run counts whole microseconds, and a limit of none would be no
    // limit at all.
    {.name = "--max-seconds",
     .takes_value = true,
     .accepted = "a number of seconds from 0.000001 to 10000000",
     .apply =
         [](Options& o, std::string_view value) {
             return parse_double(value, o.max_seconds) && o.max_seconds > 0 &&
                    o.max_seconds <= 1e7 && std::llround(o.max_seconds * 1e6) >= 1;
         },
     .value_name = "S",
     .help = "stop a headless run after S virtual seconds (default 3600)"},
    {.name = "--class",
     .apply = [](Options& o, std::string_view) { return set(o.class_window); },
     .help = "open the class window and serve the lesson to the pupils'\n"
             "devices, which send it the points they find"},
    {.name = "--port",
     .takes_value = true,
     .accepted = "a whole number from 1 to 65535",
     .apply =
         [](Options& o, std::string_view value) {
             int port = 0;
             o.port = port;
             return whole_number_in(value, *o.port, 1, 65535);
         },
     .value_name = "P",
     .help = "serve the class on port P (default 8000)"},
    // An address is a host name or a numeric address: no more than a DNS
    // name's 253 characters, and none of the characters that would end it
    // in the class's link.
    {.name = "--address",
     .takes_value = true,
     .accepted = "an address or host name of at most 253 characters",
     .apply =
         [](Options& o, std::string_view value) {
             auto const plain = std::all_of(value.begin(), value.end(), [](char c) {
                 return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' ||
                        c == ':' || c == '[' || c == ']' || c == '_';
             });
             o.address = value;
             return plain && !value.empty() && value.size() <= 253;
         },
     .value_name = "A",
     .help = "the address of this computer that the class's link names\n"
             "(default: the one of its network's default route)"},
    {.name = "--class-log",
     .takes_value = true,
     .accepted = "a file name",
     .apply = [](Options& o, std::string_view value) { return file_name(value, o.class_log_path); },
     .value_name = "FILE",
     .help = "write every pupil event the class takes as JSON lines"},
    {.name = "--class-replay",
     .takes_value = true,
     .accepted = "a file name",
     .apply = [](Options& o,
                 std::string_view value) { return file_name(value, o.class_replay_path); },
     .value_name = "FILE",
     .help = "with --headless and --seed: draw the class view after the\n"
             "events of the class log FILE"},
    {.name = "--help",
     .apply = [](Options& o, std::string_view) { return set(o.help); },
     .help = "show this help and exit"},
    {.name = "-h", .apply = [](Options& o, std::string_view) { return set(o.help); }},
    {.name = "--version",
     .apply = [](Options& o, std::string_view) { return set(o.version); },
     .help = "show the version and exit"},
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Where the help of each option starts, and how its further lines are
// indented.
constexpr std::size_t HelpColumn = 20;

// One option's lines of the help, each ended by a line break.
std::string option_usage(OptionRule const& rule, bool records_gif) {
    std::string head = "  " + std::string(rule.name);
    if (!rule.value_name.empty()) {
        head += " " + std::string(rule.value_name);
    }
    head.resize(std::max(head.size() + 1, HelpColumn), ' ');
    auto help = std::string(rule.help);
    if (records_gif && !rule.recording_help.empty()) {
        help += "\n" + std::string(rule.recording_help);
    }
    std::string text;
    std::string_view rest = help;
    for (auto first = true; !rest.empty(); first = false) {
        auto const end = rest.find('\n');
        text += first ? head : std::string(HelpColumn, ' ');
        text += rest.substr(0, end);
        text += '\n';
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return text;
}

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
            parsed.error = "unknown option " + runtime::one_line(name);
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
            parsed.error = "invalid value for " + std::string(name) + ": \"" +
                           runtime::one_line(value) + "\" (" + std::string(rule->accepted) + ")";
            return parsed;
        }
    }
    auto const& o = parsed.options;
    if (!o.keys.empty() && !o.keys_file.empty()) {
        parsed.error = "options --keys and --keys-file cannot both be given";
    } else if (o.class_window && (o.headless || !o.class_replay_path.empty())) {
        parsed.error =
            "option --class opens a window: it takes neither --headless nor "
            "--class-replay";
    } else if (!o.class_replay_path.empty() && (!o.headless || !o.seed)) {
        parsed.error = "option --class-replay needs --headless and the class's --seed";
    } else if (!o.class_window && (!o.class_log_path.empty() || !o.address.empty() || o.port)) {
        parsed.error = "options --port, --address and --class-log need --class";
    }
    return parsed;
}

}  // namespace

std::string usage_text(bool records_gif) {
    std::string text =
        "Usage: locus [OPTION]...\n"
        "An interactive geometry lesson: the points at equal distance from two points\n"
        "and from two lines.\n"
        "\n";
    for (auto const& rule : OptionRules) {
        if (!rule.help.empty() && (records_gif || !rule.records_gif)) {
            text += option_usage(rule, records_gif);
        }
    }
    return text;
}

std::vector<OptionUsage> option_usages() {
    std::vector<OptionUsage> usages;
    for (auto const& rule : OptionRules) {
        usages.push_back({rule.name, rule.value_name});
    }
    return usages;
}

std::string version_text() { return std::string("locus ") + Version + "\n"; }

ParsedOptions parse_options(std::span<char const* const> arguments) {
    return parse(arguments, false);
}

ParsedOptions parse_page_options(std::span<char const* const> arguments) {
    return parse(arguments, true);
}

}  // namespace app
