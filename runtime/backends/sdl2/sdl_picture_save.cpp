// Print Screen and F12 in the window: the picture of the moment as a PNG in
// the pictures folder (desktop/picture_save.h), told in the window's caption
// for two seconds of the wall clock. The picture itself never changes.

#include <ostream>

#include "picture_save.h"
#include "sdl_backend.h"

namespace runtime::sdl2 {

void SdlBackend::save_picture(Host& host) {
    auto const notice =
        desktop::save_notice(m_settings.caption, desktop::save_picture_now(host.picture()));
    if (!notice.line.empty() && m_settings.notices != nullptr) {
        *m_settings.notices << notice.line << std::flush;
    }
    if (m_window != nullptr) {
        SDL_SetWindowTitle(m_window, notice.caption.c_str());
    }
    m_caption_until_us = wall_now_us() + desktop::SaveNoticeUs;
}

void SdlBackend::restore_caption() {
    if (m_caption_until_us && wall_now_us() >= *m_caption_until_us) {
        m_caption_until_us.reset();
        if (m_window != nullptr) {
            SDL_SetWindowTitle(m_window, m_settings.caption.c_str());
        }
    }
}

}  // namespace runtime::sdl2
