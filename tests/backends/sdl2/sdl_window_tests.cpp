// The lesson in a window, run in-process with SDL's offscreen video driver
// and dummy audio driver: the pictures the window shows, read back from the
// renderer, against the headless run's pictures for the same seed and keys;
// keys typed as SDL events; closing the window; the fatal error report.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/window_run.h"
#include "harness.h"
#include "runtime/forwarding_backend.h"
#include "sdl_backend.h"
#include "sdl_offscreen.h"
#include "sdl_read_back.h"

namespace {

using test::quit_event;
using test::text_event;

SDL_Event enter_event() { return test::key_event(SDLK_RETURN); }

struct WindowRun {
    int status = -1;
    int presents = 0;
    int presents_after_close = 0;
    bool closed = false;
    runtime::RgbFrame shown;  // what the window showed last, at its size
    std::string errors;
    std::ostringstream const* errors_so_far = nullptr;
    std::string errors_at_close;  // what had been reported when the window was closed
};

// Sits between the core and the window and plays a user: each time the
// program has waited for the keyboard through a whole frame (so the window
// shows everything drawn before the wait), it pushes the next bundle of SDL
// events into the window's queue; when the bundles are used up it closes
// the window. Optionally it closes the window in the middle of an
// animation instead, after a number of frames presented without a wait.
// What it saw goes into the run's result as the run ends.
class PlayedWindow final : public runtime::ForwardingBackend {
public:
    PlayedWindow(runtime::sdl2::SdlBackend& window, std::deque<std::vector<SDL_Event>> bundles,
                 int close_after_animation_frames, WindowRun& result)
        : runtime::ForwardingBackend(window),
          m_window(window),
          m_bundles(std::move(bundles)),
          m_close_after_animation_frames(close_after_animation_frames),
          m_result(result) {}
    // The window is closed after its wrapper, so its last picture is
    // still there.
    ~PlayedWindow() override { m_result.shown = test::shown_picture(m_window); }
    PlayedWindow(PlayedWindow const&) = delete;
    PlayedWindow& operator=(PlayedWindow const&) = delete;

    void present(runtime::RgbFrame const& frame) override {
        ForwardingBackend::present(frame);
        ++m_result.presents;
        ++m_presents_without_wait;
        if (m_result.closed) {
            ++m_result.presents_after_close;
        }
    }
    void pump_events(runtime::Host& host) override {
        auto const waiting = host.waiting_for_keyboard() && host.key_queue_empty();
        m_waiting_pumps = waiting ? m_waiting_pumps + 1 : 0;
        if (waiting) {
            m_presents_without_wait = 0;
        }
        if (!m_result.closed) {
            if (m_bundles.empty() && m_close_after_animation_frames > 0) {
                if (m_presents_without_wait >= m_close_after_animation_frames) {
                    push(quit_event());
                }
            } else if (m_waiting_pumps >= 2) {
                m_waiting_pumps = 0;
                if (m_bundles.empty()) {
                    push(quit_event());
                } else {
                    for (auto const& event : m_bundles.front()) {
                        push(event);
                    }
                    m_bundles.pop_front();
                }
            }
        }
        ForwardingBackend::pump_events(host);
    }

private:
    void push(SDL_Event event) {
        if (event.type == SDL_QUIT) {
            m_result.closed = true;
            if (m_result.errors_so_far != nullptr) {
                m_result.errors_at_close = m_result.errors_so_far->str();
            }
        }
        SDL_PushEvent(&event);
    }

    runtime::sdl2::SdlBackend& m_window;
    std::deque<std::vector<SDL_Event>> m_bundles;
    int m_close_after_animation_frames;
    WindowRun& m_result;
    int m_waiting_pumps = 0;
    int m_presents_without_wait = 0;
};

class SdlWindowRun : public testing::Test {
protected:
    void SetUp() override { test::use_offscreen_sdl_drivers(); }
    void TearDown() override { unsetenv("LOCUS_TEST_FAULT_AT_KEY"); }

    static app::Options options(int scale = 1) {
        app::Options result;
        result.seed = Seed;
        result.scale = scale;
        // Fast pacing keeps the animations short; the frames fall at the
        // same virtual times as at normal speed.
        result.speed = 1000;
        return result;
    }

