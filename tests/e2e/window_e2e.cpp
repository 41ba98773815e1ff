// The lesson in a real window, tested as a person would use it: in an X server
// of its own (Xvfb, 1600x1200, no window manager unless a test starts one),
// typing with XTest and comparing the window's pixels with the headless run's
// pictures for the same seed and keys, pixel for pixel.
//
// Every picture looked at is left in the work folder (the environment's
// LOCUS_E2E_WORK_DIR, else the build's) as
// NAME.png beside NAME.expected.png, with the program's output and traces;
// window-menu.png, window-two-point.png and window-fault-box.png are the
// screenshots of docs/window.md.
//
// Needs the Debian packages xvfb and openbox.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e_support.h"
#include "process.h"
#include "runtime/picture_scale.h"
#include "runtime/rgb_frame.h"
#include "test_files.h"
#include "trace_watch.h"
#include "x11_driver.h"

namespace {

using namespace e2e::common;

constexpr char const* Seed = "5";
// The first accepted distance for this seed: the lesson offers 6.2 to 12.
constexpr char const* Distance = "8";
// CPU time the process may use while it waits at the menu for 5 seconds.
constexpr double IdleCpuLimitS = 0.2;
constexpr auto IdleTime = 5s;
constexpr int ScreenWidthPx = 1600;
constexpr int ScreenHeightPx = 1200;
constexpr int PictureWidthPx = 640;
constexpr int PictureHeightPx = 430;
constexpr char const* Caption = "軌跡 ― 等しい距離にある点の集合";
// How long anything the program does may take to show: a window, a picture,
// a trace line, the end of the process.
constexpr auto ShowTimeout = 10s;

fs::path const Work = e2e::work_dir(LOCUS_E2E_WORK_DIR);

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

using e2e::difference;
using e2e::fitted;
using e2e::note;
using e2e::read_png;
using e2e::write_png;

// The picture at a whole factor, nearest neighbour, in the middle of a black
// area of the given size.
RgbImage centred(RgbImage const& picture, int factor, int width_px, int height_px) {
    RgbImage area(width_px, height_px);
    auto const left = (width_px - picture.width_px * factor) / 2;
    auto const top = (height_px - picture.height_px * factor) / 2;
    for (int y = 0; y < picture.height_px * factor; ++y) {
        for (int x = 0; x < picture.width_px * factor; ++x) {
            area.at(left + x, top + y) = picture.at(x / factor, y / factor);
        }
    }
    return area;
}

class WindowE2e : public e2e::SharedServerTest {
protected:
    // One X server for all the tests; each test's programs end with it.
    static void SetUpTestSuite() {
        s_server.set_error("");
        for (auto const* tool : {"Xvfb", "openbox"}) {
            if (!e2e::on_path(tool)) {
                s_server.set_error(std::string(tool) +
                                   " is missing; install the Debian packages xvfb and openbox");
                return;
            }
        }
        std::error_code ignored;
        fs::remove_all(Work, ignored);
        fs::create_directories(Work);
        s_server.start(ScreenWidthPx, ScreenHeightPx, Work / "xvfb.log");
        if (s_server.error().empty()) {
            note("X server on " + s_server.display_name() + "; pictures and logs in " +
                 Work.string());
        }
    }

    static x11_driver::ChildOptions window_options(std::string const& name) {
        return e2e::window_options(s_server.display_name(), Work, name);
    }

    // Starts locus in a window with its output in NAME.out and NAME.err.
    static std::unique_ptr<ChildProcess> start_locus(std::vector<std::string> arguments,
                                                     x11_driver::ChildOptions const& options) {
        arguments.insert(arguments.begin(), LOCUS_EXECUTABLE);
        return std::make_unique<ChildProcess>(arguments, options);
    }
    static std::unique_ptr<ChildProcess> start_locus(std::string const& name,
                                                     std::vector<std::string> arguments) {
        return start_locus(std::move(arguments), window_options(name));
    }

    // openbox on the test's X server, its output in LOG, once it manages
    // windows; null, with the failure told, when it did not start.
    std::unique_ptr<ChildProcess> start_window_manager(std::string const& log) {
        x11_driver::ChildOptions options;
        options.set_environment = {{"DISPLAY", s_server.display_name()}};
        options.stdout_path = Work / log;
        options.stderr_path = Work / log;
        auto manager = std::make_unique<ChildProcess>(
            std::vector<std::string>{"openbox", "--sm-disable"}, options);
        if (!x().wait_for_window_manager(ShowTimeout)) {
            ADD_FAILURE() << "openbox did not start: " << read_file(Work / log);
            return nullptr;
        }
        return manager;
    }

    // The headless run's picture for the keys, kept as NAME.expected.png.
    static RgbImage expected_picture(std::string const& name, std::string const& keys) {
        return e2e::headless_picture(LOCUS_EXECUTABLE, Seed, keys, Work / (name + ".expected.png"),
                                     Work / (name + ".expected.err"), 30s)
            .value_or(RgbImage(PictureWidthPx, PictureHeightPx));
    }

    // Looks at the window until it shows the picture or the time is up: the
    // whole window, or (cropped) its middle of the picture's size. The last
    // look is left as NAME.png, and on a mismatch the picture expected as
    // NAME.expected.png.
    testing::AssertionResult shows(WindowId window, std::string const& name,
                                   RgbImage const& expected, bool cropped = false) {
        return e2e::shows(x(), window, expected,
                          {Work / (name + ".png"), Work / (name + ".expected.png")}, ShowTimeout,
                          cropped);
    }

