// Print Screen and F12 in the window: the picture of the moment as a PNG in
// the pictures folder (picture_save.h), told in the window's caption for two
// seconds of the wall clock. The picture itself never changes.

#include <iostream>

#include "sdl2/picture_save.h"
#include "sdl2/sdl_backend.h"

namespace runtime::sdl2 {
namespace {

constexpr std::int64_t CaptionNoticeUs = 2'000'000;

}  // namespace

void SdlBackend::save_picture(Host& host) {
    auto const saved = save_picture_now(host.picture());
    auto notice = m_settings.caption + " ― ";
    if (saved.saved) {
        notice += "保存しました";
    } else {
        notice += "保存できませんでした";
        std::cerr << "locus: cannot save the picture in " << saved.path << ": " << saved.reason
                  << std::endl;
    }
    if (m_window != nullptr) {
        SDL_SetWindowTitle(m_window, notice.c_str());
    }
    m_caption_until_us = wall_now_us() + CaptionNoticeUs;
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
