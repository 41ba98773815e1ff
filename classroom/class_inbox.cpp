#include "classroom/class_inbox.h"

#include <numeric>
#include <utility>

namespace classroom {

std::int64_t RefusalCounts::total() const {
    return std::accumulate(by_kind.begin(), by_kind.end(), std::int64_t{0});
}

PostResult ClassInbox::offer(PupilEvent event) {
    {
        std::lock_guard const lock(m_mutex);
        auto found = m_acked.find(event.device);
        auto const acked = found == m_acked.end() ? 0 : found->second;
        if (event.seq <= acked) {
            return PostResult::Duplicate;
        }
        if (event.seq != acked + 1) {
            return PostResult::Gap;
        }
        if (m_pending.size() >= MaxPendingEvents) {
            return PostResult::Full;
        }
        if (found == m_acked.end()) {
            if (m_acked.size() >= MaxClassDevices) {
                return PostResult::TooManyDevices;
            }
            found = m_acked.emplace(event.device, 0).first;
        }
        found->second = event.seq;
        m_pending.push_back(std::move(event));
    }
    wake();
    return PostResult::Taken;
}

bool ClassInbox::post(PupilEvent event) {
    auto const result = offer(std::move(event));
    return result == PostResult::Taken || result == PostResult::Duplicate;
}

void ClassInbox::count_refusal(Refusal refusal) {
    {
        std::lock_guard const lock(m_mutex);
        ++m_refusals.by_kind.at(static_cast<std::size_t>(refusal));
    }
    wake();
}

std::int64_t ClassInbox::acked(std::string_view device) const {
    std::lock_guard const lock(m_mutex);
    auto const found = m_acked.find(std::string(device));
    return found == m_acked.end() ? 0 : found->second;
}

void ClassInbox::set_waker(std::function<void()> waker) {
    {
        std::lock_guard const lock(m_waker_mutex);
        m_waker = std::move(waker);
    }
    wake();
}

InboxTake ClassInbox::take() {
    InboxTake taken;
    std::lock_guard const lock(m_mutex);
    taken.events.swap(m_pending);
    taken.refusals = m_refusals;
    return taken;
}

// The waker is called under its own lock, not the events': posts and takes
// go on while it runs, and set_waker waits for a call under way to end, so
// that the old waker is never called once it has been replaced.
void ClassInbox::wake() {
    std::lock_guard const lock(m_waker_mutex);
    if (m_waker) {
        m_waker();
    }
}

}  // namespace classroom
