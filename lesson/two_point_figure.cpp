#include "lesson/lesson.h"
#include "lesson/program_constants.h"

namespace lesson {

// Places A and B at random on the line y = 200, works out the lesson's two
// scale values and draws the figure. The random draws continue the sequence
// seeded at start-up, so every pass shows a new figure; the points of an
// earlier pass are forgotten by setting II to 0 alone.
void Lesson::two_point_set_up() {
    rt.cls();
    S.II = 0;
    S.AY = 200;
    S.BY = 200;
    S.IR1 = ColourOfA;
    S.IR2 = ColourOfB;
    S.AX = 100 + 200 * double{rt.rnd()};
    S.BX = 400 + 100 * double{rt.rnd()};
    S.HANMIN = runtime::int_floor((S.BX - S.AX) / 2);
    S.CM = runtime::int_floor((S.BX - S.AX) * 15 / 400);
    rt.trace("stage", {{"stage", "two-point"},
                       {"AX", S.AX.value()},
                       {"BX", S.BX.value()},
                       {"HANMIN", S.HANMIN.value()},
                       {"CM", S.CM.value()}});
    DRAWAB();
}

// The figure: the dots and labels of A and B, then the baseline bar over the
// middle rows of both dots. It changes no variable, so any step that may
// have damaged the figure can simply call it again.
void Lesson::DRAWAB() {
    rt.disc(S.AX.value(), S.AY.value(), PointRadius, S.IR1);
    rt.label(static_cast<float>(S.AX - 8), static_cast<float>(S.AY - 20), "Ａ", S.IR1);
    rt.disc(S.BX.value(), S.BY.value(), PointRadius, S.IR2);
    rt.label(static_cast<float>(S.BX - 8), static_cast<float>(S.BY - 20), "Ｂ", S.IR2);
    rt.box(0, static_cast<float>(S.AY - 1), RightEdgePx, static_cast<float>(S.AY + 1), 15);
}

}  // namespace lesson
