#include "sdl_backend.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "beep_tone.h"
#include "caption_notice.h"
#include "error_box.h"
#include "picture_fit.h"
#include "picture_save.h"
#include "program_icon.h"
#include "runtime/geometry.h"
#include "runtime/margin_notice.h"
#include "runtime/picture_scale.h"
#include "runtime/utf8.h"
#include "scale_choice.h"
#include "window_opening.h"
#include "window_picture.h"
#include "window_show.h"
#include "x11/stop_signals.h"
#include "x11/x11_errors.h"

namespace runtime::sdl2 {
namespace {

constexpr int MinimumWindowWidth = 160;
constexpr int MinimumWindowHeight = 108;
constexpr int WindowIconSizePx = 64;
// A program that beeps faster than the beeps play would queue sound for ever;
// beyond this much queued sound a beep is dropped.
constexpr std::uint32_t MaxQueuedAudioSeconds = 1;
constexpr int AudioRateHz = 48000;
constexpr Uint16 AudioBufferSamples = 1024;
// The longest single wait for events, so that a clock that jumps cannot
// hold the program for long.
constexpr std::int64_t MaxWaitMs = 100;
// The longest wait for a notice in the caption to end (it lasts 2 s).
constexpr std::int64_t MaxCaptionWaitMs = 10'000;
// The largest drawable the window draws into. The software renderer draws
// into a surface of the window's size, which SDL makes as the window is drawn.
// A window made larger than any screen (by a client that ignores the
// window's maximum size, or with no window manager) is left undrawn until it
// is smaller again, so that surface neither overflows SDL's arithmetic nor
// takes memory without bound: one side beyond MaxDrawableSidePx, or more
// pixels than both FreeDrawablePixels and the largest screen has. Up to
// FreeDrawablePixels (a 3840x2400 screen) a window is always drawn, so one
// left larger than a screen that has just become smaller still shows.
constexpr int MaxDrawableSidePx = 16384;
constexpr long long FreeDrawablePixels = 3840LL * 2400LL;
// Without a screen (the drivers that draw into memory), the limit is that of
// an 8K screen.
constexpr long long MaxOffscreenDrawablePixels = 7680LL * 4320LL;

// Events the program has no use for are not queued at all, so they neither
// wake a sleeping frame nor cost a pass through the pump.
constexpr Uint32 IgnoredEvents[] = {
    SDL_KEYUP,      SDL_TEXTEDITING,  SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP,
    SDL_MOUSEWHEEL, SDL_FINGERMOTION, SDL_FINGERDOWN,  SDL_FINGERUP,        SDL_MULTIGESTURE,
};

// Silences the standard error stream while SDL probes for drivers: the
// libraries behind them (ALSA without a sound card, Wayland without a
// session) print their own complaints, while the program's contract is a
// silent beep without a device and its own one-line message without a
// display.
class QuietStandardError {
public:
    QuietStandardError() : m_saved(dup(STDERR_FILENO)) {
        std::fflush(stderr);
        auto const null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && null >= 0) {
            dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            close(null);
        }
    }
    ~QuietStandardError() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
        }
    }
    QuietStandardError(QuietStandardError const&) = delete;
    QuietStandardError& operator=(QuietStandardError const&) = delete;

private:
    int m_saved;
};

// The variables that tell where the display is, for the message that none
// could be opened: " (DISPLAY=:1)", or " (DISPLAY is not set)".
std::string display_variables() {
    std::string found;
    for (auto const* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (auto const* value = std::getenv(name); value != nullptr && *value != '\0') {
            found += (found.empty() ? "" : ", ") + std::string(name) + "=" + value;
        }
    }
    return found.empty() ? " (DISPLAY is not set)" : " (" + found + ")";
}

// Whether SDL_VIDEODRIVER names the driver, as the tests' drivers are named.
bool video_driver_requested(std::string_view driver) {
    auto const* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (requested == nullptr) {
        return false;
    }
    // The variable may list several drivers, separated by commas.
    std::string_view list = requested;
    while (!list.empty()) {
        auto const comma = list.find(',');
        auto const name = list.substr(0, comma);
        if (name.size() == driver.size() &&
            SDL_strncasecmp(name.data(), driver.data(), driver.size()) == 0) {
            return true;
        }
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    return false;
}

}  // namespace

