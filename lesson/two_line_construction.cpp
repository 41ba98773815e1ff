#include <cmath>
#include <cstdint>
#include <string_view>

#include "lesson/counted_loop.h"
#include "lesson/lesson.h"
#include "lesson/program_constants.h"

namespace lesson {

using runtime::DrawMode;
using runtime::PrintEnd;

namespace {

// A right angle as the program writes it, a single-precision value.
constexpr float RightAngle = 1.570795f;

constexpr std::string_view DistancePrompt = "直線との距離を入力して下さい。（１～１３）　デモ＝０";
// The answer follows the prompt from column 59: a rejected answer is blanked
// from its first column, an accepted one from its second.
constexpr int RejectedAnswerColumn = 59;
constexpr std::string_view RejectedAnswerBlank = "      ";
constexpr int AcceptedAnswerColumn = 60;
constexpr std::string_view AcceptedAnswerBlank = "             ";
// How long each step of a sweep holds its stroke.
constexpr int SweepStepWaitPolls = 30000;

// One typed unit of distance is 26 pixels.
double distance_px(double typed_units) { return typed_units * 20 * 13 / 10; }

}  // namespace

// Draws a filled dot of radius 3 in colour 5 at every point stored so far in
// this pass. The guard matters: the counted loop runs its body once before
// its first test, so without it an empty list would read entry 1.
void Lesson::two_line_draw_stored_points() {
    if (S.II != 0) {
        counted_loop(rt, S.MM, 1, S.II, 1, [this] {
            rt.disc(S.TEN.get(S.MM).value(), S.TEM.get(S.MM).value(), PointRadius, LocusColour);
        });
    }
}

// The manual construction: asks for a distance from 1 to 13 (0 leaves for the
// demonstration), sweeps along the parallel to OA and then along the parallel
// to OB at that distance, and marks and stores their crossing point, which
// lies on the bisector of the angle AOB. Returns when 0 is typed, with II,
// TEN and TEM holding the points found.
void Lesson::two_line_construction() {
    for (;;) {
        rt.cls();
        DRAWLINES();
        two_line_draw_stored_points();

        for (;;) {
            rt.locate(TwoLinePromptColumn, PromptRow);
            S.XX = rt.input_number(DistancePrompt);
            if (!(S.XX < 0 || S.XX > 13)) {
                break;
            }
            // No message and no beep: only the answer field is blanked.
            rt.locate(RejectedAnswerColumn, PromptRow);
            rt.print(RejectedAnswerBlank, PrintEnd::Stay);
        }
        rt.locate(AcceptedAnswerColumn, PromptRow);
        rt.print(AcceptedAnswerBlank, PrintEnd::Stay);
        if (S.XX == 0) {
            return;
        }

        S.SS = distance_px(S.XX);
        // The upper end of the parallel to OB works the distance out again
        // from XX, unrounded, rather than reading SS.
        S.BBX = S.BX + distance_px(S.XX) / std::sin(S.RRD);
        S.BC = S.SS / std::tan(S.RRD) + 50;

        two_line_sweep_along_oa();
        delay_subroutine();
        // The horizontal and vertical extent of a segment of length SS at
        // right angles to OB.
        S.KK = S.SS * std::cos(RightAngle - S.RRD);
        S.KKK = S.SS * std::sin(RightAngle - S.RRD);
        two_line_sweep_along_ob();
        beep_subroutine();

        // The crossing point of the two parallels, 3 pixels to its right.
        S.II = S.II + 1;
        S.TEN.set(S.II, S.BC + S.SS / std::sin(S.RRD) + 3);
        S.TEM.set(S.II, 350 - S.SS);
        rt.trace("point", {{"index", static_cast<std::int64_t>(S.II)},
                           {"x", S.TEN.get(S.II).value()},
                           {"y", S.TEM.get(S.II).value()}});
        rt.disc(S.TEN.get(S.II).value(), S.TEM.get(S.II).value(), PointRadius, LocusColour);
        point_found(S.TEN.get(S.II).value(), S.TEM.get(S.II).value());
        // The sweeps' erasing strokes have cut into the lines and labels.
        DRAWLINES();
        rt.disc(S.TEN.get(S.II).value(), S.TEM.get(S.II).value(), PointRadius, LocusColour);
        pause_handler();
    }
}

// A white segment of height SS standing on OA moves right in steps of ST
// from where the parallel to OA meets OB; one step ahead of it a dot in OA's
// colour marks its top. The segment starts one pixel above OA, so erasing it
// leaves OA whole.
void Lesson::two_line_sweep_along_oa() {
    counted_loop(rt, S.JJ, S.BC, 630, S.ST, [this] {
        auto const top_y = static_cast<float>(350 - S.SS);
        rt.line(S.JJ.value(), 349, S.JJ.value(), top_y, SweepStrokeColour);
        counted_wait(rt, S.KK, 1, SweepStepWaitPolls);
        rt.disc(static_cast<float>(S.JJ + S.ST), top_y, S.HN.value(), S.IR1);
        rt.line(S.JJ.value(), 349, S.JJ.value(), top_y, SweepStrokeColour, DrawMode::Erase);
    });
}

// A dot in OB's colour climbs the parallel to OB from its foot on OA up to
// the height of B, STT pixels further right at each position; at each one a
// white segment of length SS at right angles to OB flashes towards OB. The
// segment stops 2 pixels short of OB, so erasing it leaves OB whole; the dot
// is drawn again because the erasing stroke cut into it.
void Lesson::two_line_sweep_along_ob() {
    counted_loop(rt, S.JJ, 50 + S.SS / std::sin(S.RRD), S.BBX, S.STT, [this] {
        S.JJJ = 350 - ((350 - S.BY) / ((S.BBX - 50) - S.SS / std::sin(S.RRD))) *
                          ((S.JJ - 50) - S.SS / std::sin(S.RRD));
        auto const end_x = static_cast<float>(S.JJ - S.KK + 2);
        auto const end_y = static_cast<float>(S.JJJ - S.KKK);
        rt.disc(S.JJ.value(), S.JJJ.value(), S.HN.value(), S.IR2);
        rt.line(S.JJ.value(), S.JJJ.value(), end_x, end_y, SweepStrokeColour);
        counted_wait(rt, S.NN, 1, SweepStepWaitPolls);
        rt.line(S.JJ.value(), S.JJJ.value(), end_x, end_y, SweepStrokeColour, DrawMode::Erase);
        rt.disc(S.JJ.value(), S.JJJ.value(), S.HN.value(), S.IR2);
    });
}

}  // namespace lesson
