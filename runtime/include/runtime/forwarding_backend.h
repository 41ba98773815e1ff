#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/backend.h"

namespace runtime {

// A backend that passes every call on to another one, for a wrapper that
// changes a few calls and keeps the rest: it overrides only what it changes,
// and calls this class's version where it still wants the inner backend's.
// Every virtual of Backend is forwarded here, those with a default too, so a
// wrapper answers for the backend it wraps unless it says otherwise. The
// inner backend must outlive the wrapper.
class ForwardingBackend : public Backend {
public:
    explicit ForwardingBackend(Backend& inner) : m_inner(inner) {}

    void present(RgbFrame const& frame) override { m_inner.present(frame); }
    bool shows_frames() const override { return m_inner.shows_frames(); }
    void pump_events(Host& host) override { m_inner.pump_events(host); }
    void beep() override { m_inner.beep(); }
    std::int64_t wall_now_us() override { return m_inner.wall_now_us(); }
    void sleep_until_us(std::int64_t wall_deadline_us) override {
        m_inner.sleep_until_us(wall_deadline_us);
    }
    bool wakes_for_events() const override { return m_inner.wakes_for_events(); }
    void wait_for_event() override { m_inner.wait_for_event(); }
    std::optional<std::int64_t> input_due_us() const override { return m_inner.input_due_us(); }
    std::function<void()> waker() override { return m_inner.waker(); }
    void report_fatal(std::string_view message) override { m_inner.report_fatal(message); }

protected:
    Backend& inner() const { return m_inner; }

private:
    Backend& m_inner;
};

}  // namespace runtime