// What the backend keeps, and its steps; SdlBackend hands each call on.
class SdlBackend::Window final : public Backend {
public:
    ~Window() override;
    Window(Window const&) = delete;
    Window& operator=(Window const&) = delete;

    void present(RgbFrame const& frame) override;
    void pump_events(Host& host) override;
    void beep() override;
    std::int64_t wall_now_us() override;
    // Waits for SDL events until the deadline, so that a closed window or a
    // key is seen at once; returns early when one arrives.
    void sleep_until_us(std::int64_t wall_deadline_us) override;
    bool wakes_for_events() const override { return m_wakes_for_events; }
    // Blocks in SDL's wait for events, without a timeout.
    void wait_for_event() override;
    // Pushes an event of SDL's user range, which ends SDL's wait and which
    // the pump takes and drops.
    std::function<void()> waker() override;
    void report_fatal(std::string_view message) override;

    bool fullscreen() const { return m_fullscreen; }
    FitMode fit() const { return m_fit; }
    bool has_audio() const { return m_audio_found; }
    bool audio_open() const { return m_audio != 0; }
    std::int64_t frames_presented() const { return m_frames_presented; }
    std::uint32_t queued_sound_bytes() const;
    std::uint32_t beep_bytes() const {
        return static_cast<std::uint32_t>(m_beep_samples.size() * sizeof(std::int16_t));
    }
    SDL_Window* sdl_window() const { return m_window; }

private:
    friend desktop::WindowOpening;

    explicit Window(WindowSettings settings);
    // The window, painted black and shown, with its renderer: false with the
    // reason when there is no display or SDL cannot make them.
    bool create_window(std::string& error);
    // SDL's settings for a lesson window, given before video starts.
    static void set_hints();
    // Starts SDL's video on a driver that shows a window (or one the tests
    // asked for); false with the reason where there is none.
    bool start_video(std::string& error);
    // The new window's whole factor, for the screen SDL reports.
    int choose_scale() const;
    // The hidden window at `scale`, with its limits and icon.
    bool make_window(int scale, std::string& error);
    // The renderer, the black first frame drawn, and the window shown.
    bool show_black_window(std::string& error);
    // Which events SDL queues, and text input on.
    static void choose_events();
    void open_audio();
    // Opens the device (again); false where it cannot be opened.
    bool open_audio_device();
    // Closes the device once it has had nothing to play for a while.
    void rest_audio();
    // Shuts down the sound system opened without a device, if it is still up.
    void shut_down_unused_audio();
    // The wall time by which rest_audio() should look again; none when the
    // device is closed.
    std::optional<std::int64_t> audio_rest_due_us();
    // Makes the texture the scaled size and brings it up to date with the
    // scaler's frame; false when there is no texture to show.
    bool upload_frame(PictureRect const& size);
    // Whether the drawable is too large to be drawn into: see redraw.
    bool drawable_too_large(int width_px, int height_px) const;
    void limit_window_size();
    // Draws the last frame into the window and shows it.
    void redraw();
    void toggle_fullscreen();
    void toggle_fit();
    // Whether a stop signal has come; if so, asks the host to stop.
    bool stopping(Host& host);
    void handle_event(SDL_Event const& event, Host& host, WindowKeysPressed& window_keys);
    // Lesson keys go to the host at once; the window's own are noted.
    void handle_key_down(SDL_KeyboardEvent const& event, Host& host,
                         WindowKeysPressed& window_keys);
    void handle_window_event(SDL_WindowEvent const& event, Host& host);
    // Each window key the pump took, once, unless a stop signal came.
    void answer_window_keys(WindowKeysPressed const& window_keys, Host& host);
    // Saves the picture and says so in the caption for a while, and in the
    // black margin around the picture where there is one.
    void save_picture(Host& host);
    void restore_caption();
    // Draws the notice of a save into the margin of a drawable of the size
    // given, whose picture lies at `fit`, while one shows and a margin holds it.
    void draw_margin_notice(int width_px, int height_px, PictureRect const& fit);
    // Lets the notice's texture go (it is made again when next drawn).
    void forget_margin_notice();

