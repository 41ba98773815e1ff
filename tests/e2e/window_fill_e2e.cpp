// How the window fills the screens of a school, in X servers (Xvfb) of the
// screens' sizes: full screen on a 1366x768 projector filled sharply and F9
// switching to whole factors; a --scale too large for a 1600x1000 screen;
// a window resized to 32000x32000 pixels; the save notice in full screen's
// margin. The window's pixels are compared
// with the headless run's picture, scaled by the core's scaler.
//
// Every picture looked at is left in the work folder (the environment's
// LOCUS_E2E_WORK_DIR, else the build's) as
// NAME.png beside NAME.expected.png; projector-fullscreen.png,
// projector-fullscreen-whole.png and notice-1366x768-saved.png are the pictures of
// docs/images that docs/images/make.sh takes from here.
//
// Needs the Debian packages xvfb and openbox.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e_support.h"
#include "process.h"
#include "runtime/margin_notice.h"
#include "runtime/picture_scale.h"
#include "test_files.h"
#include "trace_watch.h"
#include "x11_driver.h"

namespace {

using namespace e2e::common;
using runtime::FitMode;

constexpr char const* Seed = "5";
constexpr auto ShowTimeout = 10s;

fs::path const Work = e2e::work_dir(LOCUS_E2E_WORK_DIR);

using e2e::fitted;
using e2e::note;

// The headless run's picture for the keys.
RgbImage headless_picture(std::string const& name, std::string const& keys) {
    return e2e::headless_picture(LOCUS_EXECUTABLE, Seed, keys, Work / (name + ".headless.png"),
                                 Work / (name + ".headless.err"), 30s)
        .value_or(RgbImage());
}

// One screen: an X server of the size, openbox on it when asked for, and the
// program in a window there.
class Screen {
public:
    Screen(std::string name, int width_px, int height_px, bool window_manager)
        : m_name(std::move(name)),
          m_server(width_px, height_px, (Work / (m_name + ".xvfb.log")).string()),
          m_x(m_server.display_name()) {
        if (window_manager) {
            x11_driver::ChildOptions options;
            options.set_environment = {{"DISPLAY", m_server.display_name()}};
            options.stdout_path = Work / (m_name + ".openbox.log");
            options.stderr_path = Work / (m_name + ".openbox.log");
            m_manager = std::make_unique<ChildProcess>(
                std::vector<std::string>{"openbox", "--sm-disable"}, options);
            if (!m_x.wait_for_window_manager(ShowTimeout)) {
                throw x11_driver::Error("openbox did not start");
            }
        }
    }

    // Starts the program, with the environment's variables given besides
    // its own; its window, or nothing.
    std::optional<WindowId> start(std::vector<std::string> arguments,
                                  std::vector<std::pair<std::string, std::string>> more = {}) {
        arguments.insert(arguments.begin(), LOCUS_EXECUTABLE);
        auto options = e2e::window_options(m_server.display_name(), Work, m_name);
        options.set_environment.insert(options.set_environment.end(), more.begin(), more.end());
        m_program = std::make_unique<ChildProcess>(arguments, options);
        return m_x.find_window(m_program->pid(), ShowTimeout);
    }

    std::string errors() const { return read_file(Work / (m_name + ".err")); }
    x11_driver::Session& x() { return m_x; }
    ChildProcess& program() { return *m_program; }

    // Looks at the window until it shows the picture or the time is up; the
    // last look is left as NAME-WHAT.png.
    testing::AssertionResult shows(WindowId window, std::string const& what,
                                   RgbImage const& expected) {
        return e2e::shows(
            m_x, window, expected,
            {Work / (m_name + "-" + what + ".png"), Work / (m_name + "-" + what + ".expected.png")},
            ShowTimeout);
    }

    void tap_key(WindowId window, std::string const& keys) { e2e::tap_key(m_x, window, keys); }

    // Closes the window and expects the run to end with status 0.
    void close(WindowId window) {
        e2e::close_with_status_0(m_x, *m_program, window, Work / (m_name + ".err"), ShowTimeout);
    }

private:
    std::string m_name;
    x11_driver::VirtualServer m_server;
    x11_driver::Session m_x;
    std::unique_ptr<ChildProcess> m_manager;
    std::unique_ptr<ChildProcess> m_program;
};

class WindowFill : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::error_code ignored;
        fs::remove_all(Work, ignored);
        fs::create_directories(Work);
    }
};

