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
        if (!item.is_wait) {
            m_items.pop_front();
            host.press(item.key);
            continue;
        }
        if (!m_wait_started) {
            // The wait counts from the moment the key before it was read.
            if (!host.key_queue_empty()) {
                return;
            }
            m_wait_started = true;
            m_wait_deadline_us = host.virtual_now_us() + item.duration_us;
        }
        if (host.virtual_now_us() < m_wait_deadline_us) {
            return;
        }
        m_wait_started = false;
        m_items.pop_front();
    }
}

std::optional<std::int64_t> KeyFeed::due_us() const {
    if (m_items.empty()) {
        return std::nullopt;
    }
    return m_wait_started ? m_wait_deadline_us : 0;
}

}  // namespace runtime::web
