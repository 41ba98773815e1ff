#include "error_box.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <utility>

#if LOCUS_SDL2_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include "runtime/geometry.h"
#include "runtime/palette.h"

namespace runtime::sdl2 {
namespace {

// The whole factor at which the parent shows the lesson's picture, in the
// window system's points, the unit the box's own size is given in: on a
// HiDPI display both drawables have as many more pixels.
int parent_scale(SDL_Window* parent) {
    if (parent == nullptr) {
        return 1;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(parent, &width, &height);
    return std::max(1, std::min(width / ScreenWidthPx, height / ScreenHeightPx));
}

// The display's usable area around the parent, or the first display's.
SDL_Rect usable_area(SDL_Window* parent) {
    auto const display = parent != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(parent)) : 0;
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) {
        usable = {0, 0, 0, 0};
    }
    return usable;
}

#if LOCUS_SDL2_X11
// Tells an X11 window manager that the box is a dialog and modal for the
// window it is transient for (SDL sets WM_TRANSIENT_FOR alone). Set before
// the window is mapped, the properties are what the window manager reads
// when it maps it. Other drivers have nothing of the kind.
void mark_as_modal_dialog(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    auto* const display = info.info.x11.display;
    auto const xwindow = info.info.x11.window;
    Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display, xwindow, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
    Atom state = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
    XChangeProperty(display, xwindow, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&state), 1);
    XFlush(display);
}
#else
void mark_as_modal_dialog(SDL_Window*) {}
#endif

bool answers_box(SDL_Keycode keycode) {
    switch (keycode) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
    case SDLK_ESCAPE: return true;
    default: return false;
    }
}

}  // namespace

bool draws_own_error_box(char const* video_driver) {
    if (video_driver == nullptr) {
        return false;
    }
    return SDL_strcasecmp(video_driver, "x11") == 0 || SDL_strcasecmp(video_driver, "wayland") == 0;
}

ErrorBox::ErrorBox(SDL_Window* parent, ErrorBoxPicture box)
    : m_parent(parent), m_box(std::move(box)) {}

std::unique_ptr<ErrorBox> ErrorBox::open(SDL_Window* parent, std::string const& caption,
                                         std::string_view text) {
    std::unique_ptr<ErrorBox> box(new ErrorBox(parent, draw_error_box(text)));
    if (!box->create(caption)) {
        return nullptr;
    }
    return box;
}

bool ErrorBox::create(std::string const& caption) {
    auto const width_px = m_box.picture.width;
    auto const height_px = m_box.picture.height;
    auto const usable = usable_area(m_parent);
    m_scale = parent_scale(m_parent);
    while (m_scale > 1 && (width_px * m_scale > usable.w || height_px * m_scale > usable.h)) {
        --m_scale;
    }
    auto const width = width_px * m_scale;
    auto const height = height_px * m_scale;
    // Centred over the parent, and kept on its display.
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    if (m_parent != nullptr) {
        int parent_x = 0;
        int parent_y = 0;
        int parent_width = 0;
        int parent_height = 0;
        SDL_GetWindowPosition(m_parent, &parent_x, &parent_y);
        SDL_GetWindowSize(m_parent, &parent_width, &parent_height);
        x = parent_x + (parent_width - width) / 2;
        y = parent_y + (parent_height - height) / 2;
        if (usable.w > 0 && usable.h > 0) {
            x = std::clamp(x, usable.x, std::max(usable.x, usable.x + usable.w - width));
            y = std::clamp(y, usable.y, std::max(usable.y, usable.y + usable.h - height));
        }
    }
    m_window = SDL_CreateWindow(caption.c_str(), x, y, width, height,
                                SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (m_window == nullptr) {
        return false;
    }
    m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    if (m_renderer == nullptr) {
        return false;
    }
    if (!upload()) {
        return false;
    }
    if (m_parent != nullptr) {
        SDL_SetWindowModalFor(m_window, m_parent);
    }
    mark_as_modal_dialog(m_window);
    // The window for the lesson keeps mouse buttons out of its queue; the
    // box needs them while it is up.
    m_saved_button_down_state = SDL_EventState(SDL_MOUSEBUTTONDOWN, SDL_ENABLE);
    m_saved_button_up_state = SDL_EventState(SDL_MOUSEBUTTONUP, SDL_ENABLE);
    m_took_mouse_buttons = true;
    // A click that gives the box the focus also presses OK: SDL on X11
    // would drop a press within 10 ms of the focus arriving.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Keys and clicks made before the box could be seen are not answers
    // to it; those from the moment it is mapped on are.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    redraw();
    SDL_ShowWindow(m_window);
    SDL_RaiseWindow(m_window);
    redraw();
    return true;
}

ErrorBox::~ErrorBox() {
    if (m_took_mouse_buttons) {
        SDL_EventState(SDL_MOUSEBUTTONDOWN, m_saved_button_down_state);
        SDL_EventState(SDL_MOUSEBUTTONUP, m_saved_button_up_state);
    }
    if (m_texture != nullptr) {
        SDL_DestroyTexture(m_texture);
    }
    if (m_renderer != nullptr) {
        SDL_DestroyRenderer(m_renderer);
    }
    if (m_window != nullptr) {
        SDL_DestroyWindow(m_window);
    }
}

bool ErrorBox::upload() {
    if (m_texture == nullptr) {
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC,
                                      m_box.picture.width, m_box.picture.height);
        if (m_texture == nullptr) {
            return false;
        }
        SDL_SetTextureScaleMode(m_texture, SDL_ScaleModeNearest);
    }
    return SDL_UpdateTexture(m_texture, nullptr, m_box.picture.pixels.data(),
                             m_box.picture.width * static_cast<int>(sizeof(std::uint32_t))) == 0;
}

