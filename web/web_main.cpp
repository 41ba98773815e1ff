// The lesson in a browser page: the page's query turns into the program's
// options (see page.js), and the lesson runs against the web backend.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lesson/lesson.h"
#include "lesson/program_identity.h"
#include "runtime/decimal_chars.h"
#include "runtime/screen.h"
#include "web_backend.h"

#ifdef LOCUS_TEST_HOOKS
#include "runtime/utf8.h"
#endif

namespace {

// The options a page can give, with the command line's names and limits.
struct PageOptions {
    std::optional<std::uint32_t> seed;
    double speed = 1;
    bool mute = false;
    bool trace = false;
};

struct ParsedPageOptions {
    PageOptions options;
    std::string error;  // empty when the options were understood
};

ParsedPageOptions parse_page_options(std::span<char const* const> arguments) {
    ParsedPageOptions parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view const argument = arguments[i] == nullptr ? "" : arguments[i];
        auto const takes_value =
            argument == "--seed" || argument == "--speed" || argument == "--trace";
        if (takes_value && (i + 1 >= arguments.size() || arguments[i + 1] == nullptr)) {
            parsed.error = "option " + std::string(argument) + " needs a value";
            return parsed;
        }
        std::string_view const value = takes_value ? arguments[++i] : "";
        auto const* const value_end = value.data() + value.size();
        if (argument == "--seed") {
            std::uint32_t seed = 0;
            auto const [end, error] = std::from_chars(value.data(), value_end, seed);
            if (error != std::errc{} || end != value_end) {
                parsed.error = "invalid value for --seed: \"" + std::string(value) +
                               "\" (a whole number from 0 to 4294967295)";
                return parsed;
            }
            parsed.options.seed = seed;
        } else if (argument == "--speed") {
            double speed = 0;
            auto const [end, error] = runtime::decimal_from_chars(value.data(), value_end, speed);
            if (error != std::errc{} || end != value_end || !std::isfinite(speed) || speed < 0.01 ||
                speed > 1000) {
                parsed.error = "invalid value for --speed: \"" + std::string(value) +
                               "\" (a number from 0.01 to 1000)";
                return parsed;
            }
            parsed.options.speed = speed;
        } else if (argument == "--mute") {
            parsed.options.mute = true;
        } else if (argument == "--trace") {
            parsed.options.trace = true;
        } else {
            parsed.error = "unknown option " + std::string(argument);
            return parsed;
        }
    }
    return parsed;
}

// Test builds only: with LOCUS_TEST_FAULT_AT_KEY set to one character (the
// page sets it from ?fault-at=), typing that character raises a fault that
// nothing handles.
std::optional<runtime::Key> fault_key() {
#ifdef LOCUS_TEST_HOOKS
    if (auto const* value = std::getenv("LOCUS_TEST_FAULT_AT_KEY")) {
        auto const keys = runtime::decode_utf8(value);
        if (keys.size() == 1) {
            return keys.front();
        }
    }
#endif
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    auto const parsed = parse_page_options(
        std::span<char const* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
    if (!parsed.error.empty()) {
        runtime::web::report_start_error("locus: " + parsed.error);
        return 2;
    }
    auto const& options = parsed.options;

    runtime::web::WebSettings settings;
    settings.caption = lesson::ProgramCaption;
    settings.mute = options.mute;
    settings.fault_key = fault_key();
    runtime::web::WebBackend backend(settings);

    // A page has no files: the trace goes to the page itself.
    runtime::web::PageTraceStream trace;
    runtime::ScreenOptions screen_options;
    screen_options.paced = true;
    screen_options.speed = options.speed;
    screen_options.seed = options.seed;
    screen_options.trace = options.trace ? &trace : nullptr;
    runtime::Screen screen(backend, screen_options);
    lesson::Lesson program(screen);
    auto const status = screen.run([&program] { program.run(); });
    backend.finish(status);
    return status;
}
