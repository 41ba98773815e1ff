/*
 * Keeps keys and waits in one queue, which is drained from the front until a wait is still
 * running.
 */
#include "key_feed.h"

namespace runtime::web {

void KeyFeed::push_key(Key key) { m_items.push_back(Item{false, key, 0}); }

void KeyFeed::push_wait(std::int64_t duration_us) {
    if (duration_us > 0) {
        m_items.push_back(Item{true, 0, duration_us});
    }
}

void KeyFeed::deliver(Host& host) {
    while (!m_items.empty()) {
        auto const item = m_items.front();
        // An unfinished wait stays at the front, so the next call asks about it again and nothing
        // behind it overtakes.
        if (item.is_wait && !m_wait.over(host, item.duration_us)) {
            return;
        }
        m_items.pop_front();
        if (!item.is_wait) {
            host.press(item.key);
        }
    }
}

std::optional<std::int64_t> KeyFeed::due_us() const {
    if (m_items.empty()) {
        return std::nullopt;
    }
    return m_wait.deadline_us().value_or(0);
}

}  // namespace runtime::web