PixelRect ErrorBox::target() const {
    int width_px = 0;
    int height_px = 0;
    if (SDL_GetRendererOutputSize(m_renderer, &width_px, &height_px) != 0) {
        return {};
    }
    // On a HiDPI display the drawable has more pixels than the window has
    // points: the largest whole factor that fits keeps the pixels sharp.
    auto const factor =
        std::max(1, std::min(width_px / m_box.picture.width, height_px / m_box.picture.height));
    auto const shown_width = m_box.picture.width * factor;
    auto const shown_height = m_box.picture.height * factor;
    return {(width_px - shown_width) / 2, (height_px - shown_height) / 2, shown_width,
            shown_height};
}

void ErrorBox::redraw() {
    auto const background = rgb_of(error_box::Background);
    SDL_SetRenderDrawColor(m_renderer, static_cast<Uint8>(background >> 16),
                           static_cast<Uint8>(background >> 8), static_cast<Uint8>(background),
                           SDL_ALPHA_OPAQUE);
    SDL_RenderClear(m_renderer);
    auto const where = target();
    SDL_Rect const rect{where.x_px, where.y_px, where.width_px, where.height_px};
    SDL_RenderCopy(m_renderer, m_texture, nullptr, &rect);
    SDL_RenderPresent(m_renderer);
}

bool ErrorBox::over_ok_button(int window_x, int window_y) const {
    int window_width = 0;
    int window_height = 0;
    SDL_GetWindowSize(m_window, &window_width, &window_height);
    int width_px = 0;
    int height_px = 0;
    if (window_width <= 0 || window_height <= 0 ||
        SDL_GetRendererOutputSize(m_renderer, &width_px, &height_px) != 0) {
        return false;
    }
    auto const where = target();
    if (where.width_px <= 0 || where.height_px <= 0) {
        return false;
    }
    // Points to pixels, then pixels to the picture's pixels; floor division
    // keeps a point left of or above the picture outside it.
    auto const x_px = static_cast<long long>(window_x) * width_px / window_width - where.x_px;
    auto const y_px = static_cast<long long>(window_y) * height_px / window_height - where.y_px;
    if (x_px < 0 || y_px < 0 || x_px >= where.width_px || y_px >= where.height_px) {
        return false;
    }
    auto const factor = where.width_px / m_box.picture.width;
    return m_box.ok_button.contains(static_cast<int>(x_px / factor),
                                    static_cast<int>(y_px / factor));
}

bool ErrorBox::handle(SDL_Event const& event, std::function<void()> const& redraw_parent) {
    auto const box_id = window_id();
    auto const parent_id = m_parent != nullptr ? SDL_GetWindowID(m_parent) : 0;
    auto const ours = [&](Uint32 id) {
        return id == box_id || (parent_id != 0 && id == parent_id);
    };
    switch (event.type) {
    case SDL_QUIT: return true;
    case SDL_KEYDOWN:
        // Keys typed in the lesson's window are meant for the box that is
        // modal over it, the more so where no window manager moves the focus.
        if (ours(event.key.windowID) && event.key.repeat == 0 &&
            answers_box(event.key.keysym.sym)) {
            return true;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.windowID == box_id && event.button.button == SDL_BUTTON_LEFT) {
            m_pressed_on_ok = over_ok_button(event.button.x, event.button.y);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.windowID == box_id && event.button.button == SDL_BUTTON_LEFT) {
            auto const pressed = std::exchange(m_pressed_on_ok, false);
            if (pressed && over_ok_button(event.button.x, event.button.y)) {
                return true;
            }
        }
        break;
    case SDL_WINDOWEVENT:
        if (!ours(event.window.windowID)) {
            break;
        }
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: return true;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
            if (event.window.windowID == box_id) {
                redraw();
            } else if (redraw_parent) {
                redraw_parent();
            }
            break;
        default: break;
        }
        break;
    case SDL_RENDER_DEVICE_RESET:
        // The renderer lost its textures with the device.
        m_texture = nullptr;
        [[fallthrough]];
    case SDL_RENDER_TARGETS_RESET:
        if (upload()) {
            redraw();
        }
        break;
    default: break;
    }
    return false;
}

void ErrorBox::run(std::function<void()> const& redraw_parent) {
    SDL_Event event;
    while (SDL_WaitEvent(&event) != 0) {
        if (handle(event, redraw_parent)) {
            return;
        }
    }
}

}  // namespace runtime::sdl2