    // Whether the window's picture changes from what it is now within the
    // time anything may take to show: an animation under way.
    bool picture_moves_on(WindowId window) {
        auto const before = x().capture(window);
        auto const deadline = Clock::now() + ShowTimeout;
        while (before && Clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
            if (auto const now = x().capture(window); now && *now != *before) {
                return true;
            }
        }
        return false;
    }

    // Focuses the window and types the text there.
    void type_text(WindowId window, std::string const& text) { e2e::type_text(x(), window, text); }
    void tap_key(WindowId window, std::string const& keys) { e2e::tap_key(x(), window, keys); }
};

// The menu, a key it ignores, one accepted distance, resizing, closing.
TEST_F(WindowE2e, window_shows_the_headless_pictures_and_closes_with_status_0) {
    auto const menu = expected_picture("menu", "");
    auto const ignored = expected_picture("ignored", "x");
    auto const distance = expected_picture("distance", std::string("x1") + Distance + "{Enter}");

    TraceWatch trace(Work / "lesson.trace");
    auto const program = start_locus(
        "lesson", {"--scale", "1", "--seed", Seed, "--trace", (Work / "lesson.trace").string()});
    auto const found = x().find_window(program->pid(), ShowTimeout);
    ASSERT_TRUE(found) << "no window appeared: " << read_file(Work / "lesson.err");
    auto const window = *found;
    note("time from start to the window on screen: " +
         std::to_string(static_cast<int>(milliseconds_since(program->started()))) + " ms");
    // Without a window manager the window stays where it is put, so the
    // larger size below fits on the screen.
    x().move(window, 0, 0);

    EXPECT_EQ(x().title(window), Caption);
    auto const icons = x().icon_sizes(window);
    EXPECT_NE(std::find(icons.begin(), icons.end(), x11_driver::IconSize{64, 64}), icons.end())
        << "the window has no icon of 64x64";
    // The desktop entry's StartupWMClass names this class.
    auto const window_class = x().window_class(window);
    EXPECT_EQ(window_class.instance, "locus");
    EXPECT_EQ(window_class.name, "locus");
    auto const size = x().geometry(window);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width_px, PictureWidthPx) << "--scale 1 opens a window of 640x430";
    EXPECT_EQ(size->height_px, PictureHeightPx) << "--scale 1 opens a window of 640x430";

    EXPECT_TRUE(shows(window, "menu", menu, true)) << "the menu";
    note("time from start to the menu on screen: " +
         std::to_string(static_cast<int>(milliseconds_since(program->started()))) + " ms");
    fs::copy_file(Work / "menu.png", Work / "window-menu.png",
                  fs::copy_options::overwrite_existing);

    auto const cpu_before = x11_driver::cpu_seconds(program->pid());
    ASSERT_FALSE(program->wait_exit(IdleTime)) << "the program ended while it waited at the menu";
    auto const cpu_after = x11_driver::cpu_seconds(program->pid());
    ASSERT_TRUE(cpu_before && cpu_after);
    EXPECT_LT(*cpu_after - *cpu_before, IdleCpuLimitS)
        << "CPU time while waiting at the menu for 5 s";
    note("CPU time while waiting at the menu for 5 s: " +
         std::to_string(static_cast<int>((*cpu_after - *cpu_before) * 1000)) + " ms");

    type_text(window, "x");
    ASSERT_TRUE(trace.wait_for({"\"event\":\"key\",\"key\":\"x\""}, ShowTimeout))
        << "the typed x never reached the program";
    EXPECT_TRUE(shows(window, "ignored", ignored, true)) << "a key the menu ignores (x)";

    type_text(window, "1");
    ASSERT_TRUE(trace.wait_for({"\"stage\":\"two-point\""}, ShowTimeout))
        << "the menu did not start the two-point lesson on 1";
    type_text(window, Distance);
    tap_key(window, "Return");
    ASSERT_TRUE(trace.wait_for({"\"event\":\"pause\""}, 30s))
        << "the construction of the distance " << Distance << " never reached the pause";
    EXPECT_TRUE(shows(window, "distance", distance, true))
        << "the distance " << Distance << " accepted, at the pause";
    fs::copy_file(Work / "distance.png", Work / "window-two-point.png",
                  fs::copy_options::overwrite_existing);

    // A larger window is filled sharply, between black bars; F9 switches to
    // the picture at 2x, centred, and back.
    auto const resized = fitted(distance, runtime::FitMode::Sharp, 1400, 1000);
    write_png(Work / "resized.expected.png", resized);
    x().resize(window, 1400, 1000);
    EXPECT_TRUE(shows(window, "resized", resized))
        << "resized to 1400x1000: the picture filling 1400x940, sharp, between black bars";
    tap_key(window, "F9");
    EXPECT_TRUE(shows(window, "resized-whole", centred(distance, 2, 1400, 1000)))
        << "F9: the picture at 2x, nearest-neighbour, centred between black bars";
    tap_key(window, "F9");
    EXPECT_TRUE(shows(window, "resized-sharp", resized)) << "F9 again: the sharp fill";

