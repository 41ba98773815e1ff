#pragma once

#include <string_view>

namespace lesson {

// The constants that more than one stage or lesson file uses, each with one
// meaning wherever it appears. The program writes its decimal constants as
// single-precision values, so those are floats.

constexpr float Pi = 3.14159f;

// The right edge of the drawing area, 640 pixels wide.
constexpr float RightEdgePx = 639;

// Every prompt, hint and request of the lessons is on this row of the text
// screen; each lesson starts its own at its column.
constexpr int PromptRow = 22;
constexpr int TwoPointPromptColumn = 5;
constexpr int TwoLinePromptColumn = 7;

// Shown at every step of either demonstration.
constexpr std::string_view DemonstrationHint =
    "一時停止の時は、Ｆ１を押して下さい。                     ";

// The colours of A and line OA (IR1) and of B and line OB (IR2).
constexpr int ColourOfA = 11;
constexpr int ColourOfB = 13;
// The points found on the locus, and the pieces of the locus itself.
constexpr int LocusColour = 5;
// The strokes a sweep draws and erases at every step.
constexpr int SweepStrokeColour = 15;
// The background: drawing in it blanks what lies underneath.
constexpr int BackgroundColour = 0;

// The dot that marks a point, given or found, and the small dot a sweep
// leaves at every step (HN).
constexpr float PointRadius = 3;
constexpr float SweepDotRadius = 1.5f;

}  // namespace lesson
