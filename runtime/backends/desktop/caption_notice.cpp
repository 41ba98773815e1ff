/*
 * Times a save notice by clock values the caller passes in: begin sets the end time, and ended
 * clears it once it is reached.
 */
#include "caption_notice.h"

namespace runtime::desktop {

std::string CaptionNotice::begin(std::string const& caption, SavedPicture const& saved,
                                 std::ostream* notices, std::int64_t now_us) {
    auto notice = save_notice(caption, saved);
    if (!notice.line.empty() && notices != nullptr) {
        *notices << notice.line << std::flush;
    }
    m_until_us = now_us + SaveNoticeUs;
    m_words = std::move(notice.words);
    return std::move(notice.caption);
}

bool CaptionNotice::ended(std::int64_t now_us) {
    if (!m_until_us || now_us < *m_until_us) {
        return false;
    }
    // With no end time set, later calls return false until begin runs again.
    m_until_us.reset();
    m_words.clear();
    return true;
}

}  // namespace runtime::desktop
