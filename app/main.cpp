#include <iostream>
#include <span>

#include "app/headless_run.h"
#include "app/options.h"
#ifdef LOCUS_HAVE_SDL2
#include "app/window_run.h"
#endif

int main(int argc, char** argv) {
    auto const parsed = app::parse_options(
        std::span<char const* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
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
#ifdef LOCUS_HAVE_SDL2
    return app::run_window(options, std::cerr);
#else
    std::cerr << "locus: this build has no window; run it with --headless\n";
    return 1;
#endif
}
