#pragma once

// The program's own error box: the fatal error report in a small window of
// its own, drawn with the lesson's glyphs (runtime/error_box_picture.h),
// modal over the lesson's window. It stands in for SDL's message box where
// that box cannot be trusted with Japanese text.

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/error_box_picture.h"

namespace runtime::sdl2 {

// Whether the report goes into the program's own box on this video driver
// instead of SDL's message box. On X11, SDL draws its box itself with the X
// server's core fonts, through the locale's font set: under a locale or a
// font path without Japanese fonts (C.UTF-8 on many lab machines) the text
// comes out as raw bytes or not at all, and whether the set covers the text
// cannot be told from outside SDL. On Wayland, SDL hands the box to zenity,
// if installed, whose fonts may lack Japanese too. So both always get the
// program's own box, which needs no font and shows the same pixels
// everywhere. Elsewhere (Windows, macOS) the system's box shows the text
// with the system's fonts and is kept; so are the test drivers, which have
// no box at all.
bool draws_own_error_box(char const* video_driver);

class ErrorBox {
public:
    // Opens the box centred over the parent (none for no parent), modal for
    // it, captioned with the caption, and shows it. Its whole factor is the
    // parent's picture's (at least 1), made smaller where the box would not
    // fit the display. Null when SDL cannot make the window.
    static std::unique_ptr<ErrorBox> open(SDL_Window* parent, std::string const& caption,
                                          std::string_view text);
    ~ErrorBox();
    ErrorBox(ErrorBox const&) = delete;
    ErrorBox& operator=(ErrorBox const&) = delete;

    // Takes one event; true when it answers the box. Enter, Space and Esc pressed in the box or in
    // its parent (a held key's repeats aside), a left click on OK (pressed and released there),
    // closing either window and SDL_QUIT answer the box. An exposed box is drawn again, and an
    // exposed parent through redraw_parent, when given.
    bool handle(SDL_Event const& event, std::function<void()> const& redraw_parent = nullptr);
    // Waits for events until the box is answered, or until SDL can wait no
    // more.
    void run(std::function<void()> const& redraw_parent = nullptr);

    Uint32 window_id() const { return SDL_GetWindowID(m_window); }
    int scale() const { return m_scale; }
    ErrorBoxPicture const& picture() const { return m_box; }

private:
    ErrorBox(SDL_Window* parent, ErrorBoxPicture box);
    bool create(std::string const& caption);
    // Puts the picture into the texture, made anew if there is none.
    bool upload();
    // Where the picture lies in the drawable, in real pixels.
    PixelRect target() const;
    void redraw();
    // Whether a point of the window, in the window's coordinates (points,
    // on a HiDPI display), lies on the OK button.
    bool over_ok_button(int window_x, int window_y) const;

    SDL_Window* m_parent = nullptr;
    ErrorBoxPicture m_box;
    int m_scale = 1;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    bool m_pressed_on_ok = false;
    // Whether the box took the mouse buttons' events into the queue; their
    // states from before are restored when it goes.
    bool m_took_mouse_buttons = false;
    Uint8 m_saved_button_down_state = SDL_ENABLE;
    Uint8 m_saved_button_up_state = SDL_ENABLE;
};

}  // namespace runtime::sdl2
