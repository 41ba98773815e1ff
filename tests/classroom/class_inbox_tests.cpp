/*
 * Exercises the inbox that pupils' events pass through between the posting threads and the one
 * that takes them. Events go in by offer(), which names the outcome, or by post(), which only
 * answers whether the event is held, and come out in batches by take(). A device's numbers must
 * run from 1 without gaps, and the acknowledged number outlives a take, so a test can empty the
 * inbox and carry on counting. The last two tests use real threads for ordering under load and for
 * the handover of wakers.
 */
#include "classroom/class_inbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using classroom::ClassInbox;
using classroom::PostResult;
using classroom::PupilEvent;
using classroom::Refusal;

// The mark's index repeats seq and its value is fixed, since these tests tell events apart by
// device and seq alone.
PupilEvent event(std::string const& device, std::int64_t seq) {
    PupilEvent made;
    made.device = device;
    made.seq = seq;
    made.body = classroom::TwoPointMark{seq, 10};
    return made;
}

std::vector<std::int64_t> seqs(std::vector<PupilEvent> const& events) {
    std::vector<std::int64_t> found;
    for (auto const& e : events) {
        found.push_back(e.seq);
    }
    return found;
}

TEST(ClassInbox, takes_each_devices_events_once_and_in_order) {
    ClassInbox inbox;
    // A device not heard from yet answers 0, which makes 1 the first number it may send.
    EXPECT_EQ(inbox.acked("device-a"), 0);
    EXPECT_EQ(inbox.offer(event("device-a", 1)), PostResult::Taken);
    EXPECT_EQ(inbox.offer(event("device-a", 2)), PostResult::Taken);
    // Sent again (the answer was lost): held once.
    EXPECT_EQ(inbox.offer(event("device-a", 2)), PostResult::Duplicate);
    // Any number at or below the acknowledged one is a duplicate, not just the latest.
    EXPECT_EQ(inbox.offer(event("device-a", 1)), PostResult::Duplicate);
    // Past a gap: not taken; the page resends from acked + 1.
    EXPECT_EQ(inbox.offer(event("device-a", 4)), PostResult::Gap);
    // The gap left the count at 2, so 3 is still the number awaited and 4 is taken only after it.
    EXPECT_EQ(inbox.acked("device-a"), 2);
    EXPECT_EQ(inbox.offer(event("device-a", 3)), PostResult::Taken);
    EXPECT_EQ(inbox.offer(event("device-a", 4)), PostResult::Taken);
    // A new device starts at 1.
    EXPECT_EQ(inbox.offer(event("device-b", 2)), PostResult::Gap);
    EXPECT_EQ(inbox.offer(event("device-b", 1)), PostResult::Taken);
    EXPECT_EQ(inbox.acked("device-a"), 4);
    EXPECT_EQ(inbox.acked("device-b"), 1);

    auto const taken = inbox.take();
    // A batch keeps the order of arrival: device-a's 1 to 4, then device-b's 1. Duplicates and
    // events past a gap left nothing in it.
    EXPECT_EQ(seqs(taken.events), (std::vector<std::int64_t>{1, 2, 3, 4, 1}));
    EXPECT_TRUE(inbox.take().events.empty()) << "a take hands each event on once";
    // What was taken stays acknowledged.
    EXPECT_EQ(inbox.offer(event("device-a", 4)), PostResult::Duplicate);
    EXPECT_TRUE(inbox.post(event("device-a", 4))) << "a duplicate is held already";
    EXPECT_FALSE(inbox.post(event("device-a", 9))) << "past a gap is not held";
}

TEST(ClassInbox, is_bounded_in_events_and_devices) {
    ClassInbox inbox;
    for (std::size_t i = 0; i < classroom::MaxPendingEvents; ++i) {
        ASSERT_EQ(inbox.offer(event("device-a", static_cast<std::int64_t>(i) + 1)),
                  PostResult::Taken);
    }
    auto const next = static_cast<std::int64_t>(classroom::MaxPendingEvents) + 1;
    // The number is the right next one, so fullness is the sole ground for turning it away.
    EXPECT_EQ(inbox.offer(event("device-a", next)), PostResult::Full);
    EXPECT_FALSE(inbox.post(event("device-a", next)));
    // Had the count moved on, the resend below would be called a duplicate and the event would be
    // lost.
    EXPECT_EQ(inbox.acked("device-a"), next - 1) << "a refused event is not acknowledged";
    EXPECT_EQ(inbox.take().events.size(), classroom::MaxPendingEvents);
    EXPECT_EQ(inbox.offer(event("device-a", next)), PostResult::Taken) << "room again";

    // Nothing is taken from this inbox, so the device limit is reached only while MaxPendingEvents
    // is above MaxClassDevices: one event for each device and a second for device-last.
    ClassInbox devices;
    for (std::size_t i = 1; i < classroom::MaxClassDevices; ++i) {
        ASSERT_EQ(devices.offer(event("device-" + std::to_string(i), 1)), PostResult::Taken);
    }
    EXPECT_EQ(devices.offer(event("device-last", 1)), PostResult::Taken);
    EXPECT_EQ(devices.offer(event("device-one-too-many", 1)), PostResult::TooManyDevices);
    EXPECT_EQ(devices.acked("device-one-too-many"), 0);
    // The devices already there go on.
    EXPECT_EQ(devices.offer(event("device-last", 2)), PostResult::Taken);
}

