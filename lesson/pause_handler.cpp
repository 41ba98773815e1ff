#include "lesson/lesson.h"
#include "lesson/program_constants.h"

namespace lesson {

using runtime::PrintEnd;

// Shows the request for a key, waits for any key and beeps once. It disarms
// the trap first and returns with it disarmed; what it overwrote on row 22
// is left for whoever runs next to redraw.
void Lesson::pause_handler() {
    rt.trace("pause");
    rt.key_off();
    rt.locate(7, PromptRow);
    rt.print("エンターキーを押して下さい。                           ", PrintEnd::Stay);
    do {
        S.A = rt.inkey();
    } while (rt.equals(S.A, ""));
    beep_subroutine();
    rt.trace("resume");
}

void Lesson::beep_subroutine() { rt.beep(); }

}  // namespace lesson
