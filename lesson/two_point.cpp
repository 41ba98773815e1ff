#include "lesson/lesson.h"

namespace lesson {

// The two-point lesson: the figure, the pupil's distances until 0 is typed,
// then the demonstration, which hands over to the end prompt.
Stage Lesson::two_point() {
    two_point_set_up();
    two_point_construction();
    two_point_demonstration();
    return Stage::EndPrompt;
}

}  // namespace lesson
