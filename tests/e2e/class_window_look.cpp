// Looks at the class window of a running `locus --class` in the X server of
// $DISPLAY from outside, for the browsers' class test: finds the window of
// the process, taps the keys given in it, and waits until it shows the
// picture of a PNG file.
//
//   locus_class_window_look PID KEYS EXPECTED_PNG SEEN_PNG
//
// Status 0 when the window shows the picture, 1 (with the difference on
// stderr and the last look in SEEN_PNG) when it does not, 2 on bad use.

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <iostream>
#include <string>

#include "e2e_support.h"
#include "x11_driver.h"

int main(int argc, char** argv) {
    using namespace std::chrono_literals;
    if (argc != 5) {
        std::cerr << "usage: locus_class_window_look PID KEYS EXPECTED_PNG SEEN_PNG\n";
        return 2;
    }
    try {
        auto const pid = std::stoi(argv[1]);
        std::string const keys = argv[2];
        auto const expected = e2e::read_png(argv[3]);
        if (!expected) {
            std::cerr << "cannot read " << argv[3] << "\n";
            return 2;
        }
        x11_driver::Session x;
        auto const window = x.find_window(pid, 10s);
        if (!window) {
            std::cerr << "process " << pid << " shows no window\n";
            return 1;
        }
        x.move(*window, 0, 0);
        if (!keys.empty()) {
            e2e::type_text(x, *window, keys);
        }
        auto const result = e2e::shows(x, *window, *expected, {argv[4], {}}, 10s);
        if (!result) {
            std::cerr << result.message() << "\n";
            return 1;
        }
        return 0;
    } catch (std::exception const& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