    WindowSettings m_settings;
    bool m_video_started = false;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_texture_width_px = 0;
    int m_texture_height_px = 0;
    desktop::WindowPicture m_picture;
    FitMode m_fit = FitMode::Sharp;
    // False for SDL's drivers that draw into memory, which have no screen.
    bool m_on_screen = true;
    int m_largest_screen_width = 0;
    int m_largest_screen_height = 0;
    SDL_AudioDeviceID m_audio = 0;
    bool m_audio_found = false;
    // The sound system is up although it found no device; it is shut down at
    // the first wait for an event (shut_down_unused_audio).
    bool m_audio_unused = false;
    // When the open device was first seen with nothing left to play.
    std::optional<std::int64_t> m_audio_idle_from_us;
    std::vector<std::int16_t> m_beep_samples;
    std::uint32_t m_beep_bytes_per_second = 0;
    bool m_fullscreen = false;
    bool m_wakes_for_events = false;
    std::int64_t m_frames_presented = 0;
    // The caption's notice of a saved picture.
    desktop::CaptionNotice m_caption_notice;
    // The notice in the margin as last drawn: its texture, its words and
    // where it went.
    SDL_Texture* m_notice_texture = nullptr;
    std::string m_notice_words;
    PictureRect m_notice_where;
};

WindowKey window_key(std::int32_t keycode) {
    switch (keycode) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return WindowKey::Enter;
    case SDLK_BACKSPACE: return WindowKey::Backspace;
    case SDLK_ESCAPE: return WindowKey::Escape;
    case SDLK_TAB: return WindowKey::Tab;
    case SDLK_F1: return WindowKey::F1;
    case SDLK_F9: return WindowKey::F9;
    case SDLK_F11: return WindowKey::F11;
    case SDLK_F12: return WindowKey::F12;
    case SDLK_PRINTSCREEN: return WindowKey::PrintScreen;
    default: return WindowKey::Other;
    }
}

WindowKeyAction key_action(std::int32_t keycode, std::uint16_t modifiers, bool repeat) {
    return window_key_action(window_key(keycode), (modifiers & KMOD_ALT) != 0, repeat);
}

SdlBackend::Window::Window(WindowSettings settings)
    : m_settings(std::move(settings)), m_fit(m_settings.fit) {}

SdlBackend::Window::~Window() {
    StopSignals::set_sdl_events(false);
    if (m_audio != 0) {
        SDL_CloseAudioDevice(m_audio);
    }
    if (m_texture != nullptr) {
        SDL_DestroyTexture(m_texture);
    }
    forget_margin_notice();
    if (m_renderer != nullptr) {
        SDL_DestroyRenderer(m_renderer);
    }
    if (m_window != nullptr) {
        SDL_DestroyWindow(m_window);
    }
    if (m_video_started) {
        SDL_Quit();
    }
}

bool SdlBackend::Window::create_window(std::string& error) {
    set_hints();
    if (!start_video(error) || !make_window(choose_scale(), error) || !show_black_window(error)) {
        return false;
    }
    choose_events();
    return true;
}

void SdlBackend::Window::set_hints() {
    SDL_SetHint(SDL_HINT_APP_NAME, "locus");
    // A lesson window is an ordinary window: the desktop's compositor stays on.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Switching to another window leaves full screen as it is.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A 640x430 picture scaled by whole factors needs no graphics card: the
    // software renderer on the window's own surface starts about three times
    // as fast and holds a fifth of the memory of an OpenGL context. The
    // environment (SDL_RENDER_DRIVER, SDL_FRAMEBUFFER_ACCELERATION) still
    // overrides these defaults.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // Drawing commands wait for the program's own frames: without batching,
    // SDL runs them at every resize of the window, and so makes the software
    // renderer's window surface at any size (see MaxDrawableSidePx).
    SDL_SetHintWithPriority(SDL_HINT_RENDER_BATCHING, "1", SDL_HINT_DEFAULT);
    // Xlib reads its whole table of compose sequences when the display opens,
    // about a third of the start-up time. The lesson is typed with digits, a
    // point, a minus, Enter and F1, which need none; an input method server
    // is not affected, and a user's own setting is kept.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    // Stop signals are the watcher's (x11/stop_signals.h), not SDL's handlers'.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    let_messages_to_closed_windows_pass();
}

