#include "win32_backend.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "caption_notice.h"
#include "picture_fit.h"
#include "picture_save.h"
#include "runtime/geometry.h"
#include "runtime/margin_notice.h"
#include "scale_choice.h"
#include "system_message.h"
#include "wave_beep.h"
#include "wide_text.h"
#include "win32_keys.h"
#include "window_opening.h"
#include "window_picture.h"

// Windows 10 1803 and later; older ones refuse the flag.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace runtime::win32 {
namespace {

constexpr wchar_t const* ClassName = L"locus.window";
// The program's icon in the resource script.
constexpr int IconResource = 1;
constexpr int MinimumClientWidth = 160;
constexpr int MinimumClientHeight = 108;
// The longest single wait, so that a clock that jumps cannot hold the
// program for long.
constexpr std::int64_t MaxWaitUs = 100000;

// The outer size of a window whose client area has the given size.
SIZE window_size_for(int client_width, int client_height, DWORD style) {
    RECT rect{0, 0, client_width, client_height};
    AdjustWindowRectEx(&rect, style, FALSE, 0);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// The work area of the primary display, in device pixels (the program is
// aware of each display's DPI); 1024x768 where Windows gives none.
RECT primary_work_area() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        return monitor.rcWork;
    }
    return RECT{0, 0, 1024, 768};
}

BITMAPINFO top_down_bitmap(int width_px, int height_px) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width_px;
    info.bmiHeader.biHeight = -height_px;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

}  // namespace

// What the backend keeps, and its steps; Win32Backend hands each call on.
class Win32Backend::Window final : public Backend {
public:
    ~Window() override;
    Window(Window const&) = delete;
    Window& operator=(Window const&) = delete;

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
    // Posts WM_APP to the window, which ends the wait for messages; the
    // window procedure leaves it to the default.
    std::function<void()> waker() override;
    // MB_SYSTEMMODAL | MB_ICONERROR, captioned with the window's caption.
    void report_fatal(std::string_view message) override;

    bool fullscreen() const { return m_fullscreen; }
    FitMode fit() const { return m_settings.fit; }
    bool has_audio() const;

    // The procedure registered with the class, which hands each message of
    // a window to its backend's handle_message.
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

private:
    friend desktop::WindowOpening;

    explicit Window(WindowSettings settings);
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
    std::optional<LRESULT> handle_input(UINT message, WPARAM wparam, LPARAM lparam);
    std::optional<LRESULT> handle_window_message(HWND window, UINT message, LPARAM lparam);
    // WM_KEYDOWN and WM_SYSKEYDOWN: whether the key was taken.
    bool key_down(unsigned virtual_key, LPARAM lparam);
    void paint(HDC device_context);
    void redraw();
    void toggle_fullscreen();
    void leave_fullscreen();
    void enter_fullscreen();
    void typed(std::uint16_t unit);
    // Print Screen and F12: the picture of the moment into the Pictures
    // folder, told in the caption for a while.
    void save_picture(Host& host);
    void restore_caption();

    // Each window key pressed since the last pump, once (window_keys.h).
    void answer_window_keys(WindowKeysPressed const& window_keys, Host& host);

    struct Event {
        enum class Kind { Key, Close } kind;
        Key key = 0;
    };

    WindowSettings m_settings;
    HINSTANCE m_instance = nullptr;
    HWND m_window = nullptr;
    HANDLE m_timer = nullptr;
    std::int64_t m_counts_per_second = 1;
    std::unique_ptr<WaveBeep> m_beep;
    bool m_fullscreen = false;
    // Where the window was before full screen: its style and placement.
    LONG_PTR m_windowed_style = 0;
    std::optional<WINDOWPLACEMENT> m_windowed_placement;
    bool m_has_frame = false;
    // The picture at the size it is shown, kept with the last frame; what a
    // new frame changed is scaled into m_scaled as it is painted.
    desktop::WindowPicture m_picture;
    std::vector<std::uint32_t> m_scaled;
    std::vector<Event> m_events;
    // The window keys pressed since the last pump, answered by it.
    WindowKeysPressed m_window_keys;
    // A close is among the events: the pump takes no further messages.
    bool m_close_noted = false;
    // The caption's notice of a saved picture.
    desktop::CaptionNotice m_caption_notice;
    Utf16Joiner m_joiner;
};

LRESULT CALLBACK Win32Backend::Window::procedure(HWND window, UINT message, WPARAM wparam,
                                                 LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto const* create = reinterpret_cast<CREATESTRUCTW const*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* const backend = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (backend == nullptr) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    return backend->handle_message(window, message, wparam, lparam);
}

