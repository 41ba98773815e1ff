#pragma once

namespace lesson {

// The program's name as a window's caption or a page's title shows it; it
// also titles the fatal error box.
inline constexpr char const* ProgramCaption = "軌跡 ― 等しい距離にある点の集合";

}  // namespace lesson
