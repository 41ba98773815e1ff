#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "app/options.h"
#ifdef LOCUS_HAVE_WINDOW
#include "app/window_run.h"
#endif
#ifdef _WIN32
#include "app/win32_console.h"
#endif

namespace {

int run(std::span<char const* const> arguments) {
    auto const parsed = app::parse_options(arguments);
    if (!parsed.error.empty()) {
        std::cerr << "locus: " << parsed.error << "\n\n" << app::usage_text();
        return 2;
    }
    auto const& options = parsed.options;
    if (options.help) {
        std::cout << app::usage_text();
        return 0;
    }
    if (options.version) {
        std::cout << app::version_text();
        return 0;
    }
    if (options.headless) {
        return app::run_headless(options, std::cerr);
    }
#ifdef LOCUS_HAVE_WINDOW
    return app::run_window(options, std::cerr);
#else
    std::cerr << "locus: this build has no window; run it with --headless\n";
    return 1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // A program of the Windows desktop: its output goes to the console it
    // was started from, or into a message box; its arguments are read as
    // UTF-16 and taken as UTF-8, whatever the code page.
    (void)argc;
    (void)argv;
    app::ConsoleOutput console;
    auto const arguments = app::utf8_arguments();
    std::vector<char const*> pointers;
    for (auto const& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    auto const status = run(std::span<char const* const>(pointers.data(), pointers.size()));
    console.finish(status);
    return status;
#else
    return run(
        std::span<char const* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
#endif
}
