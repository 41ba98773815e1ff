#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <span>
#include <string>

#include "app/headless_run.h"
#include "app/options.h"
#ifdef LOCUS_HAVE_SDL2
#include "app/window_run.h"
#endif

namespace {

// Writes the help or the version to standard output, and fails, as GNU tools
// do, when it does not get there whole (a full disk, a closed pipe).
int print(std::string const& text) {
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

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away (a trace to `| head`, a FIFO) is a write error
    // like any other: the write fails with EPIPE, and the run reports it.
    std::signal(SIGPIPE, SIG_IGN);
    auto const parsed = app::parse_options(
        std::span<char const* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
    if (!parsed.error.empty()) {
        std::cerr << "locus: " << parsed.error << "\n\n" << app::usage_text();
        return 2;
    }
    auto const& options = parsed.options;
    if (options.help) {
        return print(app::usage_text());
    }
    if (options.version) {
        return print(app::version_text());
    }
    if (options.headless) {
        return app::run_headless(options, std::cerr);
    }
#ifdef LOCUS_HAVE_SDL2
    return app::run_window(options, std::cerr);
#else
    std::cerr << "locus: this build has no window; run it with --headless\n";
    return 1;
#endif
}
