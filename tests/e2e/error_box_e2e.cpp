// The program's own error box in a real X server, where SDL's box fails: an
// Xvfb of its own with no font files at all (so no Japanese X fonts) and the
// C.UTF-8 locale. The fault hook of test builds raises the fault; the box
// must show, pixel for pixel, the picture the core draws for the report,
// modal over the lesson's window and captioned with its caption, and every
// way of answering it (Enter, Esc, Space, a click on OK, its close button,
// Enter typed in the lesson's window) must end the program with status 1.
//
// The box's screenshot is left in the work folder (the environment's
// LOCUS_E2E_WORK_DIR, else the build's) as
// window-fault-box.png, the picture of docs/window.md.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "lesson/line_numbers.h"
#include "process.h"
#include "runtime/error_box_picture.h"
#include "test_files.h"
#include "trace_watch.h"
#include "x11_driver.h"

namespace {

using namespace e2e::common;

constexpr char const* Caption = "軌跡 ― 等しい距離にある点の集合";
constexpr auto ShowTimeout = 10s;
fs::path const Work = e2e::work_dir(LOCUS_E2E_WORK_DIR);

using e2e::write_png;

// The names of the server's fonts that match the pattern.
std::vector<std::string> fonts(std::string const& display_name, char const* pattern) {
    std::vector<std::string> names;
    auto* const display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) {
        return names;
    }
    int count = 0;
    if (auto** const list = XListFonts(display, pattern, 1000, &count)) {
        names.assign(list, list + count);
        XFreeFontNames(list);
    }
    XCloseDisplay(display);
    return names;
}

class ErrorBoxE2e : public e2e::SharedServerTest {
protected:
    static void SetUpTestSuite() {
        std::error_code ignored;
        fs::remove_all(Work, ignored);
        fs::create_directories(Work);
        s_server.start(1024, 768, Work / "xvfb.log", {"-fp", "built-ins"});
    }
    void SetUp() override {
        SharedServerTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        if (!LOCUS_E2E_FAULT_HOOK) {
            GTEST_SKIP() << "this build has no test hooks";
        }
    }

    struct Faulted {
        std::unique_ptr<ChildProcess> program;
        WindowId lesson_window = 0;
        WindowId box = 0;
        std::string report;  // the text the report names, from the trace's line
    };

    // Starts the lesson in the C.UTF-8 locale, types the fault key and waits
    // for the box; the run's output is NAME.err and its trace NAME.trace.
    Faulted fault(std::string const& name) {
        Faulted run;
        auto options = e2e::window_options(s_server.display_name(), Work, name);
        options.set_environment.insert(
            options.set_environment.end(),
            {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"LOCUS_TEST_FAULT_AT_KEY", "z"}});
        options.unset_environment.emplace_back("LANGUAGE");
        auto const trace_path = Work / (name + ".trace");
        TraceWatch trace(trace_path);
        run.program = std::make_unique<ChildProcess>(
            std::vector<std::string>{LOCUS_EXECUTABLE, "--scale", "1", "--seed", "5", "--mute",
                                     "--trace", trace_path.string()},
            options);
        auto const window = x().find_window(run.program->pid(), ShowTimeout);
        if (!window) {
            ADD_FAILURE() << "no window appeared: " << read_file(Work / (name + ".err"));
            return run;
        }
        run.lesson_window = *window;
        if (!trace.wait_for({"\"stage\":\"menu\""}, ShowTimeout)) {
            ADD_FAILURE() << "the menu never came";
            return run;
        }
        if (!x().focus(*window)) {
            ADD_FAILURE() << "the lesson's window did not get the focus";
            return run;
        }
        x().type_text("z");
        auto const box = x().find_window(Caption, {*window}, ShowTimeout);
        if (!box) {
            ADD_FAILURE() << "no error box appeared after the fault";
            return run;
        }
        run.box = *box;
        auto const line = trace.wait_for({"\"event\":\"fault\""}, ShowTimeout);
        auto const number = line ? e2e::fault_line(line->text) : std::nullopt;
        if (!number) {
            ADD_FAILURE() << "the trace has no fault with a line";
            return run;
        }
        run.report = e2e::fault_report(*number);
        auto const place = lesson::source_line(static_cast<unsigned>(std::stoul(*number)));
        EXPECT_TRUE(place && place->file == "menu.cpp")
            << "the fault comes while the menu waits for a key, not at " << *number;
        return run;
    }

    // The box's pixels once it shows the picture, or the last look.
    std::optional<RgbImage> box_picture(WindowId box, RgbImage const& expected) {
        auto const deadline = Clock::now() + ShowTimeout;
        std::optional<RgbImage> seen;
        do {
            seen = x().capture(box);
            if (seen && *seen == expected) {
                break;
            }
            std::this_thread::sleep_for(20ms);
        } while (Clock::now() < deadline);
        return seen;
    }
};