TEST_F(WindowFill, full_screen_on_a_1366x768_projector_fills_the_height_and_f9_switches) {
    // The two-point lesson at its pause, after the distance 8.
    auto const figure = headless_picture("figure", "18{Enter}");
    Screen screen("projector", 1366, 768, true);
    auto const trace = Work / "projector.trace";
    auto const window =
        screen.start({"--scale", "1", "--seed", Seed, "--mute", "--trace", trace.string()});
    ASSERT_TRUE(window) << "no window appeared: " << screen.errors();
    x11_driver::TraceWatch watch(trace);
    screen.tap_key(*window, "1");
    ASSERT_TRUE(watch.wait_for({"\"stage\":\"two-point\""}, ShowTimeout));
    screen.tap_key(*window, "8");
    screen.tap_key(*window, "Return");
    ASSERT_TRUE(watch.wait_for({"\"event\":\"pause\""}, 30s));
    EXPECT_TRUE(screen.shows(*window, "window", fitted(figure, FitMode::Sharp, 640, 430)));

    screen.tap_key(*window, "F11");
    auto const sharp = fitted(figure, FitMode::Sharp, 1366, 768);
    EXPECT_EQ(runtime::fit_picture(1366, 768, FitMode::Sharp).height_px, 768);
    EXPECT_TRUE(screen.shows(*window, "fullscreen", sharp))
        << "F11: the picture 1143x768, the whole height, centred";
    screen.tap_key(*window, "F9");
    EXPECT_TRUE(
        screen.shows(*window, "fullscreen-whole", fitted(figure, FitMode::Whole, 1366, 768)))
        << "F9: the picture at 1x, centred";
    screen.tap_key(*window, "F9");
    EXPECT_TRUE(screen.shows(*window, "fullscreen-sharp", sharp)) << "F9 again: sharp";
    screen.close(*window);
    EXPECT_EQ(screen.errors(), "");
}

// F12 in full screen, where the caption does not show: the notice stands in
// the black margin beside the picture for its two seconds, and goes; the
// picture itself never changes. On each common projector size it is at
// least 2x, since every one of them has a margin of 32 pixels or more.
TEST_F(WindowFill, full_screen_shows_the_save_notice_in_the_margin_for_its_time) {
    struct ScreenSize {
        int width_px;
        int height_px;
    };
    ScreenSize const sizes[] = {{1024, 768}, {1280, 800}, {1366, 768}, {1280, 1024}, {1920, 1080}};
    auto const menu_picture = headless_picture("notice-menu", "");
    for (auto const& size : sizes) {
        auto const name =
            "notice-" + std::to_string(size.width_px) + "x" + std::to_string(size.height_px);
        SCOPED_TRACE(name);
        auto const pictures = Work / (name + "-pictures");
        fs::create_directories(pictures);
        auto const menu = fitted(menu_picture, FitMode::Sharp, size.width_px, size.height_px);
        Screen screen(name, size.width_px, size.height_px, true);
        auto const window = screen.start({"--fullscreen", "--seed", Seed, "--mute"},
                                         {{"XDG_PICTURES_DIR", pictures.string()}});
        ASSERT_TRUE(window) << "no window appeared: " << screen.errors();
        ASSERT_TRUE(screen.shows(*window, "before", menu));

        auto const notice = runtime::place_margin_notice(
            "保存しました", size.width_px, size.height_px,
            runtime::fit_picture(size.width_px, size.height_px, FitMode::Sharp));
        ASSERT_TRUE(notice) << "the margins hold the notice";
        EXPECT_GE(notice->scale, 2) << "a margin of 32 pixels or more shows it at 2x or more";
        auto with_notice = menu;
        for (int y = 0; y < notice->where.height_px; ++y) {
            for (int x = 0; x < notice->where.width_px; ++x) {
                with_notice.at(notice->where.x_px + x, notice->where.y_px + y) =
                    notice->picture.at(x, y);
            }
        }
        screen.tap_key(*window, "F12");
        EXPECT_TRUE(screen.shows(*window, "saved", with_notice))
            << "the notice in the margin, the picture as it was";
        EXPECT_TRUE(screen.shows(*window, "after", menu)) << "the notice goes after its time";
        screen.close(*window);
        EXPECT_EQ(screen.errors(), "");
    }
}

