#include "core/frame_clock.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace runtime {
namespace {

double normal_speed(double speed) {
    if (!std::isfinite(speed) || !(speed > 0.0)) {
        return 1.0;
    }
    return std::clamp(speed, FrameClock::MinSpeed, FrameClock::MaxSpeed);
}

// Bounded far beyond any run (about 3000 years of lesson time), so that a
// fast run left waiting for days stays inside 64 bits.
constexpr double MaxIdleUs = 1e17;
constexpr auto MaxIdleFrames =
    static_cast<std::int64_t>(MaxIdleUs * static_cast<double>(FramesPerSecond) / 1e6);

}  // namespace

FrameClock::FrameClock(Backend& backend, double speed, bool paced)
    : m_backend(backend),
      m_speed(normal_speed(speed)),
      m_paced(paced),
      m_half_frame_wall_us(
          static_cast<std::int64_t>(static_cast<double>(frame_time_us(1)) / m_speed / 2)),
      m_frames_per_idle(paced ? std::max<std::int64_t>(1, static_cast<std::int64_t>(m_speed)) : 1),
      m_wall_origin_us(backend.wall_now_us()),
      m_last_wall_us(m_wall_origin_us) {}

void FrameClock::frame_shown(std::int64_t now_us) {
    m_held = false;
    while (m_next_frame_us <= now_us) {
        ++m_next_frame;
        m_next_frame_us = frame_time_us(m_next_frame);
    }
}

std::int64_t FrameClock::read_wall() {
    auto const wall = m_backend.wall_now_us();
    if (wall < m_last_wall_us) {
        m_wall_origin_us -= m_last_wall_us - wall;
    }
    m_last_wall_us = wall;
    return wall;
}

std::int64_t FrameClock::pace(std::int64_t now_us) {
    if (!m_paced) {
        return 0;
    }
    auto const wall = read_wall();
    auto const deadline = wall_deadline_us(m_wall_origin_us, now_us, m_speed);
    auto const cut_short = std::exchange(m_cut_short, false);
    if (wall < deadline && cut_short) {
        // The event that ended the sleep is still waiting: this sleep would
        // end at once, and the time it did not sleep is how early it ended.
        return deadline - wall;
    }
    if (wall < deadline) {
        m_backend.sleep_until_us(deadline);
        auto const woken = read_wall();
        // Reckoned again: a clock that stepped back in the sleep moved it.
        auto const moved_deadline = wall_deadline_us(m_wall_origin_us, now_us, m_speed);
        return woken == wall ? 0 : std::max<std::int64_t>(moved_deadline - woken, 0);
    }
    if (wall - deadline > MaxPacingLagUs) {
        m_wall_origin_us += wall - deadline;
    }
    return 0;
}

std::int64_t FrameClock::first_frame_not_before(std::int64_t wall_us, std::int64_t from,
                                                std::int64_t step, std::int64_t to) const {
    auto const deadline = [this](std::int64_t frame) {
        return wall_deadline_us(m_wall_origin_us, frame_time_us(frame), m_speed);
    };
    // A guess from the speed, then exact steps.
    auto const virtual_us = static_cast<double>(wall_us - m_wall_origin_us) * m_speed;
    auto const frames = virtual_us * static_cast<double>(FramesPerSecond) / 1e6;
    auto const steps =
        std::clamp(std::ceil((frames - static_cast<double>(from)) / static_cast<double>(step)), 0.0,
                   static_cast<double>((to - from) / step));
    auto frame = from + static_cast<std::int64_t>(steps) * step;
    while (frame > from && deadline(frame - step) >= wall_us) {
        frame -= step;
    }
    while (frame + step <= to && deadline(frame) < wall_us) {
        frame += step;
    }
    return frame;
}

std::int64_t FrameClock::idle_through(std::int64_t wall_us) {
    auto const first = m_next_frame + m_frames_per_idle - 1;
    auto const virtual_us = static_cast<double>(wall_us - m_wall_origin_us) * m_speed;
    // The first idle frame whose wall deadline is not before the reading.
    auto const frame =
        virtual_us >= MaxIdleUs
            ? std::max(first, MaxIdleFrames)
            : first_frame_not_before(wall_us, first, m_frames_per_idle, first + MaxIdleFrames);
    // The idle frames before it went by; the next frame is where the sleep
    // towards this one would have started, and an event cut that sleep short.
    m_next_frame = frame - m_frames_per_idle + 1;
    m_next_frame_us = frame_time_us(m_next_frame);
    m_cut_short = true;
    return frame_time_us(frame);
}

std::int64_t FrameClock::sleep_over_frames(std::int64_t until_us) {
    if (!m_paced || until_us < 0) {
        return m_next_frame_us;
    }
    auto last = until_us * FramesPerSecond / 1'000'000;
    while (frame_time_us(last + 1) <= until_us) {
        ++last;
    }
    while (last > 0 && frame_time_us(last) > until_us) {
        --last;
    }
    if (last <= m_next_frame) {
        return m_next_frame_us;
    }
    auto const deadline = [this](std::int64_t frame) {
        return wall_deadline_us(m_wall_origin_us, frame_time_us(frame), m_speed);
    };
    if (read_wall() >= deadline(m_next_frame)) {
        return m_next_frame_us;
    }
    m_backend.sleep_until_us(deadline(last));
    auto const woken = read_wall();
    auto frame = last;
    if (woken < deadline(last)) {
        frame = first_frame_not_before(woken, m_next_frame, 1, last);
        m_cut_short = true;
    }
    m_next_frame = frame;
    m_next_frame_us = frame_time_us(frame);
    return m_next_frame_us;
}

}  // namespace runtime