bool SdlBackend::Window::start_video(std::string& error) {
    auto const started = [] {
        QuietStandardError const quiet;
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }();
    if (!started) {
        error = SDL_GetError() + display_variables();
        return false;
    }
    m_video_started = true;
    StopSignals::set_sdl_events(true);
    // Without a display SDL falls back to drivers that draw into memory; a
    // window nobody can see is no window, unless it was asked for.
    std::string_view const driver = SDL_GetCurrentVideoDriver();
    m_wakes_for_events =
        driver == "x11" || driver == "wayland" || driver == "windows" || driver == "cocoa";
    if ((driver == "offscreen" || driver == "dummy") && !video_driver_requested(driver)) {
        error = "no display found" + display_variables();
        return false;
    }
    // The drivers that draw into memory have no screen to keep the window on.
    m_on_screen = driver != "offscreen" && driver != "dummy";
    return true;
}

int SdlBackend::Window::choose_scale() const {
    SDL_Rect usable{};
    std::optional<desktop::ScreenArea> area;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        area = desktop::ScreenArea{usable.w, usable.h};
    }
    return desktop::choose_scale(m_settings.scale, area, m_on_screen, m_settings.notices);
}

bool SdlBackend::Window::make_window(int scale, std::string& error) {
    // The window stays hidden until it has been painted black.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (m_settings.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    m_window =
        SDL_CreateWindow(m_settings.caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         ScreenWidthPx * scale, ScreenHeightPx * scale, flags);
    if (m_window == nullptr) {
        error = SDL_GetError();
        return false;
    }
    m_fullscreen = m_settings.fullscreen;
    SDL_SetWindowMinimumSize(m_window, MinimumWindowWidth, MinimumWindowHeight);
    limit_window_size();

    auto icon = desktop::draw_program_icon(WindowIconSizePx);
    if (auto* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), icon.size_px, icon.size_px, 32,
                                               icon.size_px * 4, SDL_PIXELFORMAT_ARGB8888)) {
        SDL_SetWindowIcon(m_window, surface);
        SDL_FreeSurface(surface);
    }
    return true;
}

bool SdlBackend::Window::show_black_window(std::string& error) {
    m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    if (m_renderer == nullptr) {
        error = SDL_GetError();
        return false;
    }
    // The frame starts black; the texture holds it from the start.
    m_picture.take(RgbFrame{});
    redraw();
    if (m_fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    show_window(m_window);
    redraw();
    return true;
}

void SdlBackend::Window::choose_events() {
    for (auto const type : IgnoredEvents) {
        SDL_EventState(type, SDL_IGNORE);
    }
    // The window system's own events, for a window destroyed by another
    // client, which SDL does not report.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_StartTextInput();
}

bool SdlBackend::Window::open_audio_device() {
    // The libraries behind the audio drivers complain on standard error where
    // they find no device.
    QuietStandardError const quiet;
    SDL_AudioSpec wanted{};
    wanted.freq = AudioRateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = AudioBufferSamples;
    SDL_AudioSpec obtained{};
    m_audio = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (m_audio == 0) {
        return false;
    }
    auto const bytes_per_second =
        static_cast<std::uint32_t>(obtained.freq) * std::uint32_t{sizeof(std::int16_t)};
    if (m_beep_samples.empty() || bytes_per_second != m_beep_bytes_per_second) {
        m_beep_samples = desktop::beep_samples(obtained.freq);
        m_beep_bytes_per_second = bytes_per_second;
    }
    m_audio_idle_from_us.reset();
    // The device plays silence while the queue is empty; a beep only queues.
    SDL_PauseAudioDevice(m_audio, 0);
    return true;
}

void SdlBackend::Window::open_audio() {
    {
        QuietStandardError const quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return;
        }
    }
    if (!open_audio_device()) {
        // Not shut down yet: that waits for SDL's device watcher (see
        // shut_down_unused_audio), and the first picture would wait with it.
        m_audio_unused = true;
        return;
    }
    m_audio_found = true;
}

