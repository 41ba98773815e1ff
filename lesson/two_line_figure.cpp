#include <cmath>

#include "lesson/counted_loop.h"
#include "lesson/lesson.h"
#include "lesson/program_constants.h"

namespace lesson {

// Forgets the points of an earlier pass, fixes the colours and step sizes,
// and chooses the angle AOB at random, 50 up to (not including) 80 degrees.
// B lies 400 pixels from O = (50, 350) in that direction, rounded down; its y
// may still be negative here, DRAWLINES raises it onto the top edge.
void Lesson::two_line_set_up() {
    rt.cls();
    S.II = 0;
    S.IR1 = ColourOfA;
    S.IR2 = ColourOfB;
    S.ST = 7;
    S.HN = SweepDotRadius;
    S.AX = 30 * static_cast<double>(rt.rnd()) + 50;
    // Multiplied first, divided last, each step in double and the result
    // rounded once where it is stored.
    S.RRD = S.AX * Pi / 180;
    S.BX = runtime::int_floor(400 * std::cos(S.RRD)) + 50;
    S.BY = runtime::int_floor(350 - 400 * std::sin(S.RRD));
    S.STT = 3;
    rt.trace("stage", {{"stage", "two-line"},
                       {"AX", S.AX.value()},
                       {"RRD", S.RRD.value()},
                       {"BX", S.BX.value()},
                       {"BY", S.BY.value()}});
}

// Draws line OA (a 2-pixel bar along y = 350 to the right edge), line OB (two
// 1-pixel lines side by side) and the labels O, A and B. A B above the top
// edge is moved onto it, and the variable keeps that: everything later in the
// lesson works with the clamped BY.
void Lesson::DRAWLINES() {
    if (S.BY <= 0) {
        S.BY = 0;
    }
    rt.box(50, 350, RightEdgePx, 351, S.IR1);
    rt.line(50, 350, S.BX.value(), S.BY.value(), S.IR2);
    rt.line(51, 350, static_cast<float>(S.BX + 1), S.BY.value(), S.IR2);
    rt.label(40, 352, "Ｏ", 9);
    rt.label(600, 352, "Ａ", S.IR1);
    rt.label(static_cast<float>(S.BX - 32), S.BY.value(), "Ｂ", S.IR2);
}

// The fixed pause between the two sweeps: 60000 polls and nothing else.
void Lesson::delay_subroutine() { counted_wait(rt, S.C, 1, 60000); }

}  // namespace lesson
