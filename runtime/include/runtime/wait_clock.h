#pragma once

#include <cstdint>
#include <optional>

#include "runtime/backend.h"

namespace runtime {

// The clock of a key script's {wait S}, for the backends that type scripted
// keys: the wait starts once the core has read every key typed before it,
// and is over when S of virtual time has passed since; what comes after it
// is held back until then.
class WaitClock {
public:
    // Whether the wait of duration_us is over, asked at each pump while it
    // is the next item: the first call at which the key queue is empty
    // starts it. Once it has answered true it is ready for the next wait.
    bool over(Host const& host, std::int64_t duration_us);

    // The virtual time at which the wait under way is over, or none while
    // none has started.
    std::optional<std::int64_t> deadline_us() const;

private:
    bool m_started = false;
    std::int64_t m_deadline_us = 0;
};

}  // namespace runtime