TEST_F(ErrorBoxE2e, shows_the_report_in_the_programs_glyphs_without_japanese_x_fonts) {
    EXPECT_EQ(fonts(s_server.display_name(), "*jisx0208*").size(), 0u)
        << "the server has Japanese fonts";
    auto run = fault("shown");
    ASSERT_NE(run.box, 0u);
    EXPECT_EQ(x().title(run.box), Caption);
    EXPECT_EQ(x().transient_for(run.box), run.lesson_window)
        << "the box is transient for the lesson's window";
    auto const states = x().states(run.box);
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_MODAL"), states.end())
        << "the box is modal for the lesson's window";

    auto const drawn = runtime::draw_error_box(run.report).picture;
    RgbImage expected(drawn.width, drawn.height);
    expected.pixels = drawn.pixels;
    auto const seen = box_picture(run.box, expected);
    ASSERT_TRUE(seen) << "the box could not be read";
    write_png(Work / "window-fault-box.png", *seen);
    if (*seen != expected) {
        write_png(Work / "window-fault-box.expected.png", expected);
    }
    EXPECT_TRUE(*seen == expected) << "the box shows the core's picture of the report (see "
                                   << (Work / "window-fault-box.png") << ")";

    auto const by = Clock::now() + ShowTimeout;
    while (read_file(Work / "shown.err").size() < run.report.size() && Clock::now() < by) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(read_file(Work / "shown.err"), run.report) << "the same text goes to stderr";
    ASSERT_TRUE(x().focus(run.box));
    x().tap_key("Return");
    auto const status = run.program->wait_exit(ShowTimeout);
    ASSERT_TRUE(status) << "the process still runs 10 s after Enter in the box";
    EXPECT_EQ(*status, 1);
}

TEST_F(ErrorBoxE2e, every_way_of_answering_the_box_ends_with_status_1) {
    struct Case {
        char const* name;
        void (*answer)(x11_driver::Session& x, Faulted const& run);
    };
    Case const cases[] = {
        {"escape",
         [](x11_driver::Session& x, Faulted const& run) {
             ASSERT_TRUE(x.focus(run.box));
             x.tap_key("Escape");
         }},
        {"space",
         [](x11_driver::Session& x, Faulted const& run) {
             ASSERT_TRUE(x.focus(run.box));
             x.tap_key("space");
         }},
        {"click",
         [](x11_driver::Session& x, Faulted const& run) {
             auto const ok = runtime::draw_error_box(run.report).ok_button;
             ASSERT_TRUE(x.click(run.box, ok.x_px + ok.width_px / 2, ok.y_px + ok.height_px / 2));
         }},
        {"close-button",
         [](x11_driver::Session& x, Faulted const& run) { ASSERT_TRUE(x.request_close(run.box)); }},
        // Without a window manager the focus stays in the lesson's window,
        // and the box takes the key from there.
        {"enter-in-lesson-window",
         [](x11_driver::Session& x, Faulted const& run) {
             ASSERT_TRUE(x.focus(run.lesson_window));
             x.tap_key("Return");
         }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = fault(c.name);
        ASSERT_NE(run.box, 0u);
        ASSERT_TRUE(x().wait_viewable(run.box, ShowTimeout));
        c.answer(x(), run);
        auto const status = run.program->wait_exit(ShowTimeout);
        ASSERT_TRUE(status) << "the process still runs 10 s after the box was answered";
        EXPECT_EQ(*status, 1);
        EXPECT_EQ(read_file(Work / (std::string(c.name) + ".err")), run.report);
    }
}

}  // namespace
