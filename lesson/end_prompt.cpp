#include "lesson/lesson.h"
#include "lesson/program_constants.h"

namespace lesson {

using runtime::PrintEnd;

// Asks whether to quit: "1" ends the program, "9" goes back to the menu, any
// other key is ignored. The trap is disarmed first, so F1 does nothing here.
Stage Lesson::end_prompt() {
    rt.trace("stage", {{"stage", "end-prompt"}});
    rt.key_off();
    rt.locate(5, PromptRow);
    rt.print("終了しますか。（Ｙ＝１，Ｎ＝９）                    ", PrintEnd::Stay);
    for (;;) {
        do {
            S.A = rt.inkey();
        } while (rt.equals(S.A, ""));
        if (rt.equals(S.A, "1")) {
            rt.end();
        }
        if (rt.equals(S.A, "9")) {
            return Stage::Menu;
        }
    }
}

}  // namespace lesson
