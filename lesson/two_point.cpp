#include "lesson/lesson.h"

namespace lesson {

// The two-point lesson: until it is built, choosing it leads straight on to
// the end prompt.
Stage Lesson::two_point() {
    rt.trace("stage", {{"stage", "two-point"}});
    rt.cls();
    return Stage::EndPrompt;
}

}  // namespace lesson
