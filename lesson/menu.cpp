#include "lesson/lesson.h"

namespace lesson {

using runtime::PrintEnd;

// The home screen: names the two lessons and waits for "1" or "2"; every
// other key is ignored without a trace.
Stage Lesson::menu() {
    rt.trace("stage", {{"stage", "menu"}});
    rt.cls();
    S.II = 0;
    rt.locate(20, 6);
    rt.print("１．２点から等しい距離にある点の集合", PrintEnd::LineEnd);
    rt.locate(20, 10);
    rt.print("２．２直線から等しい距離にある点の集合", PrintEnd::LineEnd);
    rt.color(5);
    rt.locate(24, 15);
    rt.print("１または２の番号を入力して下さい。", PrintEnd::LineEnd);
    rt.color(7);
    for (;;) {
        S.A = rt.input_chars(1);
        if (rt.equals(S.A, "1")) {
            return Stage::TwoPoint;
        }
        if (rt.equals(S.A, "2")) {
            return Stage::TwoLine;
        }
    }
}

}  // namespace lesson
