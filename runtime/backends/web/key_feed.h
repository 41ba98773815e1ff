#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "runtime/backend.h"

namespace runtime::web {

// What the page typed, on its way to the core. A person's keys are handed
// over as soon as the program next pumps events, so typing ahead works as it
// does in a window. A test page may also put a wait between two keys, with the
// meaning a key script's {wait S} has: the wait starts once the core has read
// every key before it, and holds back everything after it until that much
// virtual time has passed; the key after it then arrives even mid-animation.
class KeyFeed {
public:
    void push_key(Key key);
    // A duration of zero or less holds nothing back.
    void push_wait(std::int64_t duration_us);

    // Hands the host every key up to the first wait that has not run out.
    void deliver(Host& host);

    // Nothing left to hand over, no wait pending.
    bool empty() const { return m_items.empty(); }

    // The virtual time from which the feed must be asked again to hand over
    // what it holds, as the backend tells the core: the end of a wait that
    // has started; 0, at once, for one that starts when the keys before it
    // are read, which is any moment; none when the feed is empty. Only
    // deliver changes it.
    std::optional<std::int64_t> due_us() const;

private:
    struct Item {
        bool is_wait = false;
        Key key = 0;
        std::int64_t duration_us = 0;
    };

    std::deque<Item> m_items;
    bool m_wait_started = false;
    std::int64_t m_wait_deadline_us = 0;
};

}  // namespace runtime::web