TEST(ClassInbox, counts_refusals_by_kind_and_wakes_for_posts_and_refusals) {
    ClassInbox inbox;
    std::atomic<int> wakes{0};
    inbox.set_waker([&] { ++wakes; });
    EXPECT_EQ(wakes, 1) << "setting the waker wakes once, for what came before";
    inbox.count_refusal(Refusal::WrongCode);
    inbox.count_refusal(Refusal::Malformed);
    inbox.count_refusal(Refusal::Malformed);
    inbox.count_refusal(Refusal::TimedOut);
    // One wake from set_waker and four from the refusals, the repeated Malformed included.
    EXPECT_EQ(wakes, 5);
    inbox.offer(event("device-a", 1));
    EXPECT_EQ(wakes, 6);
    // What is not taken wakes nothing.
    inbox.offer(event("device-a", 1));
    inbox.offer(event("device-a", 5));
    EXPECT_EQ(wakes, 6);

    auto const taken = inbox.take();
    EXPECT_EQ(taken.refusals.of(Refusal::WrongCode), 1);
    EXPECT_EQ(taken.refusals.of(Refusal::Malformed), 2);
    EXPECT_EQ(taken.refusals.of(Refusal::TooLarge), 0);
    EXPECT_EQ(taken.refusals.of(Refusal::TooManyDevices), 0);
    EXPECT_EQ(taken.refusals.of(Refusal::TimedOut), 1);
    EXPECT_EQ(taken.refusals.total(), 4);
    EXPECT_EQ(inbox.take().refusals.total(), 4) << "the counts are the class's, not a take's";

    inbox.set_waker({});
    // Number 2 is the next one, as 5 was past a gap, so this event is taken and would have made
    // the wakes 7 under the old waker.
    inbox.offer(event("device-a", 2));
    EXPECT_EQ(wakes, 6) << "an empty waker wakes nothing";
}

// Posting threads, each a device, while the view's thread takes: every
// event arrives once, each device's in order, and no wake is lost after the
// last post.
TEST(ClassInbox, many_threads_post_while_one_takes) {
    constexpr int Devices = 8;
    constexpr int Events = 500;
    ClassInbox inbox;
    std::atomic<int> wakes{0};
    inbox.set_waker([&] { ++wakes; });
    std::vector<std::thread> posters;
    for (int d = 0; d < Devices; ++d) {
        // The loop variable d is captured by value because it changes while the thread runs; the
        // inbox by reference, as the threads are joined before it goes.
        posters.emplace_back([&inbox, d] {
            auto const device = "device-" + std::to_string(d);
            for (int seq = 1; seq <= Events;) {
                // A full inbox is tried again, as a page resends.
                if (inbox.post(event(device, seq))) {
                    // The number moves on only once the event is held. Skipping a refused one
                    // would leave a gap, and each later post of this device would fail.
                    ++seq;
                }
            }
        });
    }
    // Touched by the test's own thread alone, so it needs no lock.
    std::vector<std::vector<std::int64_t>> arrived(Devices);
    auto const take_all = [&] {
        for (auto const& e : inbox.take().events) {
            // Cuts off the seven characters of "device-": "device-3" gives row 3.
            arrived[std::stoul(e.device.substr(7))].push_back(e.seq);
        }
    };
    auto total = [&] {
        std::size_t count = 0;
        for (auto const& a : arrived) {
            count += a.size();
        }
        return count;
    };
    // Taking has to go on while the posters run: joining them first would never end if the 4000
    // events did not fit, since a poster retries until there is room.
    while (total() < Devices * Events) {
        take_all();
    }
    for (auto& poster : posters) {
        poster.join();
    }
    // The loop above stops at the expected count, so an event delivered twice could still be
    // waiting; this take brings it into the comparison.
    take_all();
    std::vector<std::int64_t> expected;
    for (int seq = 1; seq <= Events; ++seq) {
        expected.push_back(seq);
    }
    for (int d = 0; d < Devices; ++d) {
        EXPECT_EQ(arrived[d], expected) << "device " << d;
    }
    EXPECT_GE(wakes, 1);
}

// Once set_waker has returned, the old waker is never called: the window
// it would wake may be gone.
TEST(ClassInbox, a_replaced_waker_is_never_called_after_set_waker_returns) {
    ClassInbox inbox;
    std::atomic<bool> replaced{false};
    std::atomic<int> late_calls{0};
    inbox.set_waker([&] {
        if (replaced) {
            ++late_calls;
        }
        // Keeps the call open a little longer, so that set_waker is more likely to meet one under
        // way.
        std::this_thread::yield();
    });
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        for (std::int64_t seq = 1; !stop; ++seq) {
            inbox.post(event("device-a", seq));
            // Emptying the inbox after each post keeps it from filling, so posts go on being taken
            // and waking.
            inbox.take();
        }
    });
    for (int i = 0; i < 1000; ++i) {
        std::this_thread::yield();
    }
    inbox.set_waker({});
    // Set only after set_waker has returned: a call that ends before then is allowed and must not
    // count as late.
    replaced = true;
    for (int i = 0; i < 1000; ++i) {
        std::this_thread::yield();
    }
    stop = true;
    // The join comes before the check, so no call can still add to late_calls, and before the
    // locals the thread uses are gone.
    poster.join();
    EXPECT_EQ(late_calls, 0);
}

}  // namespace
