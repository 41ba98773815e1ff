#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "caption_notice.h"
#include "runtime/backend.h"
#include "runtime/picture_scale.h"
#include "win32_keys.h"
#include "window_opening.h"
#include "window_settings.h"

namespace runtime::win32 {

using WindowSettings = runtime::WindowSettings;

class WaveBeep;

// The window on the Windows desktop, through the Win32 API: its class has a
// black background brush and the program's icon (resource 1); the picture is
// fitted to the window (FitMode), centred between black bars, scaled by the
// core's scaler and drawn 1:1, so that it shows the very device pixels of the
// other backends, not those of a filter of Windows'. Keys arrive as WM_KEYDOWN (the named keys, one
// mapping) and WM_CHAR / WM_IME_CHAR (text). Everything happens on the
// program's thread: the window procedure only notes what it sees, and
// pump_events hands it to the core.
class Win32Backend final : public Backend {
public:
    // Registers the class and opens the window, and the audio device unless
    // muted; a missing audio device only silences the beep. Returns null
    // with the reason when no window can be opened.
    static std::unique_ptr<Win32Backend> open(WindowSettings settings, std::string& error) {
        return desktop::WindowOpening::open<Win32Backend>(std::move(settings), error);
    }

    ~Win32Backend() override;
    Win32Backend(Win32Backend const&) = delete;
    Win32Backend& operator=(Win32Backend const&) = delete;

    void present(RgbFrame const& frame) override;
    void pump_events(Host& host) override;
    void beep() override;
    std::int64_t wall_now_us() override;
    // Sleeps on a waitable timer until the deadline, or until input arrives
    // for the window (MsgWaitForMultipleObjectsEx): never a busy wait.
    void sleep_until_us(std::int64_t wall_deadline_us) override;
    // Every wait ends at the first input, so at a prompt the window sleeps
    // until a message comes, with no wakeups in between.
    bool wakes_for_events() const override { return true; }
    void wait_for_event() override;
    // MB_SYSTEMMODAL | MB_ICONERROR, captioned with the window's caption.
    void report_fatal(std::string_view message) override;

    bool fullscreen() const { return m_fullscreen; }
    FitMode fit() const { return m_settings.fit; }
    bool has_audio() const;

    // The window procedure's work, for the procedure registered with the class.
    std::intptr_t handle_message(void* window, unsigned message, std::uintptr_t wparam,
                                 std::intptr_t lparam);

private:
    friend desktop::WindowOpening;

    explicit Win32Backend(WindowSettings settings);
    // Registers the class and opens the window, shown: false with the reason
    // when Windows refuses either.
    bool create_window(std::string& error);
    // The performance counter's rate and the waitable timer of the sleeps.
    void start_clock();
    bool register_class(std::string& error);
    // The new window's whole factor, for the primary display's work area.
    int choose_scale() const;
    // The window at `scale`, its client area that many times the picture,
    // centred in the primary display's work area.
    bool make_window(int scale, std::string& error);
    void show_window();
    void open_audio();
    // The window procedure's work by kind of message: what was typed, and
    // what happens to the window. Nothing for a message left to
    // DefWindowProc.
    std::optional<std::intptr_t> handle_input(unsigned message, std::uintptr_t wparam,
                                              std::intptr_t lparam);
    std::optional<std::intptr_t> handle_window_message(void* window, unsigned message,
                                                       std::intptr_t lparam);
    // WM_KEYDOWN and WM_SYSKEYDOWN: whether the key was taken.
    bool key_down(unsigned virtual_key, std::intptr_t lparam);
    void paint(void* device_context);
    void redraw();
    void toggle_fullscreen();
    void leave_fullscreen();
    void enter_fullscreen();
    void typed(std::uint16_t unit);
    // Print Screen and F12: the picture of the moment into the Pictures
    // folder, told in the caption for a while.
    void save_picture(Host& host);
    void restore_caption();

    // Each window key pressed since the last pump, once (window_settings.h).
    void answer_window_keys(WindowKeysPressed const& window_keys, Host& host);

    struct Event {
        enum class Kind { Key, Close } kind;
        Key key = 0;
    };

    WindowSettings m_settings;
    void* m_instance = nullptr;
    void* m_window = nullptr;
    void* m_timer = nullptr;
    std::int64_t m_counts_per_second = 1;
    std::unique_ptr<WaveBeep> m_beep;
    bool m_fullscreen = false;
    // Where the window was before full screen: its style and placement.
    std::intptr_t m_windowed_style = 0;
    std::vector<std::uint8_t> m_windowed_placement;
    RgbFrame m_frame;
    bool m_has_frame = false;
    // The picture at the size it is shown: the scaler redoes what a new
    // frame changed, into m_scaled.
    PictureScaler m_scaler;
    std::vector<std::uint32_t> m_scaled;
    bool m_scaled_valid = false;
    std::vector<Event> m_events;
    // The window keys pressed since the last pump, answered by it.
    WindowKeysPressed m_window_keys;
    // A close is among the events: the pump takes no further messages.
    bool m_close_noted = false;
    // The caption's notice of a saved picture.
    desktop::CaptionNotice m_caption_notice;
    Utf16Joiner m_joiner;
};

}  // namespace runtime::win32
