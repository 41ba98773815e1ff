#pragma once

#include <cstdint>

namespace runtime {

// Virtual time: the program's own clock. Each statement-boundary poll costs
// Screen::PollCostUs and each drawing primitive PrimitiveCostUs more, so a
// counted wait of 1000000 polls lasts one second on every machine. Frames
// fall on multiples of 1/60 s of virtual time; the wall clock follows
// virtual time through the speed factor.
constexpr std::int64_t PrimitiveCostUs = 1000;
constexpr std::int64_t FramesPerSecond = 60;

// The virtual time at which frame n falls, exact to the microsecond below.
constexpr std::int64_t frame_time_us(std::int64_t frame) {
    return frame * 1'000'000 / FramesPerSecond;
}

// The wall-clock reading at which a virtual time should be shown, given the
// wall reading at virtual time 0 and the speed factor (2 runs twice as fast).
constexpr std::int64_t wall_deadline_us(std::int64_t wall_origin_us, std::int64_t virtual_us,
                                        double speed) {
    return wall_origin_us + static_cast<std::int64_t>(static_cast<double>(virtual_us) / speed);
}

}  // namespace runtime
