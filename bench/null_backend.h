#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/backend.h"

namespace bench {

// A backend that does nothing and never sleeps, so a benchmark sees the
// core's own cost only. It counts the frames it is asked to present.
class NullBackend final : public runtime::Backend {
public:
    void present(runtime::RgbFrame const&) override { ++m_frames_presented; }
    void pump_events(runtime::Host&) override {}
    void beep() override {}
    std::int64_t wall_now_us() override { return 0; }
    void sleep_until_us(std::int64_t) override {}
    void report_fatal(std::string_view) override {}

    std::int64_t frames_presented() const { return m_frames_presented; }

private:
    std::int64_t m_frames_presented = 0;
};

}  // namespace bench
