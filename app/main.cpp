#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "app/options.h"
#include "gif_recording.h"
#ifdef LOCUS_HAVE_WINDOW
#include "app/window_run.h"
#endif
#ifdef LOCUS_HAVE_CLASS
#include "app/class_run.h"
#ifdef LOCUS_HAVE_WINDOW
#include "app/class_window.h"
#endif
#endif
#ifdef _WIN32
#include "app/win32_console.h"
#endif

namespace {

// Writes the help or the version to standard output, and fails, as GNU tools
// do, when it does not get there whole (a full disk, a closed pipe).
int print(std::string const& text) {
#ifdef _WIN32
    // Without a console the text is kept for a message box.
    if (app::output_kept()) {
        std::cout << text;
        return 0;
    }
#endif
    errno = 0;
    std::fwrite(text.data(), 1, text.size(), stdout);
    auto const flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    if (flushed) {
        return 0;
    }
    auto const reason = errno != 0 ? errno : EIO;
    std::cerr << "locus: cannot write standard output: " << std::strerror(reason) << '\n';
    return 1;
}

int run(std::span<char const* const> arguments) {
    auto const parsed = app::parse_options(arguments);
    if (!parsed.error.empty()) {
        // One line, which says what is wrong; --help lists the options.
        std::cerr << "locus: " << parsed.error << '\n';
        return 2;
    }
    auto const& options = parsed.options;
    if (options.help) {
        return print(app::usage_text(runtime::io::GifRecording::available()));
    }
    if (options.version) {
        return print(app::version_text());
    }
#ifdef LOCUS_HAVE_CLASS
    if (!options.class_replay_path.empty()) {
        return app::run_class_replay(options, std::cerr);
    }
#endif
    if (options.headless) {
        return app::run_headless(options, std::cerr);
    }
#if defined(LOCUS_HAVE_CLASS) && defined(LOCUS_HAVE_WINDOW)
    if (options.class_window) {
        return app::run_class_window(options, std::cout, std::cerr);
    }
#endif
    if (options.class_window || !options.class_replay_path.empty()) {
        std::cerr << "locus: this build has no class\n";
        return 1;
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
#ifdef SIGPIPE
    // A reader that goes away (a trace to `| head`, a FIFO) is a write error
    // like any other: the write fails with EPIPE, and the run reports it.
    std::signal(SIGPIPE, SIG_IGN);
#endif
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
