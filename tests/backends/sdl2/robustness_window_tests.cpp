// The window in a hostile environment: a machine without an audio device
// runs the lesson in the window all the same, with silent beeps.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "app/options.h"
#include "app/window_run.h"
#include "runtime/backend.h"
#include "runtime/forwarding_backend.h"
#include "sdl_backend.h"

namespace {

// Forwards to the window and types like a pupil: one bundle of keys each
// time the program waits for the keyboard, then closes the window.
class TypingWindow final : public runtime::ForwardingBackend {
public:
    TypingWindow(runtime::Backend& window, std::deque<std::u32string> bundles, int& beeps)
        : runtime::ForwardingBackend(window), m_bundles(std::move(bundles)), m_beeps(beeps) {}

    void pump_events(runtime::Host& host) override {
        ForwardingBackend::pump_events(host);
        if (host.waiting_for_keyboard() && host.key_queue_empty()) {
            if (m_bundles.empty()) {
                host.request_close();
                return;
            }
            for (auto const key : m_bundles.front()) {
                host.press(key);
            }
            m_bundles.pop_front();
        }
    }
    void beep() override {
        ++m_beeps;
        ForwardingBackend::beep();
    }

private:
    std::deque<std::u32string> m_bundles;
    int& m_beeps;
};

TEST(EnvironmentFaults, no_audio_device_leaves_the_lesson_running_with_silent_beeps) {
    auto const* saved_video = std::getenv("SDL_VIDEODRIVER");
    auto const* saved_audio = std::getenv("SDL_AUDIODRIVER");
    std::string const video = saved_video == nullptr ? "" : saved_video;
    std::string const audio = saved_audio == nullptr ? "" : saved_audio;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (auto const* driver : {"no-such-audio-driver", "dummy"}) {
        SCOPED_TRACE(driver);
        setenv("SDL_AUDIODRIVER", driver, 1);
        app::Options options;
        options.seed = 1;
        options.scale = 1;
        options.speed = 1000;
        int beeps = 0;
        std::ostringstream errors;
        // One distance of the two-line lesson: its own beep, then the
        // pause's after the key.
        auto const status =
            app::run_window(options, errors, [&beeps](runtime::sdl2::SdlBackend& window) {
                return std::make_unique<TypingWindow>(
                    window, std::deque<std::u32string>{U"2", U"5\r", U" "}, beeps);
            });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(errors.str(), "");
        EXPECT_EQ(beeps, 2);
    }
    saved_video == nullptr ? unsetenv("SDL_VIDEODRIVER")
                           : setenv("SDL_VIDEODRIVER", video.c_str(), 1);
    saved_audio == nullptr ? unsetenv("SDL_AUDIODRIVER")
                           : setenv("SDL_AUDIODRIVER", audio.c_str(), 1);
}

}  // namespace
