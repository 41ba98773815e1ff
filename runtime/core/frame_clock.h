#pragma once

// The frame clock: which frame is next, when it is due in virtual time, and
// when it should be shown on the wall clock.
//
// Frames fall on frame_time_us(n) of virtual time. A frame that is due is
// shown, and the frames behind the current virtual time are skipped, so a
// long pause costs one frame, not a burst. A paced run sleeps until the wall
// clock reaches the frame's deadline (virtual time divided by the speed).
// Input that cuts such a sleep short holds the frame: it is shown once the
// program has answered the input and waits for the keyboard again, or at the
// time of the frame after it, whichever comes first.
//
// The clock only keeps time; the Screen decides what a frame does (present
// the picture, take events) and tells the clock when one was shown.

#include <cstdint>

#include "core/virtual_clock.h"
#include "runtime/backend.h"

namespace runtime {

class FrameClock {
public:
    // Speeds outside this range are brought into it; one that is not a
    // positive finite number runs at 1. The range keeps every deadline and
    // every idle wait well inside 64 bits.
    static constexpr double MinSpeed = 1e-3;
    static constexpr double MaxSpeed = 1e6;
    // A wall clock this far behind virtual time is not caught up but re-based,
    // so a stall does not turn into a burst of fast frames. A wall clock that
    // steps back (a monotonic clock may, under a time-faking library or a
    // virtual machine's migration) is not waited out either: the frame clock
    // steps back with it, so the next deadline lies as far ahead of the new
    // reading as it lay ahead of the last one.
    static constexpr std::int64_t MaxPacingLagUs = 250'000;

    // Reads the backend's wall clock as the reading at virtual time 0. Frame 0
    // falls at time 0, so the first statement boundary shows the first frame.
    FrameClock(Backend& backend, double speed, bool paced);

    double speed() const { return m_speed; }
    bool paced() const { return m_paced; }
    bool held() const { return m_held; }
    // The frame shown next.
    std::int64_t next_frame() const { return m_next_frame; }

    // The next moment of virtual time at which the clock needs the Screen:
    // the next frame's time, or for a held frame the time of the frame after
    // it, which is when a held frame is shown at the latest.
    std::int64_t next_due_us() const {
        return m_held ? frame_time_us(m_next_frame + 1) : m_next_frame_us;
    }

    // Whether the next frame is to be shown at now_us. A held frame waits
    // for the program to wait for the keyboard, or for the time of the frame
    // after it.
    bool frame_due(std::int64_t now_us, bool waiting_for_keyboard) const {
        return now_us >= m_next_frame_us &&
               (!m_held || waiting_for_keyboard || now_us >= frame_time_us(m_next_frame + 1));
    }

    // The next frame was shown at now_us: it is no longer held, and the next
    // frame becomes the first one after now_us.
    void frame_shown(std::int64_t now_us);

    // Input cut the sleep towards the next frame short.
    void hold() { m_held = true; }

    // Sleeps until the wall clock reaches the deadline of now_us. Returns how
    // long before the deadline the backend returned, or 0 when it returned on
    // time, when there was nothing to wait for (unpaced, or already late) or
    // when its clock did not move at all (which cannot be waited on). After a
    // sleep past frames or a wait without a deadline that an event ended, it
    // returns at once, as early as it is.
    std::int64_t pace(std::int64_t now_us);

    // Whether a wake this long before its deadline is as good as on time: one
    // in the last half frame of wall time (a backend may wake at the
    // display's own frame, or on a coarse clock).
    bool on_time(std::int64_t early_us) const { return early_us <= m_half_frame_wall_us; }

    // Where a wait for the keyboard with nothing to read lets virtual time
    // run to: the next frame. A fast paced run idles over as many frames as
    // fit in one frame of wall time, so a wait wakes no more often than at
    // speed 1.
    std::int64_t idle_until_us() const {
        return frame_time_us(m_next_frame + m_frames_per_idle - 1);
    }

    // A wait for the keyboard with nothing due slept until the wall clock
    // read wall_us. Moves the clock on as sleeping frame by frame would have
    // (over idle frames that had nothing to show) to the idle frame whose
    // sleep that moment would have ended: the first one, from the next,
    // whose deadline is not before it. Returns that frame's time, where the
    // wait lets virtual time run to, so input lands at the same virtual time
    // either way.
    std::int64_t idle_through(std::int64_t wall_us);

    // The frames from the next one to the last one at or before until_us
    // have nothing to show, and the backend's sleeps end as soon as an event
    // comes. Sleeps towards that last frame's deadline instead of each one's,
    // when the wall clock is ahead of the next frame (a late run catches up
    // frame by frame). The frame to go on at becomes the next frame, and its
    // time is returned: that last frame, or, when an event cut the sleep
    // short, the first frame whose deadline is not before the wake (the one
    // whose sleep the event would have cut short sleeping frame by frame);
    // the next frame's time when there was nothing to sleep past.
    std::int64_t sleep_over_frames(std::int64_t until_us);

    // Reads the wall clock, and moves the origin back with it when it
    // stepped back since the last reading. Every reading that paces goes
    // through here.
    std::int64_t read_wall();

private:
    // The first of the frames from, from + step, ... whose wall deadline is
    // not before wall_us, or the last of them not beyond `to` when none is:
    // a guess from the speed, then exact steps.
    std::int64_t first_frame_not_before(std::int64_t wall_us, std::int64_t from, std::int64_t step,
                                        std::int64_t to) const;

    Backend& m_backend;
    double m_speed;
    bool m_paced;
    std::int64_t m_half_frame_wall_us;
    std::int64_t m_frames_per_idle;
    std::int64_t m_wall_origin_us;
    // The last reading of the wall clock, by which a step back is seen.
    std::int64_t m_last_wall_us;
    std::int64_t m_next_frame = 0;
    // Always frame_time_us(m_next_frame).
    std::int64_t m_next_frame_us = 0;
    bool m_held = false;
    // A sleep that went past frames ended early for an event, which is still
    // waiting for the pump: the next pace returns at once, as early as it is.
    bool m_cut_short = false;
};

}  // namespace runtime
