// Print Screen and F12 in the window: the picture of the moment as a PNG in
// the pictures folder (desktop/picture_save.h), told in the window's caption
// for two seconds of the wall clock. The picture itself never changes.

#include "picture_save.h"
#include "sdl_backend.h"

namespace runtime::sdl2 {

void SdlBackend::save_picture(Host& host) {
    auto const caption =
        m_caption_notice.begin(m_settings.caption, desktop::save_picture_now(host.picture()),
                               m_settings.notices, wall_now_us());
    if (m_window != nullptr) {
        SDL_SetWindowTitle(m_window, caption.c_str());
    }
}

void SdlBackend::restore_caption() {
    if (m_caption_notice.ended(wall_now_us()) && m_window != nullptr) {
        SDL_SetWindowTitle(m_window, m_settings.caption.c_str());
    }
}

}  // namespace runtime::sdl2
