#pragma once

#include <cstdint>

namespace runtime::web {

// The wall clock that the core sees from a page that sleeps without a
// deadline while the program waits for a key and nothing changes.
//
// At a prompt the core idles frame by frame, sleeping towards each frame's
// wall deadline. A page that takes a browser turn at every frame wakes sixty
// times a second for nothing; instead it sleeps until something happens (a
// key, a tap, a change of the stage) with no timer at all. When it wakes at
// wall time W past the deadline it slept towards, the frames in between are
// replayed at once: each later sleep towards a deadline before W returns at
// that deadline with the clock reading the deadline, and the input is held
// back; the first sleep whose deadline is W or later returns with the clock
// reading W, as a sleep cut short by the input would, and the input goes to
// the core then. So the core takes the input at the same frame, with the
// same virtual time, as if the page had woken at every frame. From there on
// the clock runs on from W, behind the real clock by how long the replay
// took.
class IdleClock {
public:
    // The wall clock the core sees, given the real one.
    std::int64_t now_us(std::int64_t real_us) const {
        return m_replaying ? m_replay_us : real_us - m_behind_us;
    }

    // Whether the frames up to a wake are being replayed: the input that
    // woke the page waits, and no sleep takes a browser turn.
    bool replaying() const { return m_replaying; }

    // A sleep towards deadline_us during a replay, which it answers at once.
    void replay_sleep(std::int64_t deadline_us, std::int64_t real_us);

    // A sleep without a deadline, towards deadline_us as the core sees it,
    // ended at real_us. A wake before the deadline is an early wake as any.
    void woke(std::int64_t deadline_us, std::int64_t real_us);

private:
    bool m_replaying = false;
    // During a replay: what the clock reads, and when the wake came.
    std::int64_t m_replay_us = 0;
    std::int64_t m_wake_us = 0;
    // How far the clock is behind the real one.
    std::int64_t m_behind_us = 0;
};

}  // namespace runtime::web
