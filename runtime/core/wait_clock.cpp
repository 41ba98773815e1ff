#include "runtime/wait_clock.h"

namespace runtime {

bool WaitClock::over(Host const& host, std::int64_t duration_us) {
    if (!m_started) {
        // A wait counts from the moment the key before it was read.
        if (!host.key_queue_empty()) {
            return false;
        }
        m_started = true;
        m_deadline_us = host.virtual_now_us() + duration_us;
    }
    if (host.virtual_now_us() < m_deadline_us) {
        return false;
    }
    m_started = false;
    return true;
}

std::optional<std::int64_t> WaitClock::deadline_us() const {
    if (!m_started) {
        return std::nullopt;
    }
    return m_deadline_us;
}

}  // namespace runtime