    static WindowRun run(app::Options const& run_options,
                         std::deque<std::vector<SDL_Event>> bundles,
                         int close_after_animation_frames = 0) {
        WindowRun result;
        std::ostringstream errors;
        result.errors_so_far = &errors;
        result.status =
            app::run_window(run_options, errors, [&](runtime::sdl2::SdlBackend& window) {
                return std::make_unique<PlayedWindow>(window, bundles, close_after_animation_frames,
                                                      result);
            });
        result.errors = errors.str();
        result.errors_so_far = nullptr;
        return result;
    }

    static constexpr std::uint32_t Seed = 5;
};

// The first accepted distance for the seed: the lesson offers 6.2 to 12.
constexpr char const* Distance = "8";

TEST_F(SdlWindowRun, menu_is_shown_pixel_for_pixel_and_closing_ends_the_run_with_status_0) {
    auto const window = run(options(), {});
    auto const expected = test::run_keys("", Seed);
    EXPECT_EQ(window.status, 0);
    EXPECT_TRUE(window.closed);
    EXPECT_GE(window.presents, 1);
    ASSERT_EQ(window.shown.width, 640);
    ASSERT_EQ(window.shown.height, 430);
    EXPECT_EQ(window.shown.pixels, expected.picture.pixels);
    EXPECT_EQ(window.errors, "");
}

TEST_F(SdlWindowRun, typed_text_and_enter_run_the_lesson_as_the_headless_keys_do) {
    auto const window = run(
        options(), {{text_event("x")}, {text_event("1")}, {text_event(Distance), enter_event()}});
    auto const expected = test::run_keys(std::string("x1") + Distance + "{Enter}", Seed);
    ASSERT_FALSE(expected.events("pause").empty()) << "the headless run did not reach the pause";
    EXPECT_EQ(window.status, 0);
    ASSERT_EQ(window.shown.width, 640);
    EXPECT_EQ(window.shown.pixels, expected.picture.pixels);
}

TEST_F(SdlWindowRun, every_pixel_is_a_sharp_square_at_a_whole_factor) {
    auto const window = run(options(2), {});
    auto const expected = test::run_keys("", Seed).picture;
    ASSERT_EQ(window.shown.width, 1280);
    ASSERT_EQ(window.shown.height, 860);
    int differing = 0;
    for (int y = 0; y < window.shown.height; ++y) {
        for (int x = 0; x < window.shown.width; ++x) {
            differing += window.shown.at(x, y) != expected.at(x / 2, y / 2) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(SdlWindowRun, closing_the_window_during_an_animation_ends_the_run_before_the_next_frame) {
    auto const window =
        run(options(), {{text_event("1")}, {text_event(Distance), enter_event()}}, 5);
    EXPECT_EQ(window.status, 0);
    EXPECT_TRUE(window.closed);
    EXPECT_EQ(window.presents_after_close, 0);
    // The construction had not reached its pause.
    auto const finished = test::run_keys(std::string("1") + Distance + "{Enter}", Seed);
    EXPECT_NE(window.shown.pixels, finished.picture.pixels);
}

TEST_F(SdlWindowRun, fault_reports_the_program_line_and_ends_with_status_1) {
#ifdef LOCUS_TEST_HOOKS
    setenv("LOCUS_TEST_FAULT_AT_KEY", "z", 1);
    auto const window = run(options(), {{text_event("z")}});
    EXPECT_EQ(window.status, 1);
    EXPECT_FALSE(window.closed);
    // The exact text of the error box, which the offscreen driver cannot
    // show, so only the log has it: the program's name and a line number.
    std::string const prefix = "続行不可能なエラーが発生しました locus [";
    std::string const suffix = "行]\n";
    auto const& text = window.errors;
    ASSERT_TRUE(text.starts_with(prefix) && text.ends_with(suffix)) << text;
    auto const number = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    ASSERT_FALSE(number.empty()) << text;
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << text;
    EXPECT_NE(number.front(), '0') << text;
#else
    GTEST_SKIP() << "built without LOCUS_TEST_HOOKS";
#endif
}

TEST_F(SdlWindowRun, without_a_test_build_variable_the_fault_key_is_an_ordinary_key) {
    // Not set: z is a key the menu ignores.
    auto const window = run(options(), {{text_event("z")}});
    EXPECT_EQ(window.status, 0);
    EXPECT_EQ(window.errors, "");
    EXPECT_EQ(window.shown.pixels, test::run_keys("z", Seed).picture.pixels);
}

TEST_F(SdlWindowRun, options_that_need_a_headless_run_are_refused) {
    struct Case {
        char const* what;
        void (*set)(app::Options&);
    };
    Case const cases[] = {
        {"--keys", [](app::Options& o) { o.keys = "1"; }},
        {"--keys-file", [](app::Options& o) { o.keys_file = "keys.txt"; }},
        {"--shot", [](app::Options& o) { o.shot_path = "x.png"; }},
        {"--text", [](app::Options& o) { o.text_path = "x.txt"; }},
    };
    // Through the played window, which closes a window that opens after all:
    // a run that took the option fails here instead of waiting for keys.
    for (auto const& c : cases) {
        auto run_options = options();
        c.set(run_options);
        auto const window = run(run_options, {});
        EXPECT_EQ(window.status, 2) << c.what;
        EXPECT_EQ(window.presents, 0) << c.what;
        EXPECT_EQ(window.errors, "locus: --keys, --keys-file, --shot and --text need --headless\n")
            << c.what;
    }
}

TEST_F(SdlWindowRun, no_display_is_a_one_line_error_with_status_1) {
    // The offscreen driver stands in for a display only when asked for.
    unsetenv("SDL_VIDEODRIVER");
    auto const* display = std::getenv("DISPLAY");
    std::string const saved_display = display == nullptr ? "" : display;
    auto const* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string const saved_wayland = wayland == nullptr ? "" : wayland;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::ostringstream errors;
    auto const status = app::run_window(options(), errors);
    if (!saved_display.empty()) {
        setenv("DISPLAY", saved_display.c_str(), 1);
    }
    if (!saved_wayland.empty()) {
        setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
    }
    EXPECT_EQ(status, 1);
    auto const text = errors.str();
    EXPECT_TRUE(text.starts_with("locus: cannot open a window: ")) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

// A trace that fails in the middle of the run (a full device, a disk that
// fills, a reader that went away) is reported at once, in the words of a
// headless run, and ends there; the lesson goes on in the window, and the run
// ends with status 1. A trace file that was not written whole is removed.
TEST_F(SdlWindowRun, a_trace_that_cannot_be_written_is_reported_at_once_and_the_lesson_goes_on) {
    test::TemporaryFolder const folder;
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    auto const saved_pipe_signal = std::signal(SIGPIPE, SIG_IGN);
    auto const saved_file_signal = std::signal(SIGXFSZ, SIG_IGN);
    struct Case {
        std::string path;
        std::optional<rlim_t> file_size_limit;
        std::string reason;
    };
    std::vector<Case> const cases = {
        {"/dev/full", std::nullopt, "No space left on device"},
        {(folder / "filling.jsonl").string(), 200, "File too large"},
        {"/dev/fd/" + std::to_string(ends[1]), std::nullopt, "Broken pipe"},
    };
    std::string const keys = std::string("1") + Distance + "{Enter}";
    auto const expected = test::run_keys(keys, Seed);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        auto run_options = options();
        run_options.trace_path = c.path;
        rlimit saved_limit{};
        getrlimit(RLIMIT_FSIZE, &saved_limit);
        if (c.file_size_limit) {
            auto limit = saved_limit;
            limit.rlim_cur = *c.file_size_limit;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        auto const window =
            run(run_options, {{text_event("1")}, {text_event(Distance), enter_event()}});
        setrlimit(RLIMIT_FSIZE, &saved_limit);
        auto const message = "locus: cannot write " + c.path + ": " + c.reason + "\n";
        EXPECT_EQ(window.status, 1);
        EXPECT_EQ(window.errors_at_close, message) << "reported while the lesson ran";
        EXPECT_EQ(window.errors, message) << "and only once";
        EXPECT_EQ(window.shown.pixels, expected.picture.pixels) << "the lesson went on";
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "filling.jsonl"));
    std::signal(SIGPIPE, saved_pipe_signal);
    std::signal(SIGXFSZ, saved_file_signal);
    close(ends[1]);
}

TEST_F(SdlWindowRun, a_trace_that_cannot_be_opened_says_why_before_the_window_opens) {
    test::TemporaryFolder const folder;
    auto run_options = options();
    run_options.trace_path = (folder / "missing" / "t.jsonl").string();
    auto const window = run(run_options, {});
    EXPECT_EQ(window.status, 1);
    EXPECT_FALSE(window.closed) << "no window was opened";
    EXPECT_EQ(window.errors,
              "locus: cannot write " + run_options.trace_path + ": No such file or directory\n");
}

}  // namespace
