#include "core/frame_clock.h"

#include <algorithm>
#include <cmath>

namespace runtime {
namespace {

double normal_speed(double speed) {
    if (!std::isfinite(speed) || !(speed > 0.0)) {
        return 1.0;
    }
    return std::clamp(speed, FrameClock::MinSpeed, FrameClock::MaxSpeed);
}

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

}  // namespace runtime