TEST_F(WindowFill, a_scale_too_large_for_the_screen_opens_at_the_largest_that_fits_and_says_so) {
    Screen screen("too-large", 1600, 1000, true);
    auto const window = screen.start({"--scale", "9", "--seed", Seed, "--mute"});
    ASSERT_TRUE(window) << "no window appeared: " << screen.errors();
    auto const size = screen.x().geometry(*window);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width_px, 1280) << "2x is the largest that fits 1600x1000";
    EXPECT_EQ(size->height_px, 860) << "2x is the largest that fits 1600x1000";
    EXPECT_EQ(screen.errors(), "locus: --scale 9 does not fit the screen (1600x1000); using 2\n");
    EXPECT_TRUE(screen.shows(*window, "menu",
                             fitted(headless_picture("menu", ""), FitMode::Sharp, 1280, 860)));
    screen.close(*window);
}

// A window larger than any screen is left undrawn (SDL's software renderer
// would make its surface at the window's size, 4 GB here), and drawn again
// once it is smaller. With a window manager, the window's maximum size keeps
// it within the screen.
TEST_F(WindowFill, a_window_resized_to_32000_pixels_square_stays_bounded_and_draws_again) {
    auto const figure = headless_picture("figure", "18{Enter}");
    for (bool const window_manager : {false, true}) {
        SCOPED_TRACE(window_manager ? "under openbox" : "without a window manager");
        Screen screen(window_manager ? "huge-openbox" : "huge", 1600, 1200, window_manager);
        auto const trace = Work / (window_manager ? "huge-openbox.trace" : "huge.trace");
        auto const window =
            screen.start({"--scale", "1", "--seed", Seed, "--mute", "--trace", trace.string()});
        ASSERT_TRUE(window) << "no window appeared: " << screen.errors();
        ASSERT_TRUE(screen.shows(*window, "before",
                                 fitted(headless_picture("menu", ""), FitMode::Sharp, 640, 430)));
        auto const pid = screen.program().pid();
        auto const before_kb = x11_driver::status_value(pid, "VmRSS");

        screen.x().resize(*window, 32000, 32000);
        auto const deadline = Clock::now() + ShowTimeout;
        std::optional<x11_driver::Rect> size;
        do {
            std::this_thread::sleep_for(20ms);
            size = screen.x().geometry(*window);
        } while (!window_manager && size && size->width_px != 32000 && Clock::now() < deadline);
        ASSERT_TRUE(size);
        if (window_manager) {
            EXPECT_LE(size->width_px, 1600);
            EXPECT_LE(size->height_px, 1200);
        } else {
            EXPECT_EQ(size->width_px, 32000);
        }
        // The construction of a distance, drawn while the window is that
        // large, up to its pause.
        x11_driver::TraceWatch watch(trace);
        screen.tap_key(*window, "1");
        ASSERT_TRUE(watch.wait_for({"\"stage\":\"two-point\""}, ShowTimeout))
            << "the program did not go on: " << screen.errors();
        screen.tap_key(*window, "8");
        screen.tap_key(*window, "Return");
        ASSERT_TRUE(watch.wait_for({"\"event\":\"pause\""}, 30s))
            << "the construction never reached its pause: " << screen.errors();
        ASSERT_FALSE(screen.program().wait_exit(500ms)) << screen.errors();
        auto const after_kb = x11_driver::status_value(pid, "VmRSS");
        auto const peak_kb = x11_driver::status_value(pid, "VmHWM");
        if (before_kb && after_kb && peak_kb) {
            std::ostringstream figures;
            figures << "resident memory before 32000x32000: " << *before_kb / 1024
                    << " MB, after: " << *after_kb / 1024 << " MB, peak: " << *peak_kb / 1024
                    << " MB";
            note(figures.str());
        }

        screen.x().resize(*window, 900, 700);
        EXPECT_TRUE(screen.shows(*window, "smaller", fitted(figure, FitMode::Sharp, 900, 700)));
        screen.close(*window);
    }
}

}  // namespace
