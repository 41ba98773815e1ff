#include "app/fault_hook.h"

#include <cstdlib>

#include "runtime/fault.h"
#include "runtime/forwarding_backend.h"
#include "runtime/forwarding_host.h"
#include "runtime/utf8.h"

namespace app {
namespace {

// Stands between the backend and the core both ways: the backend's pumps
// reach the core through this host, which raises the fault in place of the
// chosen key, so the keys typed before it arrive first.
class FaultAtKey final : public runtime::ForwardingBackend, private runtime::ForwardingHost {
public:
    FaultAtKey(runtime::Backend& inner, runtime::Key key)
        : runtime::ForwardingBackend(inner), m_key(key) {}

    void pump_events(runtime::Host& host) override {
        set_inner_host(host);
        ForwardingBackend::pump_events(*this);
    }

private:
    void press(runtime::Key key) override {
        if (key == m_key) {
            throw runtime::Fault("fault requested by LOCUS_TEST_FAULT_AT_KEY");
        }
        ForwardingHost::press(key);
    }

    runtime::Key m_key;
};

}  // namespace

std::unique_ptr<runtime::Backend> fault_hook(runtime::Backend& inner) {
    auto const* value = std::getenv("LOCUS_TEST_FAULT_AT_KEY");
    if (value == nullptr) {
        return nullptr;
    }
    auto const keys = runtime::decode_utf8(value);
    if (keys.size() != 1) {
        return nullptr;
    }
    return std::make_unique<FaultAtKey>(inner, keys.front());
}

}  // namespace app
