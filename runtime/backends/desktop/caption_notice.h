#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "picture_save.h"

namespace runtime::desktop {

// The notice of a saved picture in the window's caption, on the wall clock:
// it shows from the save for SaveNoticeUs, and the window's own caption comes
// back at the first look after that. A save while one shows starts it again.
// A window with a black margin around the picture shows its words there too
// (runtime/margin_notice.h), for as long.
class CaptionNotice {
public:
    // Starts the notice of `saved` at now_us and returns the caption to show
    // (save_notice); where the picture could not be saved, `notices` (unless
    // null) also gets the line that says why.
    std::string begin(std::string const& caption, SavedPicture const& saved, std::ostream* notices,
                      std::int64_t now_us);
    // Whether the notice has just had its time: true once, at the first look
    // at or after its end, when the window should show its own caption.
    bool ended(std::int64_t now_us);
    // Until when the notice shows; nothing while none does.
    std::optional<std::int64_t> until_us() const { return m_until_us; }
    // The notice's words (保存しました, 保存できませんでした) while it
    // shows, for the window's margin; empty while none does.
    std::string const& words() const { return m_words; }

private:
    std::optional<std::int64_t> m_until_us;
    std::string m_words;
};

}  // namespace runtime::desktop
