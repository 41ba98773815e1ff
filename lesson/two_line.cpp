#include "lesson/lesson.h"

namespace lesson {

// The two-line lesson: the set-up and figure, the manual construction until
// the pupil types 0, then the demonstration; it always ends at the end
// prompt.
Stage Lesson::two_line() {
    two_line_set_up();
    two_line_construction();
    two_line_demonstration();
    return Stage::EndPrompt;
}

}  // namespace lesson