void SdlBackend::Window::limit_window_size() {
    if (!m_on_screen) {
        return;
    }
    // Larger than the largest screen, a window shows nothing more.
    int width = 0;
    int height = 0;
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(display, &bounds) == 0) {
            width = std::max(width, bounds.w);
            height = std::max(height, bounds.h);
        }
    }
    m_largest_screen_width = width;
    m_largest_screen_height = height;
    if (width > 0 && height > 0) {
        SDL_SetWindowMaximumSize(m_window, width, height);
    }
}

bool SdlBackend::Window::drawable_too_large(int width_px, int height_px) const {
    if (width_px > MaxDrawableSidePx || height_px > MaxDrawableSidePx) {
        return true;
    }
    auto const pixels = static_cast<long long>(width_px) * height_px;
    if (!m_on_screen) {
        return pixels > MaxOffscreenDrawablePixels;
    }
    if (pixels <= FreeDrawablePixels) {
        return false;
    }
    // Against the largest screen in points, as SDL gives both sizes; on a
    // HiDPI display both would be as many times larger in pixels.
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    return static_cast<long long>(width) * height >
           static_cast<long long>(m_largest_screen_width) * m_largest_screen_height;
}

bool SdlBackend::Window::upload_frame(PictureRect const& size) {
    if (m_texture == nullptr || m_texture_width_px != size.width_px ||
        m_texture_height_px != size.height_px) {
        if (m_texture != nullptr) {
            SDL_DestroyTexture(m_texture);
        }
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888,
                                      SDL_TEXTUREACCESS_STREAMING, size.width_px, size.height_px);
        if (m_texture == nullptr) {
            m_texture_width_px = 0;
            m_texture_height_px = 0;
            return false;
        }
        m_texture_width_px = size.width_px;
        m_texture_height_px = size.height_px;
        m_picture.set_size(size.width_px, size.height_px);
    }
    auto const changed = m_picture.take_waiting();
    if (changed.empty()) {
        return true;
    }
    // Only what changed is scaled and written; a locked part of a texture
    // has unknown contents, and the scaler writes every pixel of it.
    SDL_Rect const rect{changed.x_px, changed.y_px, changed.width_px, changed.height_px};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(m_texture, &rect, &pixels, &pitch) != 0) {
        // Everything again next time.
        m_picture.redo_all();
        return false;
    }
    m_picture.write(changed, static_cast<std::uint32_t*>(pixels),
                    static_cast<std::size_t>(pitch) / sizeof(std::uint32_t));
    SDL_UnlockTexture(m_texture);
    return true;
}

void SdlBackend::Window::present(RgbFrame const& frame) {
    // The scaler keeps the frame: the window scales it again when it is
    // resized, and uploads it again when the renderer loses its textures.
    // What changed waits to be uploaded, even while the window is too large
    // to be drawn.
    m_picture.take(frame);
    ++m_frames_presented;
    redraw();
}

