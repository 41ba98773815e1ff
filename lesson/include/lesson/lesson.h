#pragma once

#include <functional>
#include <utility>

#include "lesson/line_numbers.h"
#include "lesson/program_state.h"
#include "runtime/screen.h"

namespace lesson {

// The stages of the program. Each stage runs to its end and returns the one
// that follows, so the transitions never pile up calls.
enum class Stage { StartUp, Menu, TwoPoint, TwoLine, EndPrompt };

// A point of the locus where the picture shows it, in picture pixels.
struct LocusPoint {
    float x_px = 0;
    float y_px = 0;
};

// The lesson program: its variables, its stages and the routines they share.
// It talks to the screen runtime only.
class Lesson {
public:
    // The screen's fatal error report numbers the lesson's lines from here
    // on as line_numbers.h says.
    explicit Lesson(runtime::Screen& screen) : rt(screen) { rt.number_lines(reported_line); }

    // Runs from start-up until the program ends; ending unwinds out of here.
    void run();
    Stage run_stage(Stage stage);

    ProgramState& state() { return S; }

    // Told of each point of the locus that a construction finds, where the
    // picture shows it, as it is found: both of a two-point pass's pair, the
    // one above AB first. The trace's point event says the same in the
    // lesson's own values.
    void on_point_found(std::function<void(LocusPoint)> listener) {
        m_point_found = std::move(listener);
    }

    // Stages.
    Stage start_up();
    Stage menu();
    Stage two_point();
    Stage two_line();
    Stage end_prompt();

    // Shared routines.
    void pause_handler();
    void beep_subroutine();

    // The two-point lesson (two_point_*.cpp): set-up and figure, manual
    // construction, demonstration.
    void two_point_set_up();
    void two_point_construction();
    void two_point_demonstration();
    void DRAWAB();
    // One sweep of the construction: the radius line turns around the centre
    // in steps of ST degrees, from the first angle while the angle does not
    // pass the limit, leaving a dot of radius HN in the given colour at every
    // step.
    void two_point_sweep(Single const& centre_x, Single const& centre_y, double first_angle_deg,
                         double angle_limit_deg, Single const& colour);
    // Draws every stored point pair, JJ from 1 to II; II must be at least 1.
    void two_point_draw_stored_points();
    // INT(SQR(I^2 - HANMIN^2)): how far both crossing points of the circles
    // of radius I lie from the line AB.
    double two_point_half_chord() const;
    // The lower limit of the typed distance, exact, before it is rounded for
    // the prompt.
    double two_point_lower_limit_cm() const;

    // The two-line lesson (two_line_*.cpp).
    void two_line_set_up();
    void two_line_construction();
    void two_line_demonstration();
    void DRAWLINES();
    void delay_subroutine();
    // The stored points as dots; the OA sweep and the OB sweep of one
    // distance.
    void two_line_draw_stored_points();
    void two_line_sweep_along_oa();
    void two_line_sweep_along_ob();

private:
    void point_found(float x_px, float y_px) const;

    runtime::Screen& rt;
    ProgramState S;
    std::function<void(LocusPoint)> m_point_found;
};

}  // namespace lesson