    auto const closed = Clock::now();
    ASSERT_TRUE(x().request_close(window));
    auto const status = program->wait_exit(ShowTimeout);
    ASSERT_TRUE(status) << "the process still runs 10 s after its window was closed";
    EXPECT_EQ(*status, 0) << read_file(Work / "lesson.err");
    note("closing the window ended the process in " +
         std::to_string(static_cast<int>(milliseconds_since(closed))) + " ms");
}

TEST_F(WindowE2e, closing_during_the_construction_ends_with_status_0) {
    TraceWatch trace(Work / "sweep.trace");
    auto const program =
        start_locus("sweep", {"--scale", "1", "--seed", Seed, "--speed", "0.5", "--mute", "--trace",
                              (Work / "sweep.trace").string()});
    auto const window = x().find_window(program->pid(), ShowTimeout);
    ASSERT_TRUE(window) << "no window appeared: " << read_file(Work / "sweep.err");
    type_text(*window, "1");
    ASSERT_TRUE(trace.wait_for({"\"stage\":\"two-point\""}, ShowTimeout));
    type_text(*window, Distance);
    tap_key(*window, "Return");
    ASSERT_TRUE(trace.wait_for({"\"key\":\"Enter\""}, ShowTimeout));
    // The construction is under way once the picture moves on from the one
    // the Enter left.
    auto const at_enter = x().capture(*window);
    ASSERT_TRUE(at_enter);
    auto const deadline = Clock::now() + ShowTimeout;
    auto drawing = false;
    while (!drawing && Clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
        auto const now = x().capture(*window);
        drawing = now && *now != *at_enter;
    }
    ASSERT_TRUE(drawing) << "the construction never drew";

    auto const closed = Clock::now();
    ASSERT_TRUE(x().request_close(*window));
    auto const status = program->wait_exit(ShowTimeout);
    ASSERT_TRUE(status) << "the process still runs 10 s after its window was closed";
    EXPECT_EQ(*status, 0) << read_file(Work / "sweep.err");
    EXPECT_FALSE(trace.contains({"\"event\":\"pause\""}))
        << "the construction had already ended when the window was closed";
    note("closing the window during the construction ended the process in " +
         std::to_string(static_cast<int>(milliseconds_since(closed))) + " ms");
}

// A trace to a full device: reported at once, in the words of a headless
// run; the lesson goes on in the window, and the close ends the run with
// status 1.
TEST_F(WindowE2e, a_trace_that_cannot_be_written_is_reported_and_the_close_ends_with_status_1) {
    // A construction's pause, where the picture stands still.
    auto const paused = expected_picture("full-trace", std::string("1") + Distance + "{Enter}");
    auto const program = start_locus("full-trace", {"--scale", "1", "--seed", Seed, "--mute",
                                                    "--speed", "20", "--trace", "/dev/full"});
    auto const window = x().find_window(program->pid(), ShowTimeout);
    ASSERT_TRUE(window) << "no window appeared: " << read_file(Work / "full-trace.err");
    type_text(*window, "1");
    type_text(*window, Distance);
    tap_key(*window, "Return");
    EXPECT_TRUE(shows(*window, "full-trace", paused, true)) << "the lesson went on";
    std::string const message = "locus: cannot write /dev/full: No space left on device\n";
    EXPECT_EQ(read_file(Work / "full-trace.err"), message) << "reported while the lesson runs";
    ASSERT_TRUE(x().request_close(*window));
    auto const status = program->wait_exit(ShowTimeout);
    ASSERT_TRUE(status) << "the process still runs 10 s after its window was closed";
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(read_file(Work / "full-trace.err"), message) << "reported once";
}

TEST_F(WindowE2e, fault_shows_a_modal_error_box_and_ends_with_status_1) {
    if (!LOCUS_E2E_FAULT_HOOK) {
        GTEST_SKIP() << "this build has no test hooks";
    }
    TraceWatch trace(Work / "fault.trace");
    auto options = window_options("fault");
    options.set_environment.emplace_back("LOCUS_TEST_FAULT_AT_KEY", "z");
    auto const program = start_locus(
        {"--scale", "1", "--seed", Seed, "--mute", "--trace", (Work / "fault.trace").string()},
        options);
    auto const main_window = x().find_window(program->pid(), ShowTimeout);
    ASSERT_TRUE(main_window) << "no window appeared: " << read_file(Work / "fault.err");
    type_text(*main_window, "z");

    // The box is the other window with the caption as its title.
    auto const box = x().find_window(Caption, {*main_window}, ShowTimeout);
    ASSERT_TRUE(box) << "no error box appeared after the fault";
    EXPECT_EQ(x().transient_for(*box), main_window) << "the error box is modal to the main window";
    auto const states = x().states(*box);
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_MODAL"), states.end())
        << "the error box is modal to the main window";

    // The screenshot of the box once its text is drawn (more than one colour).
    auto const painted_by = Clock::now() + ShowTimeout;
    std::optional<RgbImage> picture;
    do {
        picture = x().capture(*box);
        if (picture &&
            std::set<std::uint32_t>(picture->pixels.begin(), picture->pixels.end()).size() > 1) {
            break;
        }
        std::this_thread::sleep_for(20ms);
    } while (Clock::now() < painted_by);
    if (picture) {
        write_png(Work / "window-fault-box.png", *picture);
    }

    auto const fault = trace.wait_for({"\"event\":\"fault\""}, ShowTimeout);
    ASSERT_TRUE(fault) << "the trace has no fault";
    auto const line = e2e::fault_line(fault->text);
    ASSERT_TRUE(line) << fault->text;
    auto const expected_text = e2e::fault_report(*line);
    auto const by = Clock::now() + ShowTimeout;
    while (read_file(Work / "fault.err").size() < expected_text.size() && Clock::now() < by) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(read_file(Work / "fault.err"), expected_text);

    tap_key(*box, "Return");
    auto const status = program->wait_exit(ShowTimeout);
    ASSERT_TRUE(status) << "the process still runs 10 s after the error box was answered";
    EXPECT_EQ(*status, 1) << "after the error box the process ends with status 1";
}