void SdlBackend::Window::redraw() {
    int width_px = 0;
    int height_px = 0;
    // The drawable's size in real pixels, which on a HiDPI display is larger
    // than the window's size in points. Asking for it draws nothing.
    if (SDL_GetRendererOutputSize(m_renderer, &width_px, &height_px) != 0 ||
        drawable_too_large(width_px, height_px)) {
        return;
    }
    auto const fit = fit_picture(width_px, height_px, m_fit);
    auto const size = scaled_size(fit);
    auto const has_picture = !fit.empty() && upload_frame(size);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(m_renderer);
    if (has_picture) {
        // The texture is the picture at the size shown, copied pixel for
        // pixel, unless it was capped; the rest of the way is then smooth.
        auto const exact = size.width_px == fit.width_px && size.height_px == fit.height_px;
        SDL_SetTextureScaleMode(m_texture, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_Rect const target{fit.x_px, fit.y_px, fit.width_px, fit.height_px};
        SDL_RenderCopy(m_renderer, m_texture, nullptr, &target);
    }
    draw_margin_notice(width_px, height_px, fit);
    SDL_RenderPresent(m_renderer);
}

void SdlBackend::Window::toggle_fullscreen() {
    auto const wanted = !m_fullscreen;
    if (SDL_SetWindowFullscreen(m_window, wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
        m_fullscreen = wanted;
        // The mouse has no use in the lesson; on a projector its pointer
        // only gets in the way.
        SDL_ShowCursor(wanted ? SDL_DISABLE : SDL_ENABLE);
    }
    redraw();
}

void SdlBackend::Window::toggle_fit() {
    m_fit = m_fit == FitMode::Sharp ? FitMode::Whole : FitMode::Sharp;
    redraw();
}

void SdlBackend::Window::handle_key_down(SDL_KeyboardEvent const& event, Host& host,
                                         WindowKeysPressed& window_keys) {
    auto const action = key_action(event.keysym.sym, event.keysym.mod, event.repeat != 0);
    window_keys.add(action);
    if (action.key) {
        host.press(*action.key);
    }
}

void SdlBackend::Window::handle_window_event(SDL_WindowEvent const& event, Host& host) {
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: host.request_close(); break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED: redraw(); break;
    default: break;
    }
}

bool SdlBackend::Window::stopping(Host& host) {
    if (stop_signal() == 0) {
        return false;
    }
    host.request_stop(StopReason::Signal);
    return true;
}

void SdlBackend::Window::pump_events(Host& host) {
    restore_caption();
    rest_audio();
    // A stop signal is looked for before every event, so that no number of
    // events, however long each takes, holds the stop back: the run ends at
    // the statement boundary that follows this pump.
    WindowKeysPressed window_keys;
    SDL_Event event;
    while (!stopping(host) && SDL_PollEvent(&event) != 0) {
        handle_event(event, host, window_keys);
    }
    answer_window_keys(window_keys, host);
    // A window destroyed by another client ends the run as a close does.
    if (watched_window_destroyed()) {
        host.request_close();
    }
}

void SdlBackend::Window::handle_event(SDL_Event const& event, Host& host,
                                      WindowKeysPressed& window_keys) {
    switch (event.type) {
    case SDL_QUIT:
        if (stop_signal() == 0) {
            host.request_close();
        }
        break;
    case SDL_SYSWMEVENT:
        if (destroys_watched_window(event.syswm.msg)) {
            note_watched_window_destroyed();
        }
        break;
    case SDL_WINDOWEVENT: handle_window_event(event.window, host); break;
    case SDL_KEYDOWN: handle_key_down(event.key, host, window_keys); break;
    case SDL_TEXTINPUT:
        // Printable text only: the control keys come from their key
        // presses, so Enter never arrives twice.
        for (auto const code_point : decode_utf8(event.text.text)) {
            if (is_typed_text(code_point)) {
                host.press(code_point);
            }
        }
        break;
    case SDL_RENDER_DEVICE_RESET:
        // The renderer lost its textures with the device.
        m_texture = nullptr;
        m_notice_texture = nullptr;
        m_texture_width_px = 0;
        m_texture_height_px = 0;
        redraw();
        break;
    case SDL_RENDER_TARGETS_RESET:
        // The texture may have lost its pixels: all of them again.
        m_picture.redo_all();
        redraw();
        break;
    case SDL_DISPLAYEVENT: limit_window_size(); break;
    default: break;
    }
}

void SdlBackend::Window::answer_window_keys(WindowKeysPressed const& window_keys, Host& host) {
    if (window_keys.toggle_fullscreen && !stopping(host)) {
        toggle_fullscreen();
    }
    if (window_keys.toggle_fit && !stopping(host)) {
        toggle_fit();
    }
    if (window_keys.save_picture && !stopping(host)) {
        save_picture(host);
    }
}

void SdlBackend::Window::beep() {
    if (m_audio == 0 && (!m_audio_found || !open_audio_device())) {
        return;
    }
    m_audio_idle_from_us.reset();
    if (m_beep_samples.empty()) {
        return;
    }
    if (SDL_GetQueuedAudioSize(m_audio) > MaxQueuedAudioSeconds * m_beep_bytes_per_second) {
        return;
    }
    SDL_QueueAudio(m_audio, m_beep_samples.data(), beep_bytes());
}

std::uint32_t SdlBackend::Window::queued_sound_bytes() const {
    return m_audio == 0 ? 0 : SDL_GetQueuedAudioSize(m_audio);
}

std::int64_t SdlBackend::Window::wall_now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SdlBackend::Window::sleep_until_us(std::int64_t wall_deadline_us) {
    // A clock that steps back ends the sleep; the frame clock follows it.
    for (auto last_us = wall_now_us();;) {
        auto const now_us = wall_now_us();
        if (now_us >= wall_deadline_us || now_us < last_us) {
            return;
        }
        last_us = now_us;
        // Rounded up: waking a little late costs nothing, since the next
        // deadline is reckoned from virtual time, while waking early would
        // spin through waits of zero.
        auto const wait_ms = std::min((wall_deadline_us - now_us + 999) / 1000, MaxWaitMs);
        if (SDL_WaitEventTimeout(nullptr, static_cast<int>(wait_ms)) == 1) {
            // An event is waiting; the pump that follows this sleep takes it.
            return;
        }
    }
}

void SdlBackend::Window::wait_for_event() {
    // The program waits for input with its picture shown: the moment to pay
    // for shutting down a sound system that found no device.
    shut_down_unused_audio();
    // A notice in the caption goes away on time, and the sound device is put
    // to rest, with nothing else happening: the wait ends at those moments,
    // as if an event had come.
    auto until_us = m_caption_notice.until_us();
    if (auto const rest_us = audio_rest_due_us()) {
        until_us = until_us ? std::min(*until_us, *rest_us) : *rest_us;
    }
    if (until_us) {
        auto const left_ms =
            std::clamp<std::int64_t>((*until_us - wall_now_us() + 999) / 1000, 0, MaxCaptionWaitMs);
        if (left_ms > 0) {
            SDL_WaitEventTimeout(nullptr, static_cast<int>(left_ms));
        }
        restore_caption();
        rest_audio();
        return;
    }
    // Leaves the event queued for the pump. Should SDL fail to wait, the
    // longest single wait for events keeps it from spinning.
    if (SDL_WaitEvent(nullptr) != 1) {
        SDL_Delay(static_cast<Uint32>(MaxWaitMs));
    }
}

std::function<void()> SdlBackend::Window::waker() {
    if (!m_wakes_for_events) {
        return {};
    }
    // SDL_PushEvent may be called from any thread.
    return [] {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        SDL_PushEvent(&event);
    };
}

void SdlBackend::Window::report_fatal(std::string_view message) {
    auto const text = desktop::log_fatal_report(m_settings.fatal_log, message);
    // A box over a full-screen window could end up hidden behind it.
    if (m_fullscreen) {
        SDL_SetWindowFullscreen(m_window, 0);
        SDL_ShowCursor(SDL_ENABLE);
        m_fullscreen = false;
    }
    // Where SDL's box cannot be trusted with the Japanese text, the
    // program's own box shows it (error_box.h).
    if (draws_own_error_box(SDL_GetCurrentVideoDriver())) {
        if (auto const box = ErrorBox::open(m_window, m_settings.caption, text)) {
            box->run([this] { redraw(); });
            return;
        }
    }
    // Where no box can be shown (a display without a window system, or the
    // test drivers), the log above has said it.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, m_settings.caption.c_str(), text.c_str(),
                             m_window);
}

