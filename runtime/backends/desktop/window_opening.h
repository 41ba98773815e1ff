#pragma once

// How a desktop window backend comes to be, and the start of its fatal
// report: the parts of the SDL2 and Win32 windows that know no window system.

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace runtime::desktop {

// Opens a window backend: makes it with its settings, creates its window
// (create_window(error), false with the reason in `error`), and opens its
// sound (open_audio()) unless the settings mute it. Null when no window
// could be created. A backend keeps its constructor and those steps private
// and befriends this, so that it only ever exists with its window.
struct WindowOpening {
    template <class Window, class Settings>
    static std::unique_ptr<Window> open(Settings settings, std::string& error) {
        auto const mute = settings.mute;
        std::unique_ptr<Window> window(new Window(std::move(settings)));
        if (!window->create_window(error)) {
            return nullptr;
        }
        if (!mute) {
            window->open_audio();
        }
        return window;
    }

    // Opens a window backend whose state is a Window of its own, opened as
    // above: the backend is made from it (Backend(std::unique_ptr<Window>)).
    // Null when no window could be created.
    template <class Backend, class Window, class Settings>
    static std::unique_ptr<Backend> open_kept(Settings settings, std::string& error) {
        auto window = open<Window>(std::move(settings), error);
        if (!window) {
            return nullptr;
        }
        return std::unique_ptr<Backend>(new Backend(std::move(window)));
    }
};

// The first step of a window's fatal report: the message, whole and flushed,
// to the fatal log (unless null), before any box is tried, since a box may
// never be shown or answered. Returns the message as a string for the box.
std::string log_fatal_report(std::ostream* fatal_log, std::string_view message);

}  // namespace runtime::desktop
