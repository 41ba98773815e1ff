#include "idle_clock.h"

namespace runtime::web {

void IdleClock::replay_sleep(std::int64_t deadline_us, std::int64_t real_us) {
    if (!m_replaying) {
        return;
    }
    if (deadline_us < m_wake_us) {
        m_replay_us = deadline_us;
        return;
    }
    // The sleep in which the wake came: it ends at the wake, and the clock
    // runs on from there.
    m_replaying = false;
    m_behind_us = real_us - m_wake_us;
}

void IdleClock::woke(std::int64_t deadline_us, std::int64_t real_us) {
    auto const wake_us = now_us(real_us);
    if (m_replaying || wake_us <= deadline_us) {
        return;
    }
    m_replaying = true;
    m_wake_us = wake_us;
    m_replay_us = deadline_us;
}

}  // namespace runtime::web
