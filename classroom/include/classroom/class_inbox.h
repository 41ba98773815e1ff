#pragma once

// Where the class server hands pupils' events to the class view. Any thread
// may post; the view's thread takes. The inbox is bounded: it holds at most
// MaxPendingEvents events that the view has not taken yet, and knows at most
// MaxClassDevices devices.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "classroom/pupil_event.h"

namespace classroom {

constexpr std::size_t MaxClassDevices = 300;
constexpr std::size_t MaxPendingEvents = 4096;

// Why a request was turned away; each is counted and shown apart, never
// drawn.
enum class Refusal { WrongCode, Malformed, TooLarge, TooManyDevices, TimedOut };
constexpr std::size_t RefusalKinds = 5;

struct RefusalCounts {
    std::array<std::int64_t, RefusalKinds> by_kind{};
    std::int64_t total() const;
    std::int64_t of(Refusal refusal) const { return by_kind.at(static_cast<std::size_t>(refusal)); }
};

// What the view takes: the events posted since it last took, in the order
// taken, and every refusal counted since the class began.
struct InboxTake {
    std::vector<PupilEvent> events;
    RefusalCounts refusals;
};

// What became of a post.
enum class PostResult {
    Taken,           // the device's next event: held for the view
    Duplicate,       // a seq already taken: nothing changes
    Gap,             // past the device's next seq: not taken, ask again from acked + 1
    Full,            // MaxPendingEvents wait for the view: not taken, try again later
    TooManyDevices,  // a new device past MaxClassDevices: not taken
};

class ClassInbox {
public:
    // Takes the event when it is its device's next (seq = acked + 1). The
    // inbox counts no refusal itself: the server counts those it answers.
    // Wakes the view (the waker) when the event is taken.
    PostResult offer(PupilEvent event);

    // Whether the inbox holds the event afterwards (taken now or before);
    // false when it is full, past a gap or from one device too many.
    bool post(PupilEvent event);

    // Counts one refused request, and wakes the view to show it.
    void count_refusal(Refusal refusal);

    // The highest seq of the device taken with none missing below it; 0 for
    // a device never seen.
    std::int64_t acked(std::string_view device) const;

    // Called on the posting thread after every post that took an event and
    // every refusal counted; it must be safe to call from any thread, and
    // must not post. Setting it calls the new one once, so that what came
    // before is taken too, and returns only when no call of the old one is
    // under way: once it has returned, the old one is never called again.
    // An empty function wakes nothing.
    void set_waker(std::function<void()> waker);

    // The events taken since the last take, and the refusals so far.
    InboxTake take();

private:
    void wake();

    mutable std::mutex m_mutex;
    std::vector<PupilEvent> m_pending;
    std::unordered_map<std::string, std::int64_t> m_acked;
    RefusalCounts m_refusals;
    std::mutex m_waker_mutex;
    std::function<void()> m_waker;
};

}  // namespace classroom