namespace {

// The window that Ctrl+C or Ctrl+Break in the console the program was
// started from closes: the run then ends as a close ends it, its last lines
// written, instead of Windows ending the process at once. The handler runs
// on a thread of its own; PostMessageW may be called from any thread.
std::atomic<HWND> console_stop_window{nullptr};

BOOL WINAPI console_stop(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    auto* const window = console_stop_window.load();
    return window != nullptr && PostMessageW(window, WM_CLOSE, 0, 0) ? TRUE : FALSE;
}

}  // namespace

Win32Backend::Window::Window(WindowSettings settings) : m_settings(std::move(settings)) {}

Win32Backend::Window::~Window() {
    m_beep.reset();
    if (m_window != nullptr) {
        auto* expected = m_window;
        if (console_stop_window.compare_exchange_strong(expected, nullptr)) {
            SetConsoleCtrlHandler(console_stop, FALSE);
        }
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    if (m_timer != nullptr) {
        CloseHandle(m_timer);
    }
}

bool Win32Backend::Window::has_audio() const { return m_beep && m_beep->has_device(); }

void Win32Backend::Window::open_audio() { m_beep = std::make_unique<WaveBeep>(); }

bool Win32Backend::Window::create_window(std::string& error) {
    start_clock();
    if (!register_class(error) || !make_window(choose_scale(), error)) {
        return false;
    }
    show_window();
    return true;
}

void Win32Backend::Window::start_clock() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    m_counts_per_second = std::max<std::int64_t>(frequency.QuadPart, 1);
    // A high-resolution timer where Windows has one (10 1803 and later),
    // an ordinary one elsewhere.
    m_timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                     TIMER_ALL_ACCESS);
    if (m_timer == nullptr) {
        m_timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    }
}

bool Win32Backend::Window::register_class(std::string& error) {
    auto* const instance = GetModuleHandleW(nullptr);
    m_instance = instance;
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.hIcon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IconResource), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    window_class.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IconResource),
                                                         IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                         GetSystemMetrics(SM_CYSMICON), 0));
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window_class.lpszClassName = ClassName;
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        error = "cannot register the window class: " + system_message(GetLastError());
        return false;
    }
    return true;
}

int Win32Backend::Window::choose_scale() const {
    auto const work = primary_work_area();
    desktop::ScreenArea const area{static_cast<int>(work.right - work.left),
                                   static_cast<int>(work.bottom - work.top)};
    return desktop::choose_scale(m_settings.scale, area, true, m_settings.notices);
}

