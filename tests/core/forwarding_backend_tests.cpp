/*
 * Checks that a forwarding wrapper passes calls through to the backend it wraps, and hands that
 * backend's answers back. One recording backend logs calls as strings and returns fixed answers; a
 * shared helper drives a wrapper through the interface, and the resulting log is compared with a
 * list in the same order. The same check runs on a wrapper that overrides nothing and on one that
 * overrides a single call. The last test puts a wrapper between a real screen and a fake backend,
 * to see that the inner backend's answer decides whether frames are presented.
 */
#include "runtime/forwarding_backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_backend.h"
#include "fake_host.h"
#include "harness.h"
#include "runtime/screen.h"

namespace {

using runtime::Backend;
using runtime::ForwardingBackend;

// Writes down every call it gets, with its arguments.
class RecordingBackend final : public Backend {
public:
    void present(runtime::RgbFrame const& frame) override {
        calls.push_back("present " + std::to_string(frame.width));
    }
    bool shows_frames() const override {
        calls.emplace_back("shows_frames");
        return showing;
    }
    void pump_events(runtime::Host& host) override {
        calls.emplace_back("pump_events");
        pumped_host = &host;
    }
    void beep() override { calls.emplace_back("beep"); }
    std::int64_t wall_now_us() override {
        calls.emplace_back("wall_now_us");
        // An arbitrary value that the helper expects back, so a wrapper answering by itself would
        // fail.
        return 1234;
    }
    void sleep_until_us(std::int64_t wall_deadline_us) override {
        calls.push_back("sleep_until_us " + std::to_string(wall_deadline_us));
    }
    bool wakes_for_events() const override {
        calls.emplace_back("wakes_for_events");
        return true;
    }
    void wait_for_event() override { calls.emplace_back("wait_for_event"); }
    std::optional<std::int64_t> input_due_us() const override {
        calls.emplace_back("input_due_us");
        return 4321;
    }
    std::function<void()> waker() override {
        calls.emplace_back("waker");
        // The closure logs only when it is run, so "waker" and "woken" are separate entries. It
        // captures this, so it must not be run after the backend is gone.
        return [this] { calls.emplace_back("woken"); };
    }
    void report_fatal(std::string_view message) override {
        calls.push_back("report_fatal " + std::string(message));
    }

    bool showing = true;
    // Mutable because the const queries log themselves too.
    mutable std::vector<std::string> calls;
    runtime::Host* pumped_host = nullptr;
};

// A wrapper that changes nothing: what it answers is the inner backend's.
class PlainWrapper final : public ForwardingBackend {
public:
    using ForwardingBackend::ForwardingBackend;
};

// A wrapper that changes one call and passes it on as well.
class CountingBeeps final : public ForwardingBackend {
public:
    using ForwardingBackend::ForwardingBackend;
    void beep() override {
        ++beeps;
        // The qualified call goes to the base class's forwarding; an unqualified beep() here would
        // call this override again without end.
        ForwardingBackend::beep();
    }
    int beeps = 0;
};

// The order of calls here must match the expected list in the test below.
void call_everything(Backend& backend, runtime::Host& host) {
    runtime::RgbFrame frame;
    frame.width = 7;
    backend.present(frame);
    EXPECT_TRUE(backend.shows_frames());
    backend.pump_events(host);
    backend.beep();
    EXPECT_EQ(backend.wall_now_us(), 1234);
    backend.sleep_until_us(99);
    EXPECT_TRUE(backend.wakes_for_events());
    backend.wait_for_event();
    EXPECT_EQ(backend.input_due_us(), 4321);
    auto const wake = backend.waker();
    // On an empty waker this leaves the helper only, not the test; the log then lacks "woken" and
    // "report_fatal gone", so the caller's comparison fails too.
    ASSERT_TRUE(wake);
    wake();
    backend.report_fatal("gone");
}

TEST(ForwardingBackend, every_call_reaches_the_inner_backend_with_its_arguments) {
    std::vector<std::string> const expected = {
        "present 7",
        "shows_frames",
        "pump_events",
        "beep",
        "wall_now_us",
        "sleep_until_us 99",
        "wakes_for_events",
        "wait_for_event",
        "input_due_us",
        "waker",
        "woken",
        "report_fatal gone",
    };
    {
        RecordingBackend inner;
        test::FakeHost host;
        PlainWrapper wrapper(inner);
        call_everything(wrapper, host);
        EXPECT_EQ(inner.calls, expected);
        EXPECT_EQ(inner.pumped_host, &host);
    }
    {
        SCOPED_TRACE("a wrapper that overrides one call");
        RecordingBackend inner;
        test::FakeHost host;
        CountingBeeps wrapper(inner);
        call_everything(wrapper, host);
        EXPECT_EQ(inner.calls, expected);
        EXPECT_EQ(wrapper.beeps, 1);
    }
}

TEST(ForwardingBackend, shows_frames_only_when_its_inner_backend_does) {
    for (bool const showing : {true, false}) {
        SCOPED_TRACE(showing ? "showing" : "showing nothing");
        RecordingBackend inner;
        inner.showing = showing;
        PlainWrapper wrapper(inner);
        EXPECT_EQ(wrapper.shows_frames(), showing);

        // The screen composes and presents frames only for a backend that
        // shows them; behind a wrapper the inner backend decides.
        test::FakeBackend fake;
        fake.showing = showing;
        CountingBeeps wrapped_fake(fake);
        runtime::Screen screen(wrapped_fake, test::unpaced());
        screen.line(0, 5, 10, 5, 15);
        // At a microsecond of virtual time a poll, this is 0.1 s, about six frames at sixty a
        // second.
        for (int i = 0; i < 100'000; ++i) {
            screen.poll();
        }
        EXPECT_EQ(fake.presents != 0, showing) << fake.presents << " frames presented";
        // Events must be pumped in both cases, even when no frame is presented.
        EXPECT_GT(fake.pumps, 5);
    }
}

}  // namespace
