#pragma once

#include <cstdint>
#include <string>

#include "runtime/backend.h"

namespace runtime {

// A host that passes every call on to another one, for a wrapper that
// changes a few of what a backend tells the core and keeps the rest, as
// ForwardingBackend does for the backend's side. The inner host is set by
// the wrapper, typically on each pump_events, before anything is forwarded;
// it must outlive the calls.
class ForwardingHost : public Host {
public:
    void press(Key key) override { m_inner->press(key); }
    void request_close() override { m_inner->request_close(); }
    void request_stop(StopReason reason) override { m_inner->request_stop(reason); }
    std::int64_t virtual_now_us() const override { return m_inner->virtual_now_us(); }
    bool waiting_for_keyboard() const override { return m_inner->waiting_for_keyboard(); }
    bool key_queue_empty() const override { return m_inner->key_queue_empty(); }
    RgbFrame const& picture() override { return m_inner->picture(); }
    std::string text_dump() const override { return m_inner->text_dump(); }
    std::uint64_t text_writes() const override { return m_inner->text_writes(); }
    std::string text_written_dump(std::uint64_t since) const override {
        return m_inner->text_written_dump(since);
    }

protected:
    void set_inner_host(Host& inner) { m_inner = &inner; }

private:
    Host* m_inner = nullptr;
};

}  // namespace runtime
