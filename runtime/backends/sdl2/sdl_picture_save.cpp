// Print Screen and F12 in the window: the picture of the moment as a PNG in
// the pictures folder (desktop/picture_save.h), told in the window's caption
// for two seconds of the wall clock, and as long in the black margin around
// the picture where there is one (full screen hides the caption). The
// picture itself never changes.

#include "picture_save.h"
#include "runtime/margin_notice.h"
#include "sdl_backend.h"

namespace runtime::sdl2 {

void SdlBackend::save_picture(Host& host) {
    auto const caption =
        m_caption_notice.begin(m_settings.caption, desktop::save_picture_now(host.picture()),
                               m_settings.notices, wall_now_us());
    if (m_window != nullptr) {
        SDL_SetWindowTitle(m_window, caption.c_str());
        redraw();
    }
}

void SdlBackend::restore_caption() {
    if (m_caption_notice.ended(wall_now_us()) && m_window != nullptr) {
        SDL_SetWindowTitle(m_window, m_settings.caption.c_str());
        redraw();
    }
}

void SdlBackend::draw_margin_notice(int width_px, int height_px, PictureRect const& fit) {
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

void SdlBackend::forget_margin_notice() {
    if (m_notice_texture != nullptr) {
        SDL_DestroyTexture(m_notice_texture);
        m_notice_texture = nullptr;
    }
    m_notice_words.clear();
}

}  // namespace runtime::sdl2