bool Win32Backend::Window::make_window(int scale, std::string& error) {
    auto const work = primary_work_area();
    DWORD const style = WS_OVERLAPPEDWINDOW;
    auto const client_width = ScreenWidthPx * scale;
    auto const client_height = ScreenHeightPx * scale;
    auto const size = window_size_for(client_width, client_height, style);
    auto const x = work.left + std::max(0L, (work.right - work.left - size.cx) / 2);
    auto const y = work.top + std::max(0L, (work.bottom - work.top - size.cy) / 2);
    auto const caption = io::to_wide(m_settings.caption);
    auto* const window = CreateWindowExW(0, ClassName, caption.c_str(), style, x, y, size.cx,
                                         size.cy, nullptr, nullptr, m_instance, this);
    if (window == nullptr) {
        error = "cannot create the window: " + system_message(GetLastError());
        return false;
    }
    m_window = window;
    HWND none = nullptr;
    if (console_stop_window.compare_exchange_strong(none, window)) {
        SetConsoleCtrlHandler(console_stop, TRUE);
    }
    // The frame's size may differ from what AdjustWindowRectEx said (a
    // caption that wraps, another DPI): the client area is what counts.
    RECT client{};
    GetClientRect(window, &client);
    if (client.right != client_width || client.bottom != client_height) {
        SetWindowPos(window, nullptr, 0, 0, size.cx + client_width - client.right,
                     size.cy + client_height - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return true;
}

void Win32Backend::Window::show_window() {
    auto* const window = m_window;
    if (m_settings.fullscreen) {
        enter_fullscreen();
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetForegroundWindow(window);
}

LRESULT Win32Backend::Window::handle_message(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
    // Messages come while CreateWindowExW runs, before it has returned the
    // handle.
    if (m_window == nullptr) {
        m_window = window;
    }
    if (auto const result = handle_input(message, wparam, lparam)) {
        return *result;
    }
    if (auto const result = handle_window_message(window, message, lparam)) {
        return *result;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

std::optional<LRESULT> Win32Backend::Window::handle_input(UINT message, WPARAM wparam,
                                                          LPARAM lparam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (key_down(static_cast<unsigned>(wparam), lparam) || message == WM_KEYDOWN) {
            return 0;
        }
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (auto const action = key_released(static_cast<unsigned>(wparam)); action.save_picture) {
            m_window_keys.add(action);
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        // Alt or F10 alone would put the window into menu mode (it has no
        // menu), where the next key, a digit perhaps, is lost; Alt+Space and
        // the rest of the system menu stay.
        if ((wparam & 0xfff0) == SC_KEYMENU && lparam == 0) {
            return 0;
        }
        break;
    case WM_SYSCHAR:
        // Alt+Enter, taken as its key press; anything else (Alt+Space, Alt+F4)
        // is the desktop's.
        if (wparam == '\r') {
            return 0;
        }
        break;
    case WM_CHAR:
    case WM_IME_CHAR:
        // WM_IME_CHAR is taken here, not passed on, so that DefWindowProc
        // does not send the same character again as WM_CHAR.
        typed(static_cast<std::uint16_t>(wparam));
        return 0;
    default: break;
    }
    return std::nullopt;
}

bool Win32Backend::Window::key_down(unsigned virtual_key, LPARAM lparam) {
    auto const alt = (static_cast<unsigned long>(lparam) & (1UL << 29)) != 0;
    auto const repeat = (static_cast<unsigned long>(lparam) & (1UL << 30)) != 0;
    auto const action = key_action(virtual_key, alt, repeat);
    m_window_keys.add(action);
    if (action.key) {
        m_events.push_back({Event::Kind::Key, *action.key});
    }
    return action.own;
}

std::optional<LRESULT> Win32Backend::Window::handle_window_message(HWND window, UINT message,
                                                                   LPARAM lparam) {
    switch (message) {
    case WM_CLOSE:
        // The run ends at the next statement; the window goes with the backend.
        m_events.push_back({Event::Kind::Close});
        m_close_noted = true;
        return 0;
    case WM_ERASEBKGND:
        // With a picture, paint() covers every pixel; before one, the class's
        // black brush does.
        if (m_has_frame) {
            return 1;
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        auto* const device_context = BeginPaint(window, &ps);
        paint(device_context);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_SIZE: InvalidateRect(window, nullptr, FALSE); return 0;
    case WM_SETCURSOR:
        // On a projector the pointer only gets in the way.
        if (m_fullscreen && LOWORD(lparam) == HTCLIENT) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_GETMINMAXINFO: {
        auto* const info = reinterpret_cast<MINMAXINFO*>(lparam);
        auto const minimum =
            window_size_for(MinimumClientWidth, MinimumClientHeight, WS_OVERLAPPEDWINDOW);
        info->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
        return 0;
    }
    case WM_DPICHANGED: {
        // Moved to a display of another density: the window takes the size
        // Windows suggests, and the picture the factor that fits it.
        auto const* suggested = reinterpret_cast<RECT const*>(lparam);
        if (!m_fullscreen) {
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    }
    default: break;
    }
    return std::nullopt;
}

void Win32Backend::Window::typed(std::uint16_t unit) {
    auto const code_point = m_joiner.take(unit);
    if (code_point && is_typed_text(*code_point)) {
        m_events.push_back({Event::Kind::Key, *code_point});
    }
}

std::function<void()> Win32Backend::Window::waker() {
    // PostMessageW may be called from any thread.
    auto* const window = m_window;
    return [window] { PostMessageW(window, WM_APP, 0, 0); };
}

void Win32Backend::Window::pump_events(Host& host) {
    restore_caption();
    // The window procedure only notes what it sees, so every message is
    // quickly taken; a close ends the taking, as the run ends with it.
    MSG message{};
    while (!m_close_noted && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Handed over only now, on the program's thread, outside the window
    // procedure: what it noted during a modal loop is not lost either.
    auto events = std::move(m_events);
    m_events.clear();
    auto const window_keys = std::exchange(m_window_keys, WindowKeysPressed{});
    auto const closing = std::exchange(m_close_noted, false);
    for (auto const& event : events) {
        switch (event.kind) {
        case Event::Kind::Close: host.request_close(); break;
        case Event::Kind::Key: host.press(event.key); break;
        }
    }
    if (!closing) {
        answer_window_keys(window_keys, host);
    }
}

void Win32Backend::Window::answer_window_keys(WindowKeysPressed const& window_keys, Host& host) {
    if (window_keys.toggle_fullscreen) {
        toggle_fullscreen();
    }
    if (window_keys.toggle_fit) {
        m_settings.fit = m_settings.fit == FitMode::Sharp ? FitMode::Whole : FitMode::Sharp;
        InvalidateRect(m_window, nullptr, FALSE);
    }
    if (window_keys.save_picture) {
        save_picture(host);
    }
}

void Win32Backend::Window::save_picture(Host& host) {
    auto const caption =
        m_caption_notice.begin(m_settings.caption, desktop::save_picture_now(host.picture()),
                               m_settings.notices, wall_now_us());
    SetWindowTextW(m_window, io::to_wide(caption).c_str());
    // Full screen hides the caption: the notice shows in the margin too.
    redraw();
}

void Win32Backend::Window::restore_caption() {
    if (m_caption_notice.ended(wall_now_us())) {
        SetWindowTextW(m_window, io::to_wide(m_settings.caption).c_str());
        redraw();
    }
}

void Win32Backend::Window::present(RgbFrame const& frame) {
    // The picture keeps the frame, for a window resized or painted again.
    m_picture.take(frame);
    m_has_frame = true;
    redraw();
}

void Win32Backend::Window::redraw() {
    auto* const window = m_window;
    if (auto* const device_context = GetDC(window)) {
        paint(device_context);
        ReleaseDC(window, device_context);
    }
    ValidateRect(window, nullptr);
}

void Win32Backend::Window::paint(HDC device_context) {
    RECT client{};
    GetClientRect(m_window, &client);
    auto* const black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    auto const fit = fit_picture(client.right, client.bottom, m_settings.fit);
    if (!m_has_frame || fit.empty()) {
        FillRect(device_context, &client, black);
        return;
    }
    // The bars around the picture; the picture itself is drawn over once.
    RECT const bars[] = {
        {0, 0, client.right, fit.y_px},
        {0, fit.y_px + fit.height_px, client.right, client.bottom},
        {0, fit.y_px, fit.x_px, fit.y_px + fit.height_px},
        {fit.x_px + fit.width_px, fit.y_px, client.right, fit.y_px + fit.height_px},
    };
    for (auto const& bar : bars) {
        if (bar.right > bar.left && bar.bottom > bar.top) {
            FillRect(device_context, &bar, black);
        }
    }
    // The notice of a save, in a bar, never over the picture.
    if (auto const notice =
            place_margin_notice(m_caption_notice.words(), client.right, client.bottom, fit)) {
        auto const notice_info = top_down_bitmap(notice->picture.width, notice->picture.height);
        SetDIBitsToDevice(device_context, notice->where.x_px, notice->where.y_px,
                          static_cast<DWORD>(notice->picture.width),
                          static_cast<DWORD>(notice->picture.height), 0, 0, 0,
                          static_cast<UINT>(notice->picture.height), notice->picture.pixels.data(),
                          &notice_info, DIB_RGB_COLORS);
    }
    // The core's scaler makes the picture at the size it is shown (up to
    // its limit), redoing only what a new frame changed.
    auto const scaled = scaled_size(fit);
    if (scaled.width_px != m_picture.width_px() || scaled.height_px != m_picture.height_px()) {
        m_picture.set_size(scaled.width_px, scaled.height_px);
        m_scaled.assign(static_cast<std::size_t>(m_picture.width_px()) *
                            static_cast<std::size_t>(m_picture.height_px()),
                        0);
    }
    auto const width = static_cast<std::size_t>(m_picture.width_px());
    if (auto const changed = m_picture.take_waiting(); !changed.empty()) {
        m_picture.write(changed,
                        m_scaled.data() + static_cast<std::size_t>(changed.y_px) * width +
                            static_cast<std::size_t>(changed.x_px),
                        width);
    }
    auto const info = top_down_bitmap(m_picture.width_px(), m_picture.height_px());
    if (m_picture.width_px() == fit.width_px && m_picture.height_px() == fit.height_px) {
        // 1:1: the window shows exactly the scaler's pixels.
        SetDIBitsToDevice(
            device_context, fit.x_px, fit.y_px, static_cast<DWORD>(m_picture.width_px()),
            static_cast<DWORD>(m_picture.height_px()), 0, 0, 0,
            static_cast<UINT>(m_picture.height_px()), m_scaled.data(), &info, DIB_RGB_COLORS);
        return;
    }
    // Beyond the scaler's limit (a screen larger than 3840 pixels across),
    // Windows stretches the rest of the way.
    SetStretchBltMode(device_context, HALFTONE);
    SetBrushOrgEx(device_context, 0, 0, nullptr);
    StretchDIBits(device_context, fit.x_px, fit.y_px, fit.width_px, fit.height_px, 0, 0,
                  m_picture.width_px(), m_picture.height_px(), m_scaled.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
}

void Win32Backend::Window::enter_fullscreen() {
    auto* const window = m_window;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(window, &placement) ||
        !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        return;
    }
    // A window made full screen before it was first shown comes back shown.
    if (placement.showCmd == SW_HIDE || placement.showCmd == SW_SHOWMINIMIZED ||
        placement.showCmd == SW_MINIMIZE) {
        placement.showCmd = SW_SHOWNORMAL;
    }
    m_windowed_placement = placement;
    m_windowed_style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE, m_windowed_style & ~LONG_PTR{WS_OVERLAPPEDWINDOW});
    auto const& area = monitor.rcMonitor;
    SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    m_fullscreen = true;
}

void Win32Backend::Window::leave_fullscreen() {
    auto* const window = m_window;
    SetWindowLongPtrW(window, GWL_STYLE, m_windowed_style);
    if (m_windowed_placement) {
        SetWindowPlacement(window, &*m_windowed_placement);
    }
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
    m_fullscreen = false;
}

void Win32Backend::Window::toggle_fullscreen() {
    if (m_fullscreen) {
        leave_fullscreen();
    } else {
        enter_fullscreen();
    }
    InvalidateRect(m_window, nullptr, FALSE);
}

void Win32Backend::Window::beep() {
    if (m_beep) {
        m_beep->play();
    }
}

std::int64_t Win32Backend::Window::wall_now_us() {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    auto const seconds = counter.QuadPart / m_counts_per_second;
    auto const rest = counter.QuadPart % m_counts_per_second;
    return seconds * 1000000 + rest * 1000000 / m_counts_per_second;
}

void Win32Backend::Window::sleep_until_us(std::int64_t wall_deadline_us) {
    for (;;) {
        auto const now_us = wall_now_us();
        if (now_us >= wall_deadline_us) {
            return;
        }
        auto const wait_us = std::min(wall_deadline_us - now_us, MaxWaitUs);
        DWORD result = WAIT_FAILED;
        if (m_timer != nullptr) {
            // Relative, in units of 100 ns.
            LARGE_INTEGER due{};
            due.QuadPart = -wait_us * 10;
            if (SetWaitableTimer(m_timer, &due, 0, nullptr, nullptr, FALSE)) {
                result = MsgWaitForMultipleObjectsEx(1, &m_timer, INFINITE, QS_ALLINPUT,
                                                     MWMO_INPUTAVAILABLE);
            }
        }
        if (result == WAIT_FAILED) {
            // Without a timer, the wait's own timeout, rounded up to whole
            // milliseconds: waking late costs nothing, early would spin.
            result =
                MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>((wait_us + 999) / 1000),
                                            QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
        if (result == WAIT_OBJECT_0 + (m_timer != nullptr ? 1 : 0) || result == WAIT_FAILED) {
            // Input is waiting; the pump that follows this sleep takes it.
            return;
        }
    }
}

void Win32Backend::Window::wait_for_event() {
    // A notice in the caption goes away on time with nothing else happening:
    // the wait ends then, as if a message had come.
    DWORD timeout = INFINITE;
    if (auto const until_us = m_caption_notice.until_us()) {
        auto const left_us = std::max<std::int64_t>(*until_us - wall_now_us(), 0);
        timeout = static_cast<DWORD>(std::min<std::int64_t>((left_us + 999) / 1000, 10'000));
    }
    if (MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
        WAIT_FAILED) {
        // Should the wait fail, the longest single sleep keeps it from spinning.
        Sleep(static_cast<DWORD>(MaxWaitUs / 1000));
    }
    restore_caption();
}

void Win32Backend::Window::report_fatal(std::string_view message) {
    auto const text = desktop::log_fatal_report(m_settings.fatal_log, message);
    // A box over a full-screen window could end up hidden behind it.
    if (m_fullscreen) {
        leave_fullscreen();
    }
    MessageBoxW(m_window, io::to_wide(text).c_str(), io::to_wide(m_settings.caption).c_str(),
                MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}

std::unique_ptr<Win32Backend> Win32Backend::open(WindowSettings settings, std::string& error) {
    return desktop::WindowOpening::open_kept<Win32Backend, Window>(std::move(settings), error);
}

Win32Backend::Win32Backend(std::unique_ptr<Window> window)
    : ForwardingBackend(*window), m_window(std::move(window)) {}
Win32Backend::~Win32Backend() = default;

bool Win32Backend::fullscreen() const { return m_window->fullscreen(); }
FitMode Win32Backend::fit() const { return m_window->fit(); }
bool Win32Backend::has_audio() const { return m_window->has_audio(); }

}  // namespace runtime::win32
