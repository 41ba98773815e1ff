#pragma once

// What the end-to-end programs (the window's, its filling of screens, the
// error box's, and the Windows build's under Wine) share: pictures in and out
// of PNG files, the headless run's picture for some keys, how a window fits
// a picture, how two pictures differ, looking at a window until it shows a
// picture, typing into a window, closing it, an X server shared by a test
// suite, and the options a program in such a server runs with.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process.h"
#include "runtime/picture_scale.h"
#include "test_files.h"
#include "trace_watch.h"
#include "x11_driver.h"

// The names every end-to-end program uses unqualified, for
// `using namespace e2e::common;`.
namespace e2e::common {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_file;
using x11_driver::ChildProcess;
using x11_driver::Clock;
using x11_driver::RgbImage;
using x11_driver::TraceWatch;
using x11_driver::WindowId;
}  // namespace e2e::common

namespace e2e {

// Written before each test's own output lines, indented below GoogleTest's.
void note(std::string const& text);

// The folder a program's pictures and logs go to: $LOCUS_E2E_WORK_DIR when it
// is set (docs/images/make.sh takes the docs' window pictures in a folder of
// its own, beside any test run), else the build's folder, BUILT_IN.
std::filesystem::path work_dir(char const* built_in);

// Whether PATH holds an executable of the name.
bool on_path(std::string const& program);

// The pixels of a PNG file, or nothing if it cannot be read.
std::optional<x11_driver::RgbImage> read_png(std::filesystem::path const& path);
// Writes the picture; a failure to write is the test's failure.
void write_png(std::filesystem::path const& path, x11_driver::RgbImage const& picture);

// Runs `EXECUTABLE --headless --seed SEED --keys KEYS --shot PNG` with its
// stderr in ERRORS and reads the picture back; if the run failed or made no
// picture, that is the test's failure and the answer is nothing.
std::optional<x11_driver::RgbImage> headless_picture(std::string const& executable,
                                                     std::string const& seed,
                                                     std::string const& keys,
                                                     std::filesystem::path const& png,
                                                     std::filesystem::path const& errors,
                                                     std::chrono::milliseconds timeout);

// The picture as the window fits it into an area of the given size (the
// core's fit and scaler), in the middle of black.
x11_driver::RgbImage fitted(x11_driver::RgbImage const& picture, runtime::FitMode mode,
                            int width_px, int height_px);

// The middle of the image, of the given size, or the whole of a smaller one.
x11_driver::RgbImage middle(x11_driver::RgbImage const& image, int width_px, int height_px);

// How the actual picture differs from the expected one, in words (the
// sizes, or how many pixels differ and the first of them); empty when they
// are the same pixels.
std::string difference(x11_driver::RgbImage const& actual, x11_driver::RgbImage const& expected);

// Where a look at a window leaves its pictures: the last look always, the
// picture expected on a mismatch unless that path is empty.
struct LookFiles {
    std::filesystem::path seen;
    std::filesystem::path expected;
};

// Looks at the window until it shows the picture or the timeout is up: the
// whole window, or (cropped) its middle of the picture's size.
testing::AssertionResult shows(x11_driver::Session& x, x11_driver::WindowId window,
                               x11_driver::RgbImage const& expected, LookFiles const& files,
                               std::chrono::milliseconds timeout, bool cropped = false);

// Focuses the window and types the text, or taps the keys, there.
void type_text(x11_driver::Session& x, x11_driver::WindowId window, std::string const& text);
void tap_key(x11_driver::Session& x, x11_driver::WindowId window, std::string const& keys);

// Closes the window as its close button does; the program must then end
// with status 0 (its stderr, ERRORS, is shown otherwise).
void close_with_status_0(x11_driver::Session& x, x11_driver::ChildProcess& program,
                         x11_driver::WindowId window, std::filesystem::path const& errors,
                         std::chrono::milliseconds timeout);

// The line a fault's trace line names (its digits), or nothing if it names
// none; and the report of a fault at that line, as the error box and stderr
// show it.
std::optional<std::string> fault_line(std::string const& trace_line);
std::string fault_report(std::string const& line);

// ASAN_OPTIONS for a program in a window: in a sanitizer build the leak
// check stays off, as the X, GL and D-Bus libraries behind SDL leave
// allocations at exit that are not the program's (the in-process tests
// check the program's own).
std::string window_asan_options();

// What a program in a window on the display runs with: only this X server
// (whatever desktop the test runs from), the leak check as above, and its
// output in FOLDER/NAME.out and FOLDER/NAME.err.
x11_driver::ChildOptions window_options(std::string const& display_name,
                                        std::filesystem::path const& folder,
                                        std::string const& name);

// An X server (Xvfb) with a session on it, shared by the tests of a suite:
// started in SetUpTestSuite, ended in TearDownTestSuite; a server that did
// not start leaves its reason in error(), for each test to fail with.
class SharedServer {
public:
    void start(int width_px, int height_px, std::filesystem::path const& log,
               std::vector<std::string> const& more_arguments = {});
    void stop();

    std::string const& error() const { return m_error; }
    void set_error(std::string error) { m_error = std::move(error); }
    x11_driver::Session& x() { return *m_x; }
    std::string const& display_name() const { return m_server->display_name(); }

private:
    std::unique_ptr<x11_driver::VirtualServer> m_server;
    std::unique_ptr<x11_driver::Session> m_x;
    std::string m_error;
};

// The fixture of a suite whose tests share one X server: the suite's
// SetUpTestSuite starts s_server; a test fails at once where it did not
// start, and the server ends with the suite.
class SharedServerTest : public testing::Test {
protected:
    static void TearDownTestSuite() { s_server.stop(); }
    void SetUp() override {
        if (!s_server.error().empty()) {
            GTEST_FAIL() << s_server.error();
        }
    }

    x11_driver::Session& x() { return s_server.x(); }

    static SharedServer s_server;
};

}  // namespace e2e
