#include <cmath>

#include "lesson/counted_loop.h"
#include "lesson/lesson.h"
#include "lesson/program_constants.h"

namespace lesson {

using runtime::PrintEnd;

// Grows the distance by itself, 10 pixels a step for 30 steps: each step
// draws the parallels to OB and OA at that distance and the bisector piece
// from O to their crossing, holds them for 1000000 polls and erases the two
// parallels. The bisector pieces stay, so the bisector grows out from O.
// Each step registers the pause handler again and arms the trap after its
// hint, so F1 can pause any step; a pause leaves the trap disarmed until the
// next step. The trap is still armed when this returns.
void Lesson::two_line_demonstration() {
    rt.cls();
    DRAWLINES();
    two_line_draw_stored_points();
    S.CC = 30;
    counted_loop(rt, S.XX, 1, S.CC, 1, [this] {
        rt.locate(TwoLinePromptColumn, PromptRow);
        rt.print(DemonstrationHint, PrintEnd::Stay);
        rt.on_key_gosub([this] { pause_handler(); });
        rt.key_on();
        S.SS = S.XX * 10;
        S.BBX = S.BX + (S.XX * 10) / std::sin(S.RRD);
        // The parallel to OB starts 2 pixels left of and above its foot on
        // OA, so it never touches OA.
        auto const ob_foot_x = static_cast<float>(48 + S.SS / std::sin(S.RRD));
        rt.line(ob_foot_x, 348, S.BBX.value(), S.BY.value(), S.IR2);
        S.BC = S.SS / std::tan(S.RRD) + 50;
        // The parallel to OA starts 4 pixels right of OB.
        auto const oa_left_x = static_cast<float>(S.BC + 4);
        auto const oa_y = static_cast<float>(350 - S.SS);
        rt.line(oa_left_x, oa_y, RightEdgePx, oa_y, S.IR1);
        rt.line(50, 350, static_cast<float>(S.BC + S.SS / std::sin(S.RRD)), oa_y, LocusColour);
        DRAWLINES();
        counted_wait(rt, S.KK, 1, 1000000);
        rt.line(ob_foot_x, 348, S.BBX.value(), S.BY.value(), BackgroundColour);
        rt.line(oa_left_x, oa_y, RightEdgePx, oa_y, BackgroundColour);
    });
}

}  // namespace lesson
