/*
 * Passes the stage each run returns to the next dispatch; the loop has no exit of its own.
 */
#include "lesson/lesson.h"

namespace lesson {

void Lesson::run() {
    auto stage = Stage::StartUp;
    for (;;) {
        stage = run_stage(stage);
    }
}

Stage Lesson::run_stage(Stage stage) {
    switch (stage) {
    case Stage::StartUp: return start_up();
    case Stage::Menu: return menu();
    case Stage::TwoPoint: return two_point();
    case Stage::TwoLine: return two_line();
    case Stage::EndPrompt: return end_prompt();
    }
    // Reached only by a value outside the five enumerators.
    return Stage::Menu;
}

}  // namespace lesson
