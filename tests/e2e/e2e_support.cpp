/*
 * Gives the window tests their common steps: make an expected picture, act on a window, and
 * compare what it shows. Expected pictures come from a headless run or a PNG file, and shows()
 * captures the window repeatedly until difference() finds nothing to report or time runs out.
 * Problems are recorded as GoogleTest failures or handed back as empty results, so callers must
 * check what they get. SharedServer holds the X server and the session that these steps work
 * through, and has to be started before a test uses either.
 */
#include "e2e_support.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>

#include "picture_files.h"
#include "png_reader.h"
#include "runtime/rgb_frame.h"
#include "test_files.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using x11_driver::Clock;
using x11_driver::RgbImage;

// std::endl flushes, so the note is out even if the program dies in the next step.
void note(std::string const& text) { std::cout << "     " << text << std::endl; }

fs::path work_dir(char const* built_in) {
    // A variable that is set but empty counts as unset.
    auto const* chosen = std::getenv("LOCUS_E2E_WORK_DIR");
    return chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::path(built_in);
}

bool on_path(std::string const& program) {
    auto const* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // Empty entries, as in "/bin::/usr/bin", are skipped rather than taken as the current
        // folder.
        if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

std::optional<RgbImage> read_png(fs::path const& path) {
    auto frame = test::read_png(path);
    if (!frame) {
        return std::nullopt;
    }
    RgbImage picture(frame->width, frame->height);
    picture.pixels = std::move(frame->pixels);
    return picture;
}

void write_png(fs::path const& path, RgbImage const& picture) {
    runtime::RgbFrame frame;
    frame.width = picture.width_px;
    frame.height = picture.height_px;
    frame.pixels = picture.pixels;
    std::string error;
    if (!runtime::io::write_png(path.string(), frame, error)) {
        // This failure is not fatal, so shows() still goes on to return its own result.
        ADD_FAILURE() << error;
    }
}

std::optional<RgbImage> headless_picture(std::string const& executable, std::string const& seed,
                                         std::string const& keys, fs::path const& png,
                                         fs::path const& errors,
                                         std::chrono::milliseconds timeout) {
    x11_driver::ChildProcess headless(
        {executable, "--headless", "--seed", seed, "--keys", keys, "--shot", png.string()},
        {{}, {}, "/dev/null", errors.string()});
    // The picture is read only after the wait, once the program has finished writing it.
    auto const status = headless.wait_exit(timeout);
    auto picture = read_png(png);
    // A timeout leaves the status empty, which also compares unequal to 0. The status matters even
    // when a picture was read, because an earlier run may have left a file at that path.
    if (status != 0 || !picture) {
        ADD_FAILURE() << "the headless run for \"" << keys << "\" made no picture";
        return std::nullopt;
    }
    return picture;
}

RgbImage fitted(RgbImage const& picture, runtime::FitMode mode, int width_px, int height_px) {
    runtime::RgbFrame source;
    source.width = picture.width_px;
    source.height = picture.height_px;
    source.pixels = picture.pixels;
    auto const fit = runtime::fit_picture(width_px, height_px, mode);
    RgbImage area(width_px, height_px);
    // Writing starts at the fit's corner and steps by the full width of the area, not of the
    // scaled picture. In an area 100 wide with a picture 80 wide at x 10, each row starts 100
    // pixels after the last, and the margins stay untouched.
    runtime::scale_picture(source, fit.width_px, fit.height_px, &area.at(fit.x_px, fit.y_px),
                           static_cast<std::size_t>(width_px));
    return area;
}

RgbImage middle(RgbImage const& image, int width_px, int height_px) {
    if (image.width_px <= width_px || image.height_px <= height_px) {
        return image;
    }
    RgbImage part(width_px, height_px);
    // Both differences are positive here. An odd one leaves the extra pixel on the right or at the
    // bottom: 1025 cut to 800 drops 112 columns on the left and 113 on the right.
    auto const left = (image.width_px - width_px) / 2;
    auto const top = (image.height_px - height_px) / 2;
    for (int y = 0; y < height_px; ++y) {
        for (int x = 0; x < width_px; ++x) {
            part.at(x, y) = image.at(left + x, top + y);
        }
    }
    return part;
}

std::string difference(RgbImage const& actual, RgbImage const& expected) {
    // Sizes must agree before the loop below, which uses the actual picture's bounds to index
    // both.
    if (actual.width_px != expected.width_px || actual.height_px != expected.height_px) {
        return "the actual picture is " + std::to_string(actual.width_px) + "x" +
               std::to_string(actual.height_px) + ", the expected one " +
               std::to_string(expected.width_px) + "x" + std::to_string(expected.height_px);
    }
    std::size_t count = 0;
    // The scan goes row by row, so this is the topmost differing pixel, and the leftmost within
    // its row.
    std::optional<std::pair<int, int>> first;
    for (int y = 0; y < actual.height_px; ++y) {
        for (int x = 0; x < actual.width_px; ++x) {
            if (actual.at(x, y) != expected.at(x, y)) {
                ++count;
                if (!first) {
                    first = {x, y};
                }
            }
        }
    }
    if (count == 0) {
        return {};
    }
    std::ostringstream text;
    text << count << " pixels differ, the first at (" << first->first << ", " << first->second
         << ")";
    return text.str();
}

testing::AssertionResult shows(x11_driver::Session& x, x11_driver::WindowId window,
                               RgbImage const& expected, LookFiles const& files,
                               std::chrono::milliseconds timeout, bool cropped) {
    auto const deadline = Clock::now() + timeout;
    std::optional<RgbImage> seen;
    std::string differs = "the window could not be read";
    for (;;) {
        // A failed capture keeps the previous look and its difference, so a later report still
        // describes the last picture that was read.
        if (auto const image = x.capture(window)) {
            seen = cropped ? middle(*image, expected.width_px, expected.height_px) : *image;
            differs = difference(*seen, expected);
            if (differs.empty()) {
                break;
            }
        }
        // Tested after the look, so even a timeout of zero gets one.
        if (Clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    // Saved on success too, so the picture can be looked at either way.
    if (seen) {
        write_png(files.seen, *seen);
    }
    if (differs.empty()) {
        return testing::AssertionSuccess();
    }
    auto failure = testing::AssertionFailure() << differs << " (see " << files.seen;
    if (!files.expected.empty()) {
        write_png(files.expected, expected);
        failure << " and " << files.expected;
    }
    return failure << ")";
}

void type_text(x11_driver::Session& x, x11_driver::WindowId window, std::string const& text) {
    // Keys go to the focused window, so focus comes first. ASSERT_TRUE leaves only this helper:
    // the calling test continues, with the failure recorded.
    ASSERT_TRUE(x.focus(window)) << "the window did not get the focus";
    x.type_text(text);
}

void tap_key(x11_driver::Session& x, x11_driver::WindowId window, std::string const& keys) {
    ASSERT_TRUE(x.focus(window)) << "the window did not get the focus";
    x.tap_key(keys);
}

void close_with_status_0(x11_driver::Session& x, x11_driver::ChildProcess& program,
                         x11_driver::WindowId window, fs::path const& errors,
                         std::chrono::milliseconds timeout) {
    ASSERT_TRUE(x.request_close(window));
    auto const status = program.wait_exit(timeout);
    // An empty status means the timeout passed, and must be ruled out before the value is read
    // below.
    ASSERT_TRUE(status) << "the process still runs after its window was closed";
    EXPECT_EQ(*status, 0) << test::read_file(errors);
}

std::optional<std::string> fault_line(std::string const& trace_line) {
    std::smatch line;
    // Matches only digits directly after the colon: "line":120 gives 120, while a quoted or
    // negative number gives nothing.
    if (!std::regex_search(trace_line, line, std::regex("\"line\":([0-9]+)"))) {
        return std::nullopt;
    }
    return line[1].str();
}

std::string fault_report(std::string const& line) {
    return "続行不可能なエラーが発生しました locus [" + line + "行]\n";
}

std::string window_asan_options() {
    auto const* asan = std::getenv("ASAN_OPTIONS");
    // Put last because a later setting overrides an earlier one: "a=1" becomes
    // "a=1:detect_leaks=0".
    return (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") + "detect_leaks=0";
}

x11_driver::ChildOptions window_options(std::string const& display_name, fs::path const& folder,
                                        std::string const& name) {
    x11_driver::ChildOptions options;
    options.set_environment = {{"DISPLAY", display_name}, {"ASAN_OPTIONS", window_asan_options()}};
    // With this variable left in place, a program could open its window on the desktop's Wayland
    // display, where the X session would not find it.
    options.unset_environment = {"WAYLAND_DISPLAY"};
    options.stdout_path = folder / (name + ".out");
    options.stderr_path = folder / (name + ".err");
    return options;
}

void SharedServer::start(int width_px, int height_px, fs::path const& log,
                         std::vector<std::string> const& more_arguments) {
    // Clears the reason left by an earlier attempt, as tests fail for as long as it is not empty.
    m_error.clear();
    try {
        m_server = std::make_unique<x11_driver::VirtualServer>(
            width_px, height_px, log.string(), std::chrono::seconds(10), more_arguments);
        // The session connects to the display of the server just made, so the order matters. An
        // exception from either step ends up in m_error, for each test's SetUp to report.
        m_x = std::make_unique<x11_driver::Session>(m_server->display_name());
    } catch (std::exception const& error) {
        m_error = error.what();
    }
}

void SharedServer::stop() {
    // The session goes first, while the server it is connected to still runs. Both resets do
    // nothing if start() was never called or failed early.
    m_x.reset();
    m_server.reset();
}

// One object serves every suite in a program that derives from this fixture, so each suite must
// start it anew after the previous one stopped it.
SharedServer SharedServerTest::s_server;

}  // namespace e2e
