#include "lesson/lesson.h"

namespace lesson {

// The two-line lesson: until it is built, choosing it leads straight on to
// the end prompt.
Stage Lesson::two_line() {
    rt.trace("stage", {{"stage", "two-line"}});
    rt.cls();
    return Stage::EndPrompt;
}

}  // namespace lesson
