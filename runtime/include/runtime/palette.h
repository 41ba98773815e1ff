/*
 * Turns colour numbers into RGB pixel values by lookup in a constant table.
 */
#pragma once

#include <array>
#include <cstdint>

#include "runtime/geometry.h"

namespace runtime {

// The sixteen colours as 0x00RRGGBB.
constexpr std::array<std::uint32_t, 16> Palette = {
    0x000000, 0x0000AA, 0xAA0000, 0xAA00AA, 0x00AA00, 0x00AAAA, 0xAAAA00, 0xAAAAAA,
    0x555555, 0x5555FF, 0xFF5555, 0xFF55FF, 0x55FF55, 0x55FFFF, 0xFFFF55, 0xFFFFFF,
};

// The mask keeps any index inside the table: 17 wraps to entry 1.
constexpr std::uint32_t rgb_of(ColorIndex color) { return Palette[color & 15u]; }

}  // namespace runtime
