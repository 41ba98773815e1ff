// The class window as `locus --class` runs it, with the FIFO's class service
// of the end-to-end test in place of the server.

#include <iostream>
#include <span>

#include "app/class_window.h"
#include "app/options.h"

int main(int argc, char** argv) {
    auto const parsed = app::parse_options(
        std::span<char const* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
    if (!parsed.error.empty() || !parsed.options.class_window) {
        std::cerr << "class_window_probe: "
                  << (parsed.error.empty() ? "needs --class" : parsed.error) << '\n';
        return 2;
    }
    return app::run_class_window(parsed.options, std::cout, std::cerr);
}