// The sound device of the window, open only while it has something to play.
// SDL's audio thread feeds an open device silence at the device's period, so
// a device left open would wake the process some 47 times a second at a
// prompt where nothing else happens; a device with nothing to play for
// audio_rest_after_us is closed, and the next beep opens it again
// (open_audio_device).
//
// A sound system that found no device at the start is shut down only when the
// program first waits for input. SDL's ALSA driver watches for new devices
// on a thread of its own that looks for its end once every 100 ms, and the
// shutdown waits for that thread: done at once, it held the first picture
// for up to a tenth of a second in about half the starts.

void SdlBackend::Window::rest_audio() {
    if (m_audio == 0) {
        return;
    }
    if (SDL_GetQueuedAudioSize(m_audio) != 0) {
        m_audio_idle_from_us.reset();
        return;
    }
    auto const now_us = wall_now_us();
    if (!m_audio_idle_from_us) {
        // The device still plays what it took last; it rests from a while on.
        m_audio_idle_from_us = now_us;
    }
    if (now_us - *m_audio_idle_from_us >= m_settings.audio_rest_after_us) {
        SDL_CloseAudioDevice(m_audio);
        m_audio = 0;
        m_audio_idle_from_us.reset();
    }
}

std::optional<std::int64_t> SdlBackend::Window::audio_rest_due_us() {
    if (m_audio == 0) {
        return std::nullopt;
    }
    auto const from_us = m_audio_idle_from_us.value_or(wall_now_us());
    return from_us + std::max<std::int64_t>(m_settings.audio_rest_after_us, 0);
}