// Full screen is the window manager's to grant, so this test runs under one.
TEST_F(WindowE2e, full_screen_by_option_alt_enter_and_f11) {
    auto const manager = start_window_manager("openbox.log");
    ASSERT_TRUE(manager);

    auto const menu = expected_picture("menu", "");
    // The whole screen: the picture as large as it fits, centred.
    auto const fullscreen = fitted(menu, runtime::FitMode::Sharp, ScreenWidthPx, ScreenHeightPx);
    write_png(Work / "fullscreen.expected.png", fullscreen);

    auto const program =
        start_locus("fullscreen", {"--scale", "1", "--seed", Seed, "--mute", "--fullscreen"});
    auto const window = x().find_window(program->pid(), ShowTimeout);
    ASSERT_TRUE(window) << "no window appeared: " << read_file(Work / "fullscreen.err");
    EXPECT_TRUE(shows(*window, "fullscreen", fullscreen))
        << "--fullscreen fills the screen's width with the picture, centred";
    tap_key(*window, "alt+Return");
    EXPECT_TRUE(shows(*window, "windowed", menu))
        << "Alt+Enter leaves full screen for the 1x window";
    tap_key(*window, "F11");
    EXPECT_TRUE(shows(*window, "fullscreen-f11", fullscreen)) << "F11 returns to full screen";

    ASSERT_TRUE(x().request_close(*window));
    auto const status = program->wait_exit(ShowTimeout);
    ASSERT_TRUE(status) << "the process still runs 10 s after its window was closed";
    EXPECT_EQ(*status, 0) << read_file(Work / "fullscreen.err");
}

// SDL wakes its wait for events with a message to its own window over a
// second connection; when the window closes first, the server answers that
// message with BadWindow, which must not turn a close (status 0) into
// Xlib's exit with status 1. Any other X error still ends the process as
// Xlib would.
TEST_F(WindowE2e, message_to_a_closed_window_leaves_the_program_running) {
    struct Case {
        char const* mode;
        int status;
        char const* output;
        char const* error;
    };
    for (auto const& c : {
             Case{"message-to-closed-window", 0, "still running\n", ""},
             Case{"map-closed-window", 1, "", "X_MapWindow"},
         }) {
        SCOPED_TRACE(c.mode);
        auto const name = std::string("x11-error-") + c.mode;
        ChildProcess helper({LOCUS_X11_ERROR_HELPER, c.mode}, window_options(name));
        EXPECT_EQ(helper.wait_exit(ShowTimeout), c.status);
        EXPECT_EQ(read_file(Work / (name + ".out")), c.output);
        EXPECT_NE(read_file(Work / (name + ".err")).find(c.error), std::string::npos)
            << read_file(Work / (name + ".err"));
    }
}

