#include "lesson/counted_loop.h"
#include "lesson/lesson.h"
#include "lesson/program_constants.h"

namespace lesson {

using runtime::PrintEnd;

namespace {

constexpr float CrossingMarkRadius = 1.11f;

}  // namespace

// Grows two equal circles around A and B from the radius at which they
// touch to 100 pixels beyond it, two pixels a step, and draws the piece of
// the bisector between their crossing points; the pieces stay, so the
// bisector grows outward. The trap is disarmed while a step draws and armed
// for its wait, the erasing of its circles and the next step's hint; it is
// still armed when the end prompt takes over.
void Lesson::two_point_demonstration() {
    rt.key_on();
    counted_loop(rt, S.I, S.HANMIN, S.HANMIN + 100, 2, [&] {
        rt.locate(TwoPointPromptColumn, PromptRow);
        rt.print(DemonstrationHint, PrintEnd::Stay);
        rt.key_off();
        DRAWAB();
        rt.circle(S.AX.value(), S.AY.value(), S.I.value(), S.IR1);
        rt.circle(S.BX.value(), S.BY.value(), S.I.value(), S.IR2);
        S.CYUSHIN1 = S.AY - two_point_half_chord();
        S.CYUSHIN2 = S.AY + two_point_half_chord();
        rt.box(static_cast<float>(S.AX + S.HANMIN - 1), S.CYUSHIN1.value(),
               static_cast<float>(S.AX + S.HANMIN + 1), S.CYUSHIN2.value(), LocusColour);
        auto const bisector_x = static_cast<float>(S.AX + S.HANMIN + 1);
        rt.disc(bisector_x, S.CYUSHIN1.value(), CrossingMarkRadius, 3);
        rt.disc(bisector_x, S.CYUSHIN2.value(), CrossingMarkRadius, 3);
        if (S.II != 0) {
            two_point_draw_stored_points();
        }
        rt.key_on();
        counted_wait(rt, S.MM, 1, 200000);
        // The background colour also blanks what the circles pass over, such
        // as the baseline bar and stored points; the next step's figure and
        // points draw those again, but nothing follows the last step.
        rt.circle(S.AX.value(), S.AY.value(), S.I.value(), BackgroundColour);
        rt.circle(S.BX.value(), S.BY.value(), S.I.value(), BackgroundColour);
    });
}

}  // namespace lesson