void SdlBackend::Window::shut_down_unused_audio() {
    if (m_audio_unused) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_audio_unused = false;
    }
}

// Print Screen and F12 in the window: the picture of the moment as a PNG in
// the pictures folder (desktop/picture_save.h), told in the window's caption
// for two seconds of the wall clock, and as long in the black margin around
// the picture where there is one (full screen hides the caption). The
// picture itself never changes.

void SdlBackend::Window::save_picture(Host& host) {
    auto const caption =
        m_caption_notice.begin(m_settings.caption, desktop::save_picture_now(host.picture()),
                               m_settings.notices, wall_now_us());
    if (m_window != nullptr) {
        SDL_SetWindowTitle(m_window, caption.c_str());
        redraw();
    }
}

void SdlBackend::Window::restore_caption() {
    if (m_caption_notice.ended(wall_now_us()) && m_window != nullptr) {
        SDL_SetWindowTitle(m_window, m_settings.caption.c_str());
        redraw();
    }
}

void SdlBackend::Window::draw_margin_notice(int width_px, int height_px, PictureRect const& fit) {
    auto const notice = place_margin_notice(m_caption_notice.words(), width_px, height_px, fit);
    if (!notice) {
        return;
    }
    // The texture is made again only when the notice moved or changed.
    auto const& where = notice->where;
    auto const same = m_notice_texture != nullptr && m_notice_words == m_caption_notice.words() &&
                      m_notice_where.x_px == where.x_px && m_notice_where.y_px == where.y_px &&
                      m_notice_where.width_px == where.width_px &&
                      m_notice_where.height_px == where.height_px;
    if (!same) {
        forget_margin_notice();
        m_notice_texture =
            SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC,
                              where.width_px, where.height_px);
        if (m_notice_texture == nullptr ||
            SDL_UpdateTexture(m_notice_texture, nullptr, notice->picture.pixels.data(),
                              notice->picture.width * static_cast<int>(sizeof(std::uint32_t))) !=
                0) {
            forget_margin_notice();
            return;
        }
        m_notice_words = m_caption_notice.words();
        m_notice_where = where;
    }
    SDL_Rect const target{where.x_px, where.y_px, where.width_px, where.height_px};
    SDL_RenderCopy(m_renderer, m_notice_texture, nullptr, &target);
}

void SdlBackend::Window::forget_margin_notice() {
    if (m_notice_texture != nullptr) {
        SDL_DestroyTexture(m_notice_texture);
        m_notice_texture = nullptr;
    }
    m_notice_words.clear();
}

std::unique_ptr<SdlBackend> SdlBackend::open(WindowSettings settings, std::string& error) {
    return desktop::WindowOpening::open_kept<SdlBackend, Window>(std::move(settings), error);
}

SdlBackend::SdlBackend(std::unique_ptr<Window> window)
    : ForwardingBackend(*window), m_window(std::move(window)) {}
SdlBackend::~SdlBackend() = default;

bool SdlBackend::fullscreen() const { return m_window->fullscreen(); }
FitMode SdlBackend::fit() const { return m_window->fit(); }
bool SdlBackend::has_audio() const { return m_window->has_audio(); }
bool SdlBackend::audio_open() const { return m_window->audio_open(); }
std::int64_t SdlBackend::frames_presented() const { return m_window->frames_presented(); }
std::uint32_t SdlBackend::queued_sound_bytes() const { return m_window->queued_sound_bytes(); }
std::uint32_t SdlBackend::beep_bytes() const { return m_window->beep_bytes(); }
SDL_Window* SdlBackend::sdl_window() const { return m_window->sdl_window(); }

}  // namespace runtime::sdl2
