#include <cmath>
#include <string_view>

#include "lesson/counted_loop.h"
#include "lesson/lesson.h"
#include "lesson/program_constants.h"
#include "runtime/text_functions.h"

namespace lesson {

using runtime::DrawMode;
using runtime::PrintEnd;

namespace {

// Row 22 texts of the construction. The prompt's fields take the lower and
// the upper limit of the distance.
constexpr std::string_view DistancePromptFormat = "距離を入力して下さい。（ ##.# ～ ###）";
constexpr std::string_view DemonstrationChoice = "デモ＝０";
// A rejected value is blanked from the prompt column over this many columns,
// which takes in the prompt, the input prompt and the longest answer.
constexpr int RejectedBlankColumns = 70;
constexpr float LowerLimitMarginCm = 0.1f;

}  // namespace

double Lesson::two_point_lower_limit_cm() const { return S.HANMIN * 15 / 400 + LowerLimitMarginCm; }

double Lesson::two_point_half_chord() const {
    return runtime::int_floor(std::sqrt(std::pow(double{S.I}, 2) - std::pow(double{S.HANMIN}, 2)));
}

// The pupil types distances in centimetres until 0 asks for the
// demonstration. Each accepted distance sweeps a radius line around A and
// then around B, marks and stores the crossing points, waits in the pause
// handler and redraws the figure with every point found so far. The trap is
// not touched here; the pause handler disarms it.
void Lesson::two_point_construction() {
    for (;;) {
        rt.locate(TwoPointPromptColumn, PromptRow);
        rt.print_using(DistancePromptFormat,
                       {static_cast<float>(two_point_lower_limit_cm()), S.CM.value()});
        S.XX = rt.input_number(DemonstrationChoice);
        if (S.XX == 0) {
            return;
        }
        // The check uses the exact lower limit, not the one shown rounded to
        // a tenth, so a value shown as the limit may still be too small.
        auto const lower_limit_cm = two_point_lower_limit_cm();
        if (S.XX < lower_limit_cm || S.XX > S.CM) {
            rt.locate(TwoPointPromptColumn, PromptRow);
            rt.print(runtime::spaces(RejectedBlankColumns), PrintEnd::LineEnd);
            continue;
        }
        DRAWAB();
        S.I = S.XX * 400 / 15;
        S.HN = SweepDotRadius;
        S.ST = 3;
        two_point_sweep(S.AX, S.AY, 1, 360, S.IR1);
        two_point_sweep(S.BX, S.BY, 180, 538, S.IR2);
        S.CYUSHIN1 = S.AY - two_point_half_chord();
        S.CYUSHIN2 = S.AY + two_point_half_chord();
        S.II = S.II + 1;
        S.TEN.set(S.II, two_point_half_chord());
        rt.trace("point", {{"index", S.II.value()}, {"value", S.TEN.get(S.II).value()}});
        auto const bisector_x = static_cast<float>(S.AX + S.HANMIN + 1);
        rt.disc(bisector_x, S.CYUSHIN1.value(), PointRadius, LocusColour);
        rt.disc(bisector_x, S.CYUSHIN2.value(), PointRadius, LocusColour);
        point_found(bisector_x, S.CYUSHIN1.value());
        point_found(bisector_x, S.CYUSHIN2.value());
        pause_handler();
        // Clearing takes the circles, the sweep dots, the cuts of the erased
        // radius lines and the row 22 texts away in one go.
        rt.cls();
        DRAWAB();
        two_point_draw_stored_points();
    }
}

// Each step redraws the figure after drawing its radius line and dot, then
// erases the line and draws the dot again, since the erased line cut into
// it. The figure is not redrawn after the erase: the last line of a sweep
// leaves its cut in the dot of the centre and in the baseline bar.
void Lesson::two_point_sweep(Single const& centre_x, Single const& centre_y, double first_angle_deg,
                             double angle_limit_deg, Single const& colour) {
    counted_loop(rt, S.JJ, first_angle_deg, angle_limit_deg, S.ST, [&] {
        S.RD = S.JJ / 180 * Pi;
        S.XXX = std::cos(double{S.RD}) * S.I + centre_x;
        S.YYY = std::sin(double{S.RD}) * S.I + centre_y;
        rt.line(centre_x.value(), centre_y.value(), S.XXX.value(), S.YYY.value(),
                SweepStrokeColour);
        rt.disc(S.XXX.value(), S.YYY.value(), S.HN.value(), colour);
        DRAWAB();
        rt.line(centre_x.value(), centre_y.value(), S.XXX.value(), S.YYY.value(), SweepStrokeColour,
                DrawMode::Erase);
        rt.disc(S.XXX.value(), S.YYY.value(), S.HN.value(), colour);
    });
}

// All stored points stand on the one vertical line x = AX + HANMIN + 1, a
// stored half-chord above and below the line AB. The loop runs its body
// before its first test, so a caller with nothing stored must not call it.
void Lesson::two_point_draw_stored_points() {
    counted_loop(rt, S.JJ, 1, S.II, 1, [&] {
        S.CYUSHIN1 = S.AY - S.TEN.get(S.JJ);
        S.CYUSHIN2 = S.AY + S.TEN.get(S.JJ);
        auto const bisector_x = static_cast<float>(S.AX + S.HANMIN + 1);
        rt.disc(bisector_x, S.CYUSHIN1.value(), PointRadius, LocusColour);
        rt.disc(bisector_x, S.CYUSHIN2.value(), PointRadius, LocusColour);
    });
}

}  // namespace lesson
