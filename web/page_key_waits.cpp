#include "page_key_waits.h"

#include <emscripten.h>

#include <cmath>
#include <cstdint>

#include "key_feed.h"
#include "runtime/forwarding_backend.h"
#include "runtime/forwarding_host.h"

namespace web {
namespace {

// The wait that the test page asked for right after its key number `count`
// (the page's keys counted from 1), in microseconds, or 0 for none.
// clang-format off
EM_JS(double, locus_test_wait_after_key, (double count), {
    return LocusTest.takeWaitAfterKey(count);
});
// clang-format on

// Stands between the page's backend and the core both ways: the keys that
// the page's backend presses come into this host's key feed, with the test
// page's waits after them, and the feed hands them on to the core; the core
// is told when keys held back are due.
class PageKeyWaits final : public runtime::ForwardingBackend, private runtime::ForwardingHost {
public:
    explicit PageKeyWaits(runtime::Backend& inner) : runtime::ForwardingBackend(inner) {}

    void pump_events(runtime::Host& host) override {
        set_inner_host(host);
        ForwardingBackend::pump_events(*this);
        m_feed.deliver(host);
    }

    std::optional<std::int64_t> input_due_us() const override { return m_feed.due_us(); }

private:
    void press(runtime::Key key) override {
        m_feed.push_key(key);
        ++m_keys;
        m_feed.push_wait(std::llround(locus_test_wait_after_key(static_cast<double>(m_keys))));
    }

    runtime::web::KeyFeed m_feed;
    std::int64_t m_keys = 0;
};

}  // namespace

std::unique_ptr<runtime::Backend> page_key_waits(runtime::Backend& inner) {
    return std::make_unique<PageKeyWaits>(inner);
}

}  // namespace web