// Waits until the window's caption is the text or the time is up.
bool caption_becomes(x11_driver::Session& x, WindowId window, std::string const& caption) {
    auto const deadline = Clock::now() + ShowTimeout;
    while (x.title(window) != caption) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The PNG files in a folder, by name, once there are `count` of them or the
// time is up.
std::vector<fs::path> wait_for_pictures(fs::path const& folder, std::size_t count) {
    auto const deadline = Clock::now() + ShowTimeout;
    for (;;) {
        std::vector<fs::path> found;
        std::error_code ignored;
        for (auto const& entry : fs::directory_iterator(folder, ignored)) {
            if (entry.path().extension() == ".png") {
                found.push_back(entry.path());
            }
        }
        std::sort(found.begin(), found.end());
        if (found.size() >= count || Clock::now() >= deadline) {
            return found;
        }
        std::this_thread::sleep_for(20ms);
    }
}

// libfaketime holds the time of day still for the window, so that two saves
// fall in the same second; the monotonic clock that paces the frames runs on.
constexpr char const* FakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

TEST_F(WindowE2e, print_screen_and_f12_save_the_picture_in_the_pictures_folder) {
    if (!fs::exists(FakeTimeLibrary)) {
        GTEST_SKIP() << "needs libfaketime (the Debian package faketime)";
    }
    auto const menu = expected_picture("save-menu", "");
    auto const pictures = Work / "pictures";
    fs::remove_all(pictures);
    fs::create_directories(pictures);
    auto options = window_options("save");
    options.set_environment = {
        {"DISPLAY", s_server.display_name()},
        {"ASAN_OPTIONS", e2e::window_asan_options() + ":verify_asan_link_order=0"},
        {"XDG_PICTURES_DIR", pictures.string()},
        {"LD_PRELOAD", FakeTimeLibrary},
        {"FAKETIME", "2026-04-07 09:05:03"},
        {"FAKETIME_DONT_FAKE_MONOTONIC", "1"},
        {"TZ", "UTC"}};
    TraceWatch trace(Work / "save.trace");
    auto const program = start_locus(
        {"--scale", "1", "--seed", Seed, "--mute", "--trace", (Work / "save.trace").string()},
        options);
    auto const found = x().find_window(program->pid(), ShowTimeout);
    ASSERT_TRUE(found) << "no window appeared: " << read_file(Work / "save.err");
    auto const window = *found;
    ASSERT_TRUE(shows(window, "save-before", menu, true)) << "the menu";

    tap_key(window, "Print");
    auto saved = wait_for_pictures(pictures, 1);
    ASSERT_EQ(saved.size(), 1u) << "Print Screen saved no picture: "
                                << read_file(Work / "save.err");
    EXPECT_EQ(saved[0].filename(), "軌跡-20260407-090503.png");
    EXPECT_TRUE(caption_becomes(x(), window, std::string(Caption) + " ― 保存しました"))
        << "the caption says " << x().title(window);
    tap_key(window, "F12");
    saved = wait_for_pictures(pictures, 2);
    ASSERT_EQ(saved.size(), 2u) << "F12 saved no picture: " << read_file(Work / "save.err");
    EXPECT_EQ(std::set<fs::path>({saved[0].filename(), saved[1].filename()}),
              std::set<fs::path>({"軌跡-20260407-090503.png", "軌跡-20260407-090503-2.png"}))
        << "a second picture in the same second gets -2";
    for (auto const& path : saved) {
        auto const picture = read_png(path);
        ASSERT_TRUE(picture) << path;
        EXPECT_EQ(difference(*picture, menu), "") << path << " is not the headless picture";
    }

    // The window and the lesson go on as before; the caption comes back.
    EXPECT_TRUE(shows(window, "save-after", menu, true)) << "the picture changed";
    EXPECT_TRUE(caption_becomes(x(), window, Caption)) << "the caption says " << x().title(window);
    type_text(window, "1");
    ASSERT_TRUE(trace.wait_for({"\"stage\":\"two-point\""}, ShowTimeout));
    trace.read_new_lines();
    auto const lines = trace.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](auto const& line) {
                                return line.text.find("\"event\":\"key\"") != std::string::npos;
                            }),
              1)
        << "the saving keys reached the lesson";
    EXPECT_EQ(read_file(Work / "save.err"), "");
    ASSERT_TRUE(x().request_close(window));
    EXPECT_EQ(program->wait_exit(ShowTimeout), 0);
}

TEST_F(WindowE2e, a_missing_pictures_folder_is_told_and_changes_nothing) {
    auto const menu = expected_picture("unsaved-menu", "");
    auto const pictures = Work / "no-such-pictures";
    fs::remove_all(pictures);
    auto options = window_options("unsaved");
    options.set_environment.emplace_back("XDG_PICTURES_DIR", pictures.string());
    TraceWatch trace(Work / "unsaved.trace");
    auto const program = start_locus(
        {"--scale", "1", "--seed", Seed, "--mute", "--trace", (Work / "unsaved.trace").string()},
        options);
    auto const found = x().find_window(program->pid(), ShowTimeout);
    ASSERT_TRUE(found) << "no window appeared: " << read_file(Work / "unsaved.err");
    auto const window = *found;
    ASSERT_TRUE(shows(window, "unsaved-before", menu, true)) << "the menu";
    tap_key(window, "F12");
    EXPECT_TRUE(caption_becomes(x(), window, std::string(Caption) + " ― 保存できませんでした"))
        << "the caption says " << x().title(window);
    EXPECT_TRUE(shows(window, "unsaved-after", menu, true)) << "the picture changed";
    EXPECT_EQ(read_file(Work / "unsaved.err"),
              "locus: cannot save the picture in " + pictures.string() + ": no such folder\n");
    EXPECT_FALSE(fs::exists(pictures));
    EXPECT_TRUE(caption_becomes(x(), window, Caption)) << "the caption says " << x().title(window);
    EXPECT_FALSE(trace.contains({"\"event\":\"key\""})) << "F12 reached the lesson";
    ASSERT_TRUE(x().request_close(window));
    EXPECT_EQ(program->wait_exit(ShowTimeout), 0);
}

// The trace's last line, or empty.
std::string last_trace_line(fs::path const& path) {
    auto const text = read_file(path);
    auto const end = text.find_last_not_of('\n');
    if (end == std::string::npos) {
        return {};
    }
    auto const start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start + 1));
}

constexpr char const* SignalEnd = "\"event\":\"end\",\"reason\":\"signal\"";
constexpr char const* CloseEnd = "\"event\":\"end\",\"reason\":\"close\"";

// Sends the signal and expects the run to end by itself, with the status and
// the trace's last line given. Notes how long it took.
void expect_signal_ends(ChildProcess& program, int signal, int status, fs::path const& trace,
                        std::string const& last_line, fs::path const& errors) {
    auto const sent = Clock::now();
    ASSERT_EQ(kill(program.pid(), signal), 0);
    auto const ended = program.wait_exit(ShowTimeout);
    ASSERT_TRUE(ended) << "the process still runs 10 s after " << strsignal(signal);
    EXPECT_EQ(*ended, status) << read_file(errors);
    EXPECT_NE(last_trace_line(trace).find(last_line), std::string::npos) << read_file(trace);
    note(std::string(strsignal(signal)) + " ended the run in " +
         std::to_string(static_cast<int>(milliseconds_since(sent))) + " ms");
}

