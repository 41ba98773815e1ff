/*
 * Tests the order in which a window backend is brought up, using a fake with no real window or
 * sound device. FakeWindow::open hands its settings to WindowOpening::open, which calls back into
 * the private create_window and, if that succeeds and mute is off, open_audio; each step leaves a
 * flag for the tests to read. The last test covers log_fatal_report, which writes to a log if
 * given one and returns the text either way.
 */
#include "window_opening.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

struct FakeSettings {
    std::string caption;
    // FakeWindow never looks at this itself, so leaving out the sound is up to WindowOpening.
    bool mute = false;
    bool window_fails = false;
};

// A backend as the windows are: made only through WindowOpening.
class FakeWindow {
public:
    static std::unique_ptr<FakeWindow> open(FakeSettings settings, std::string& error) {
        return runtime::desktop::WindowOpening::open<FakeWindow>(std::move(settings), error);
    }

    FakeSettings const& settings() const { return m_settings; }
    bool window_created() const { return m_window_created; }
    bool audio_opened() const { return m_audio_opened; }

private:
    // The constructor and both opening steps are private, so WindowOpening needs this to reach
    // them.
    friend runtime::desktop::WindowOpening;

    explicit FakeWindow(FakeSettings settings) : m_settings(std::move(settings)) {}
    bool create_window(std::string& error) {
        if (m_settings.window_fails) {
            error = "no display found";
            return false;
        }
        m_window_created = true;
        return true;
    }
    void open_audio() {
        EXPECT_TRUE(m_window_created) << "the sound opens after the window";
        m_audio_opened = true;
    }

    FakeSettings m_settings;
    bool m_window_created = false;
    bool m_audio_opened = false;
};

TEST(WindowOpening, a_window_opens_with_its_settings_and_its_sound_unless_muted) {
    std::string error;
    auto const window = FakeWindow::open({"軌跡", false, false}, error);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(error, "");
    EXPECT_EQ(window->settings().caption, "軌跡");
    EXPECT_TRUE(window->window_created());
    EXPECT_TRUE(window->audio_opened());

    auto const muted = FakeWindow::open({"軌跡", true, false}, error);
    ASSERT_NE(muted, nullptr);
    EXPECT_TRUE(muted->window_created());
    EXPECT_FALSE(muted->audio_opened()) << "a muted window opens no sound device";
}

TEST(WindowOpening, without_a_window_there_is_no_backend_only_the_reason) {
    std::string error;
    // create_window fills error before it returns false, and that text must reach the caller
    // unchanged beside the null pointer.
    EXPECT_EQ(FakeWindow::open({"軌跡", false, true}, error), nullptr);
    EXPECT_EQ(error, "no display found");
}

TEST(WindowOpening, the_fatal_report_goes_whole_to_the_log_before_any_box) {
    std::ostringstream log;
    auto const message = std::string("?0除算\n行 20\n");
    EXPECT_EQ(runtime::desktop::log_fatal_report(&log, message), message);
    EXPECT_EQ(log.str(), message);
    EXPECT_EQ(runtime::desktop::log_fatal_report(nullptr, message), message)
        << "without a log the box still gets the text";
}

}  // namespace
