#include "lesson/lesson.h"
#include "lesson/program_constants.h"
#include "runtime/text_functions.h"

namespace lesson {

namespace {

// The upper bound the point arrays are created with.
constexpr long long StoredPointBound = 30;

}  // namespace

// Creates the point arrays, seeds the random numbers from the seconds of the
// clock, sets the drawing area and arms the F1 trap. It draws nothing.
Stage Lesson::start_up() {
    S.TEN.dimension(StoredPointBound);
    S.TEM.dimension(StoredPointBound);
    rt.randomize(runtime::text_value(runtime::right_text(rt.time_text(), 2)));
    rt.set_window(0, 0, RightEdgePx, 429);
    rt.on_key_gosub([this] { pause_handler(); });
    rt.key_on();
    return Stage::Menu;
}

}  // namespace lesson
