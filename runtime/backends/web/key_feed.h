#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "runtime/backend.h"
#include "runtime/wait_clock.h"

namespace runtime::web {

// Keys on their way to the core, with waits between them that mean what a
// key script's {wait S} means: a wait starts once the core has read every
// key before it, and holds back everything after it until that much virtual
// time has passed; the key after it then arrives even mid-animation. Keys
// with no wait before them are handed over as soon as the program next pumps
// events, so typing ahead works as it does in a window. The test page types
// through it (its waits are the test's); the page that is handed out presses
// its keys straight into the core.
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
    // what it holds, as a backend tells the core (Backend::input_due_us): the
    // end of a wait that has started; 0, at once, for one that starts when
    // the keys before it are read, which is any moment; none when the feed is
    // empty. Only deliver changes it.
    std::optional<std::int64_t> due_us() const;

private:
    struct Item {
        bool is_wait = false;
        Key key = 0;
        std::int64_t duration_us = 0;
    };

    std::deque<Item> m_items;
    WaitClock m_wait;
};

}  // namespace runtime::web
