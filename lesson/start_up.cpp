#include "lesson/lesson.h"
#include "runtime/text_functions.h"

namespace lesson {

// Creates the point arrays, seeds the random numbers from the seconds of the
// clock, sets the drawing area and arms the F1 trap. It draws nothing.
Stage Lesson::start_up() {
    S.TEN.dimension(30);
    S.TEM.dimension(30);
    rt.randomize(runtime::text_value(runtime::right_text(rt.time_text(), 2)));
    rt.set_window(0, 0, 639, 429);
    rt.on_key_gosub([this] { pause_handler(); });
    rt.key_on();
    return Stage::Menu;
}

}  // namespace lesson
