#pragma once

// For the window tests: what a window's renderer last drew, read back from
// outside the window. The tests' software renderer draws into the window's
// surface, which keeps the pixels after they are shown.

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "runtime/picture_scale.h"
#include "runtime/rgb_frame.h"
#include "sdl_backend.h"

namespace test {

// The window's drawable as its renderer last drew it: the whole of it, or
// the part given. Empty when the window has no renderer or the read fails.
inline runtime::RgbFrame read_back(SDL_Window* window, SDL_Rect const* part = nullptr) {
    runtime::RgbFrame frame;
    auto* const renderer = window == nullptr ? nullptr : SDL_GetRenderer(window);
    if (renderer == nullptr) {
        return {};
    }
    if (part != nullptr) {
        frame.width = part->w;
        frame.height = part->h;
    } else if (SDL_GetRendererOutputSize(renderer, &frame.width, &frame.height) != 0) {
        return {};
    }
    frame.pixels.assign(
        static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height), 0);
    if (SDL_RenderReadPixels(renderer, part, SDL_PIXELFORMAT_RGB888, frame.pixels.data(),
                             frame.width * static_cast<int>(sizeof(std::uint32_t))) != 0) {
        return {};
    }
    return frame;
}

// The picture as the window shows it: the part of the drawable that its fit
// gives the picture, at the size shown.
inline runtime::RgbFrame shown_picture(runtime::sdl2::SdlBackend const& window) {
    auto* const renderer = SDL_GetRenderer(window.sdl_window());
    int width_px = 0;
    int height_px = 0;
    if (renderer == nullptr || SDL_GetRendererOutputSize(renderer, &width_px, &height_px) != 0) {
        return {};
    }
    auto const fit = runtime::fit_picture(width_px, height_px, window.fit());
    SDL_Rect const part{fit.x_px, fit.y_px, fit.width_px, fit.height_px};
    return read_back(window.sdl_window(), &part);
}

// Draws over the whole drawable in black, as another window passing over it
// might leave it, so that only a redraw shows the picture again.
inline void black_out(SDL_Window* window) {
    auto* const renderer = SDL_GetRenderer(window);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
}

}  // namespace test