// SIGTERM, SIGINT and SIGHUP end the run at any moment: at the start, in the
// menu's wait for a key (which sleeps without a timeout), in a pause, and
// during the demonstration's frames, with the end line and status 0.
TEST_F(WindowE2e, stop_signals_end_the_run_at_any_moment_with_status_0) {
    struct Case {
        char const* where;
        int signal;
    };
    for (auto const& c : {Case{"start", SIGTERM}, Case{"menu", SIGINT}, Case{"pause", SIGHUP},
                          Case{"demonstration", SIGTERM}}) {
        SCOPED_TRACE(c.where);
        auto const name = std::string("signal-") + c.where;
        auto const trace_path = Work / (name + ".trace");
        TraceWatch trace(trace_path);
        auto const program = start_locus(
            name, {"--scale", "1", "--seed", Seed, "--mute", "--trace", trace_path.string()});
        if (std::string_view(c.where) == "start") {
            // The program has taken over its signals once it has made its
            // trace file, before it opens its window.
            auto const by = Clock::now() + ShowTimeout;
            while (!fs::exists(trace_path) && Clock::now() < by) {
                std::this_thread::sleep_for(1ms);
            }
        } else {
            auto const window = x().find_window(program->pid(), ShowTimeout);
            ASSERT_TRUE(window) << "no window appeared: " << read_file(Work / (name + ".err"));
            ASSERT_TRUE(trace.wait_for({"\"stage\":\"menu\""}, ShowTimeout));
            if (std::string_view(c.where) == "pause") {
                type_text(*window, std::string("1") + Distance);
                tap_key(*window, "Return");
                ASSERT_TRUE(trace.wait_for({"\"event\":\"pause\""}, 30s));
            } else if (std::string_view(c.where) == "demonstration") {
                type_text(*window, "20");
                tap_key(*window, "Return");
                ASSERT_TRUE(trace.wait_for({"\"key\":\"Enter\""}, ShowTimeout));
                ASSERT_TRUE(picture_moves_on(*window)) << "the demonstration never drew";
            } else {
                // Shown, the menu waits in the wait that sleeps until an
                // event.
                EXPECT_TRUE(shows(*window, name, expected_picture("menu", ""), true));
            }
        }
        expect_signal_ends(*program, c.signal, 0, trace_path, SignalEnd, Work / (name + ".err"));
    }
}

// Taps a key again and again from a connection of its own, on a thread of its
// own, until the object goes: a key held down by someone leaning on it, or a
// pupil drumming on it. The taps are a few milliseconds apart, so that the
// window system takes each for a press of its own, not a repeat.
class KeyFlood {
public:
    KeyFlood(std::string const& display_name, std::string key)
        : m_thread([this, display_name, key = std::move(key)] { run(display_name, key); }) {}
    ~KeyFlood() {
        m_stop = true;
        m_thread.join();
    }
    KeyFlood(KeyFlood const&) = delete;
    KeyFlood& operator=(KeyFlood const&) = delete;

