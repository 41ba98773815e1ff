/*
 * Runs the program as an endless chain of stages, in which each stage's function returns the stage
 * to run next.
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
    // A stage value that matches no case leads to the menu.
    return Stage::Menu;
}

void Lesson::point_found(float x_px, float y_px) const {
    if (m_point_found) {
        m_point_found(LocusPoint{x_px, y_px});
    }
}

}  // namespace lesson
