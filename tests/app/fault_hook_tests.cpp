// The test builds' fault at a chosen key, and the host that forwards what a
// backend tells the core, which the hook is made of.

#include "app/fault_hook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fake_backend.h"
#include "runtime/fault.h"
#include "runtime/forwarding_host.h"

namespace {

// Writes down every call it gets, with its arguments; it waits for the
// keyboard with an empty queue, so that the fake backend types its keys.
class RecordingHost final : public runtime::Host {
public:
    // The key is written as its decimal number, so U'a' is recorded as "press 97".
    void press(runtime::Key key) override { calls.push_back("press " + std::to_string(key)); }
    void request_close() override { calls.emplace_back("request_close"); }
    void request_stop(runtime::StopReason reason) override {
        calls.push_back("request_stop " + std::to_string(static_cast<int>(reason)));
    }
    std::int64_t virtual_now_us() const override {
        calls.emplace_back("virtual_now_us");
        // An unusual value, so that an answer made up on the way, such as 0, would not pass for
        // this one.
        return 77;
    }
    bool waiting_for_keyboard() const override {
        calls.emplace_back("waiting_for_keyboard");
        return true;
    }
    bool key_queue_empty() const override {
        calls.emplace_back("key_queue_empty");
        return true;
    }
    runtime::RgbFrame const& picture() override {
        calls.emplace_back("picture");
        // The same member each time, so a test can compare addresses to tell the forwarded picture
        // from a copy.
        return m_picture;
    }
    std::string text_dump() const override {
        calls.emplace_back("text_dump");
        return "text";
    }

    // Mutable because the const queries are recorded too, in one list with the other calls, which
    // keeps their order.
    mutable std::vector<std::string> calls;

private:
    runtime::RgbFrame m_picture;
};

// Overrides nothing itself, so what a test sees through it is the forwarding of the base class
// alone.
class PlainHost final : public runtime::ForwardingHost {
public:
    explicit PlainHost(runtime::Host& inner) { set_inner_host(inner); }
};

TEST(ForwardingHost, every_call_reaches_the_inner_host_with_its_arguments) {
    RecordingHost inner;
    PlainHost host(inner);
    // Calls go through the base interface, the type in which a backend is handed its host.
    runtime::Host& outer = host;
    outer.press(U'a');
    outer.request_close();
    outer.request_stop(runtime::StopReason::MaxSeconds);
    EXPECT_EQ(outer.virtual_now_us(), 77);
    EXPECT_TRUE(outer.waiting_for_keyboard());
    EXPECT_TRUE(outer.key_queue_empty());
    // Both sides call picture(), one through the forwarder and one directly, which is why the
    // expected list holds "picture" twice.
    EXPECT_EQ(&outer.picture(), &inner.picture());
    EXPECT_EQ(outer.text_dump(), "text");
    std::vector<std::string> const expected = {"press 97",
                                               "request_close",
                                               "request_stop 3",
                                               "virtual_now_us",
                                               "waiting_for_keyboard",
                                               "key_queue_empty",
                                               "picture",
                                               "picture",
                                               "text_dump"};
    EXPECT_EQ(inner.calls, expected);
}

#ifdef LOCUS_TEST_HOOKS

class FaultHook : public testing::Test {
protected:
    // Runs after a failed assertion as well, so a value set by one test cannot reach the next; the
    // test without a hook starts by relying on the variable being unset.
    void TearDown() override { unsetenv("LOCUS_TEST_FAULT_AT_KEY"); }
};

// The keys typed before the fault key reach the core, and those after it
// never do: the fault ends the run there.
TEST_F(FaultHook, the_chosen_key_faults_after_the_keys_before_it) {
    struct Case {
        char const* value;
        std::u32string typed;
        std::vector<std::string> pressed;
    };
    // The second case has a fault key of several UTF-8 bytes that is still one character. In the
    // third the fault key comes first, so no press at all may reach the host.
    Case const cases[] = {
        {"z", U"azb", {"press 97"}},
        {"あ", U"1あ", {"press 49"}},
        {"z", U"z", {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value);
        // The last argument makes setenv overwrite the value left by the case before. The variable
        // has to be set before fault_hook is called, since that call decides whether there is a
        // hook.
        setenv("LOCUS_TEST_FAULT_AT_KEY", c.value, 1);
        test::FakeBackend inner;
        inner.bundles.push_back(c.typed);
        auto const hook = app::fault_hook(inner);
        ASSERT_NE(hook, nullptr);
        RecordingHost host;
        try {
            hook->pump_events(host);
            // Reached only when pump_events returns normally. An exception of another type is not
            // caught here and fails the test through the framework.
            ADD_FAILURE() << "no fault";
        } catch (runtime::Fault const& fault) {
            EXPECT_EQ(std::string(fault.what()), "fault requested by LOCUS_TEST_FAULT_AT_KEY");
        }
        // The host also records the queries made of it, so only the presses are picked out for the
        // comparison.
        std::vector<std::string> pressed;
        for (auto const& call : host.calls) {
            if (call.starts_with("press")) {
                pressed.push_back(call);
            }
        }
        EXPECT_EQ(pressed, c.pressed);
    }
}

TEST_F(FaultHook, other_keys_and_the_rest_of_the_backend_pass_through) {
    setenv("LOCUS_TEST_FAULT_AT_KEY", "z", 1);
    test::FakeBackend inner;
    inner.bundles.push_back(U"ab");
    auto const hook = app::fault_hook(inner);
    ASSERT_NE(hook, nullptr);
    RecordingHost host;
    hook->pump_events(host);
    hook->beep();
    hook->report_fatal("gone");
    // Only the last two calls are compared, which leaves open what the host was asked before the
    // keys arrived.
    EXPECT_EQ(std::vector<std::string>(host.calls.end() - 2, host.calls.end()),
              (std::vector<std::string>{"press 97", "press 98"}));
    // Counts of exactly one show that the hook passes each call on, and does so once.
    EXPECT_EQ(inner.pumps, 1);
    EXPECT_EQ(inner.beeps, 1);
    EXPECT_EQ(inner.fatal_messages, std::vector<std::string>{"gone"});
}

// Anything but one character leaves the backend unwrapped.
TEST_F(FaultHook, no_hook_without_exactly_one_character) {
    test::FakeBackend inner;
    EXPECT_EQ(app::fault_hook(inner), nullptr) << "not set";
    // A variable that is set but empty is a case apart from the unset one above, and "zz" is one
    // character too many.
    for (auto const* value : {"", "zz"}) {
        setenv("LOCUS_TEST_FAULT_AT_KEY", value, 1);
        EXPECT_EQ(app::fault_hook(inner), nullptr) << value;
    }
}

#endif  // LOCUS_TEST_HOOKS

}  // namespace