    // Waits until this many taps have reached the server; false when the
    // time was up first or the flood failed.
    bool wait_for_taps(int taps) const {
        auto const deadline = Clock::now() + ShowTimeout;
        while (m_taps < taps && !m_failed && Clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        return m_taps >= taps;
    }

private:
    void run(std::string const& display_name, std::string const& key) {
        try {
            x11_driver::Session x(display_name);
            while (!m_stop) {
                x.tap_key(key);
                ++m_taps;
                std::this_thread::sleep_for(5ms);
            }
        } catch (x11_driver::Error const&) {
            m_failed = true;
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_failed{false};
    std::atomic<int> m_taps{0};
    std::thread m_thread;
};

// A window key pressed faster than the window can answer it (a full-screen
// toggle, a fit that scales the whole picture again, a picture saved and
// synced to disk) leaves SIGTERM to end the run within a frame or two: with
// status 0 and the end line, not by the watcher's backstop.
TEST_F(WindowE2e, sigterm_ends_the_run_during_a_flood_of_each_window_key) {
    auto const pictures = Work / "flood-pictures";
    for (auto const* key : {"F11", "F9", "F12", "Print"}) {
        SCOPED_TRACE(key);
        auto const name = std::string("flood-") + key;
        auto const trace_path = Work / (name + ".trace");
        fs::remove_all(pictures);
        fs::create_directories(pictures);
        auto options = window_options(name);
        options.set_environment.emplace_back("XDG_PICTURES_DIR", pictures.string());
        TraceWatch trace(trace_path);
        auto const program = start_locus(
            {"--scale", "1", "--seed", Seed, "--mute", "--trace", trace_path.string()}, options);
        auto const window = x().find_window(program->pid(), ShowTimeout);
        ASSERT_TRUE(window) << "no window appeared: " << read_file(Work / (name + ".err"));
        ASSERT_TRUE(trace.wait_for({"\"stage\":\"menu\""}, ShowTimeout));
        // As large as the screen, every fit and every picture costs the most.
        x().move(*window, 0, 0);
        x().resize(*window, ScreenWidthPx, ScreenHeightPx);
        ASSERT_TRUE(x().focus(*window)) << "the window did not get the focus";
        KeyFlood const flood(s_server.display_name(), key);
        ASSERT_TRUE(flood.wait_for_taps(60)) << "the flood did not start";
        expect_signal_ends(*program, SIGTERM, 0, trace_path, SignalEnd, Work / (name + ".err"));
    }
}

// The run has ended with its fault when the error box is up; a signal then
// ends the process with the fault's status.
TEST_F(WindowE2e, stop_signal_while_the_error_box_is_up_ends_with_status_1) {
    if (!LOCUS_E2E_FAULT_HOOK) {
        GTEST_SKIP() << "this build has no test hooks";
    }
    auto const trace_path = Work / "signal-box.trace";
    TraceWatch trace(trace_path);
    auto options = window_options("signal-box");
    options.set_environment.emplace_back("LOCUS_TEST_FAULT_AT_KEY", "z");
    auto const program = start_locus(
        {"--scale", "1", "--seed", Seed, "--mute", "--trace", trace_path.string()}, options);
    auto const main_window = x().find_window(program->pid(), ShowTimeout);
    ASSERT_TRUE(main_window);
    type_text(*main_window, "z");
    ASSERT_TRUE(x().find_window(Caption, {*main_window}, ShowTimeout)) << "no error box";
    expect_signal_ends(*program, SIGTERM, 1, trace_path, "\"reason\":\"fault\"",
                       Work / "signal-box.err");
}

// A window manager may take the map request of a window and not map it for
// a while (one that is just starting): the start must not wait for it without
// a bound, SIGTERM still ends the run, and the window shows once mapped,
// however late.
TEST_F(WindowE2e, a_window_manager_that_holds_the_map_neither_hangs_the_start_nor_sigterm) {
    // A window manager of an earlier test may still be letting go.
    std::unique_ptr<x11_driver::HeldMaps> held;
    auto const by = Clock::now() + ShowTimeout;
    while (!held) {
        try {
            held = std::make_unique<x11_driver::HeldMaps>(s_server.display_name());
        } catch (x11_driver::Error const&) {
            ASSERT_LT(Clock::now(), by) << "another window manager still runs";
            std::this_thread::sleep_for(50ms);
        }
    }
    {
        auto const trace_path = Work / "held-map-sigterm.trace";
        auto const program =
            start_locus("held-map-sigterm",
                        {"--scale", "1", "--seed", Seed, "--mute", "--trace", trace_path.string()});
        ASSERT_GT(held->wait_for_request(ShowTimeout), 0) << "the window's map was never asked for";
        expect_signal_ends(*program, SIGTERM, 0, trace_path, SignalEnd,
                           Work / "held-map-sigterm.err");
    }
    auto const menu = expected_picture("menu", "");
    TraceWatch trace(Work / "held-map.trace");
    auto const program = start_locus("held-map", {"--scale", "1", "--seed", Seed, "--mute",
                                                  "--trace", (Work / "held-map.trace").string()});
    ASSERT_GT(held->wait_for_request(ShowTimeout), 0);
    // Past the start's wait for the map (5 s): the lesson runs on, unseen,
    // and shows once the window manager maps the window.
    ASSERT_TRUE(trace.wait_for({"\"stage\":\"menu\""}, ShowTimeout));
    held->release();
    auto const window = x().find_window(program->pid(), ShowTimeout);
    ASSERT_TRUE(window) << "the window was not shown once mapped";
    EXPECT_TRUE(shows(*window, "held-map", menu, true)) << "the menu, once the window is mapped";
    ASSERT_TRUE(x().request_close(*window));
    EXPECT_EQ(program->wait_exit(ShowTimeout), 0) << read_file(Work / "held-map.err");
    EXPECT_NE(last_trace_line(Work / "held-map.trace").find(CloseEnd), std::string::npos);
}

// A window destroyed by another client (`xdotool windowclose`, a crashing
// window manager) or a connection to the X server that is cut (`xkill`)
// ends the run as a close does: status 0, the end line, no X error.
TEST_F(WindowE2e, a_destroyed_window_or_a_lost_connection_ends_the_run_like_a_close) {
    for (auto const* how : {"destroy", "kill-client"}) {
        SCOPED_TRACE(how);
        auto const name = std::string("gone-") + how;
        auto const trace_path = Work / (name + ".trace");
        TraceWatch trace(trace_path);
        auto const program =
            start_locus(name, {"--scale", "1", "--seed", Seed, "--trace", trace_path.string()});
        auto const window = x().find_window(program->pid(), ShowTimeout);
        ASSERT_TRUE(window) << "no window appeared: " << read_file(Work / (name + ".err"));
        EXPECT_TRUE(shows(*window, name, expected_picture("menu", ""), true));
        ASSERT_TRUE(std::string_view(how) == "destroy" ? x().destroy_window(*window)
                                                       : x().kill_client(*window));
        auto const status = program->wait_exit(ShowTimeout);
        ASSERT_TRUE(status) << "the process still runs 10 s after its window went";
        EXPECT_EQ(*status, 0) << read_file(Work / (name + ".err"));
        EXPECT_EQ(read_file(Work / (name + ".err")), "");
        EXPECT_NE(last_trace_line(trace_path).find(CloseEnd), std::string::npos)
            << read_file(trace_path);
    }
}

// The same for a window in full screen, from the start or after F11, under a
// window manager (which grants full screen): a session that ends destroys
// it with the errors that full screen brings about other windows too.
TEST_F(WindowE2e, a_destroyed_full_screen_window_ends_the_run_like_a_close) {
    auto const manager = start_window_manager("openbox-gone.log");
    ASSERT_TRUE(manager);
    auto const menu = expected_picture("menu", "");
    auto const fullscreen = fitted(menu, runtime::FitMode::Sharp, ScreenWidthPx, ScreenHeightPx);
    for (auto const* how : {"option", "f11", "option", "f11"}) {
        SCOPED_TRACE(how);
        auto const name = std::string("gone-fullscreen-") + how;
        auto const trace_path = Work / (name + ".trace");
        std::vector<std::string> arguments = {"--scale", "1",       "--seed",           Seed,
                                              "--mute",  "--trace", trace_path.string()};
        if (std::string_view(how) == "option") {
            arguments.emplace_back("--fullscreen");
        }
        auto const program = start_locus(name, arguments);
        auto const window = x().find_window(program->pid(), ShowTimeout);
        ASSERT_TRUE(window) << "no window appeared: " << read_file(Work / (name + ".err"));
        if (std::string_view(how) == "f11") {
            EXPECT_TRUE(shows(*window, name + "-windowed", menu));
            tap_key(*window, "F11");
        }
        EXPECT_TRUE(shows(*window, name, fullscreen));
        ASSERT_TRUE(x().destroy_window(*window));
        auto const status = program->wait_exit(ShowTimeout);
        ASSERT_TRUE(status) << "the process still runs 10 s after its window went";
        EXPECT_EQ(*status, 0) << read_file(Work / (name + ".err"));
        EXPECT_EQ(read_file(Work / (name + ".err")), "");
        EXPECT_NE(last_trace_line(trace_path).find(CloseEnd), std::string::npos)
            << read_file(trace_path);
    }
}

// Closes with sound on (no --mute), with SDL's dummy audio device too, so that
// another thread of SDL runs beside the window: each ends with status 0.
// `bench/closes.sh` runs 200 of them.
TEST_F(WindowE2e, closes_in_a_row_with_sound_on_end_with_status_0) {
    constexpr int Closes = 20;
    for (int run = 0; run < Closes; ++run) {
        SCOPED_TRACE(testing::Message() << "close " << run);
        auto options = window_options("sound-close");
        if (run % 2 == 1) {
            options.set_environment.emplace_back("SDL_AUDIODRIVER", "dummy");
        }
        auto const program = start_locus({"--scale", "1", "--seed", Seed}, options);
        auto const window = x().find_window(program->pid(), ShowTimeout);
        ASSERT_TRUE(window) << read_file(Work / "sound-close.err");
        ASSERT_TRUE(x().request_close(*window));
        auto const status = program->wait_exit(ShowTimeout);
        ASSERT_TRUE(status);
        ASSERT_EQ(*status, 0) << read_file(Work / "sound-close.err");
    }
}

// Ten starts at the moment a window manager starts, as at a login: each shows
// its window or, should one not, still ends cleanly on SIGTERM.
TEST_F(WindowE2e, ten_starts_beside_a_starting_window_manager_show_or_end_on_sigterm) {
    constexpr int Starts = 10;
    std::vector<std::unique_ptr<ChildProcess>> programs;
    x11_driver::ChildOptions manager_options;
    manager_options.set_environment = {{"DISPLAY", s_server.display_name()},
                                       {"HOME", (Work / "fresh-home").string()}};
    fs::create_directories(Work / "fresh-home");
    manager_options.stdout_path = Work / "openbox-login.log";
    manager_options.stderr_path = Work / "openbox-login.log";
    ChildProcess manager({"openbox", "--sm-disable"}, manager_options);
    for (int start = 0; start < Starts; ++start) {
        auto const name = "login-" + std::to_string(start);
        programs.push_back(start_locus(name, {"--scale", "1", "--seed", Seed, "--mute", "--trace",
                                              (Work / (name + ".trace")).string()}));
    }
    int shown = 0;
    for (auto const& program : programs) {
        shown += x().find_window(program->pid(), ShowTimeout) ? 1 : 0;
    }
    note(std::to_string(shown) + " of " + std::to_string(Starts) + " windows shown");
    for (int start = 0; start < Starts; ++start) {
        SCOPED_TRACE(start);
        auto const name = "login-" + std::to_string(start);
        expect_signal_ends(*programs[static_cast<std::size_t>(start)], SIGTERM, 0,
                           Work / (name + ".trace"), SignalEnd, Work / (name + ".err"));
    }
}

TEST(WindowWithoutDisplay, says_so_in_one_line_and_ends_with_status_1) {
    fs::create_directories(Work);
    x11_driver::ChildOptions options;
    options.set_environment = {{"ASAN_OPTIONS", e2e::window_asan_options()}};
    options.unset_environment = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.stdout_path = Work / "no-display.out";
    options.stderr_path = Work / "no-display.err";
    ChildProcess program({LOCUS_EXECUTABLE, "--mute"}, options);
    auto const status = program.wait_exit(ShowTimeout);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    auto const error = read_file(Work / "no-display.err");
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_EQ(error.rfind("locus: cannot open a window: ", 0), 0u) << error;
}

}  // namespace
