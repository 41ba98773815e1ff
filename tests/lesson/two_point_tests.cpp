// The two-point lesson driven headless: whole runs from the menu with fixed
// seeds and key scripts, and single stages run on a figure set directly where
// a case needs particular numbers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

using runtime::PrintEnd;
using test::event_time;
using test::run_keys;
using test::RunResult;
using test::RunSettings;

// A and B as the set-up would leave them, with the scale values that belong
// to them.
struct Figure {
    double ax;
    double bx;
    double hanmin;
    double cm;
};

// AB = 300: the points found stand on x = 251, the lower limit is 5.725 cm.
constexpr Figure EvenFigure{100, 400, 150, 11};
// AB = 399 and the longest distance puts both crossing points off the area.
constexpr Figure WideFigure{100, 499, 199, 14};
// The lower limit lies just above 2 cm (shown as 2.0) and just below it.
constexpr Figure LimitAbove2Figure{100, 202, 51, 3};
constexpr Figure LimitBelow2Figure{100, 200.5, 50, 3};
// AB = 200: the last demonstration step has the half-chord 173.
constexpr Figure MidFigure{200, 400, 100, 7};

void set_figure(lesson::Lesson& lesson, Figure const& figure) {
    auto& s = lesson.state();
    s.TEN.dimension(30);
    s.TEM.dimension(30);
    s.II = 0;
    s.AY = 200;
    s.BY = 200;
    s.IR1 = 11;
    s.IR2 = 13;
    s.AX = figure.ax;
    s.BX = figure.bx;
    s.HANMIN = figure.hanmin;
    s.CM = figure.cm;
}

// The construction on a drawn figure, as the set-up hands it over.
RunResult run_construction(Figure const& figure, std::string keys) {
    RunSettings settings;
    settings.keys = std::move(keys);
    settings.program = [figure](runtime::Screen&, lesson::Lesson& lesson) {
        set_figure(lesson, figure);
        lesson.DRAWAB();
        lesson.two_point_construction();
    };
    return test::run_program(settings);
}

std::string trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The pixel that a logical coordinate names.
int pixel(double value) { return static_cast<int>(std::floor(value + 0.5)); }

std::string first_event(RunResult const& result, std::string const& event) {
    auto const found = result.events(event);
    return found.empty() ? std::string() : found.front();
}

// The prompt of the figures with CM = 3 and a lower limit shown as 2.0.
std::string const LimitNear2Prompt = "     距離を入力して下さい。（  2.0 ～   3）デモ＝０? ";

// A label drawn alone at the origin.
RunResult label_alone(char const* text, int colour) {
    RunSettings settings;
    settings.program = [text, colour](runtime::Screen& screen, lesson::Lesson&) {
        screen.label(0, 0, text, colour);
    };
    return test::run_program(settings);
}

TEST(TwoPointFigure, draws_both_dots_under_the_bar_and_their_labels_above) {
    auto const glyph_a = label_alone("Ａ", 11);
    auto const glyph_b = label_alone("Ｂ", 13);
    for (std::uint32_t const seed : {1u, 2u, 3u, 42u}) {
        SCOPED_TRACE(seed);
        auto const result = run_keys("1", seed);
        auto const stages = result.events("stage");
        ASSERT_EQ(stages.size(), 2u);
        auto const& stage = stages[1];
        EXPECT_EQ(test::text_field(stage, "stage"), "two-point");
        auto const ax = test::number_field(stage, "AX");
        auto const bx = test::number_field(stage, "BX");
        EXPECT_GE(ax, 100);
        EXPECT_LE(ax, 300);
        EXPECT_GE(bx, 400);
        EXPECT_LE(bx, 500);
        EXPECT_EQ(test::number_field(stage, "HANMIN"), std::floor((bx - ax) / 2));
        EXPECT_EQ(test::number_field(stage, "CM"), std::floor((bx - ax) * 15 / 400));

        for (auto const& [x, colour] : {std::pair{ax, 11}, std::pair{bx, 13}}) {
            SCOPED_TRACE(colour);
            auto const cx = pixel(x);
            // The dot of radius 3 shows above and below the bar only.
            EXPECT_EQ(result.color_at(cx, 197), colour);
            EXPECT_EQ(result.color_at(cx - 2, 198), colour);
            EXPECT_EQ(result.color_at(cx + 2, 202), colour);
            EXPECT_EQ(result.color_at(cx, 203), colour);
            EXPECT_EQ(result.color_at(cx, 200), 15);
            EXPECT_EQ(result.color_at(cx + 3, 198), 0);
            EXPECT_EQ(result.color_at(cx, 204), 0);
            // The label's 16 by 16 cell starts at (x - 8, 180), its glyph
            // the one drawn alone at the origin; nothing lies in the gap
            // down to the dot.
            auto const& glyph = colour == 11 ? glyph_a : glyph_b;
            auto const left = pixel(x - 8);
            for (int y = 0; y < 16; ++y) {
                for (int column = 0; column < 16; ++column) {
                    ASSERT_EQ(result.color_at(left + column, 180 + y), glyph.color_at(column, y))
                        << column << "," << y;
                }
            }
            for (int column = left - 1; column <= left + 16; ++column) {
                EXPECT_EQ(result.color_at(column, 179), 0) << column;
                EXPECT_EQ(result.color_at(column, 196), 0) << column;
            }
        }
        for (int column = 0; column < 640; ++column) {
            for (int y = 199; y <= 201; ++y) {
                ASSERT_EQ(result.color_at(column, y), 15) << column << "," << y;
            }
        }
        EXPECT_EQ(result.color_at(0, 198), 0);
        EXPECT_EQ(result.color_at(639, 202), 0);
    }
}

TEST(TwoPointConstruction, range_check_uses_the_exact_lower_limit_and_includes_cm) {
    struct Case {
        char const* name;
        Figure figure;
        char const* typed;
        bool accepted;
    };
    for (auto const& c : std::vector<Case>{
             {"2 below a limit just above 2", LimitAbove2Figure, "2", false},
             {"2 above a limit just below 2", LimitBelow2Figure, "2", true},
             {"the tenth above the limit shown", LimitAbove2Figure, "2.1", true},
             {"exactly CM", LimitAbove2Figure, "3", true},
             {"a tenth more than CM", LimitAbove2Figure, "3.1", false},
             {"a negative distance", LimitBelow2Figure, "-2", false},
         }) {
        SCOPED_TRACE(c.name);
        auto const result = run_construction(c.figure, std::string(c.typed) + "{Enter}{Enter}");
        EXPECT_EQ(result.events("point").size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(result.beeps, c.accepted ? 1 : 0);
        // Either way the program asks again, with an empty answer field.
        EXPECT_EQ(trimmed(result.row(22)), trimmed(LimitNear2Prompt));
    }
}

TEST(TwoPointConstruction, prompt_shows_the_limits_rounded) {
    auto const near_2 = run_construction(LimitAbove2Figure, "");
    EXPECT_EQ(trimmed(near_2.row(22)), trimmed(LimitNear2Prompt));
    auto const even = run_construction(EvenFigure, "");
    EXPECT_EQ(trimmed(even.row(22)), "     距離を入力して下さい。（  5.7 ～  11）デモ＝０?");
}

TEST(TwoPointConstruction, rejected_value_blanks_seventy_columns_from_column_five) {
    auto const run = [](std::string keys) {
        RunSettings settings;
        settings.keys = std::move(keys);
        settings.program = [](runtime::Screen& screen, lesson::Lesson& lesson) {
            screen.locate(0, 22);
            screen.print(std::string(80, 'X'), PrintEnd::Stay);
            set_figure(lesson, LimitAbove2Figure);
            lesson.two_point_construction();
        };
        return test::run_program(settings);
    };
    // The prompt ends at column 52 and the answer field blanks columns 53 to
    // 72; the blanking after a rejection reaches column 74.
    std::string const prompt = "XXXXX距離を入力して下さい。（  2.0 ～   3）デモ＝０? ";
    EXPECT_EQ(run("").row(22), prompt + std::string(20, ' ') + std::string(7, 'X'));
    EXPECT_EQ(run("9{Enter}").row(22), prompt + std::string(22, ' ') + std::string(5, 'X'));
}

TEST(TwoPointConstruction, point_off_the_drawing_area_is_stored_and_counted) {
    auto const result = run_construction(WideFigure, "14{Enter}{Enter}10{Enter}{Enter}");
    auto const points = result.events("point");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(test::number_field(points[0], "index"), 1);
    EXPECT_EQ(test::number_field(points[0], "value"), 315);
    EXPECT_EQ(test::number_field(points[1], "index"), 2);
    EXPECT_EQ(test::number_field(points[1], "value"), 177);
    // The second pair shows at x = 300; the first one (y = -115 and 515) is
    // nowhere on the area, not even clipped to its edge.
    EXPECT_EQ(result.color_at(300, 23), 5);
    EXPECT_EQ(result.color_at(303, 377), 5);
    for (int column = 0; column < 640; ++column) {
        for (int y : {0, 1, 2, 3, 426, 427, 428, 429}) {
            ASSERT_NE(result.color_at(column, y), 5) << column << "," << y;
        }
    }
}

TEST(TwoPointConstruction, tells_each_found_pair_where_it_is_drawn_the_upper_one_first) {
    // Distances 6 and 8 on the even figure: half-chords 55 and 151 about
    // y = 200 on x = 251; and a pair of the wide figure off the area.
    struct Case {
        Figure figure;
        std::string keys;
        std::vector<std::pair<float, float>> found;
    };
    std::vector<Case> const cases = {
        {EvenFigure, "6{Enter}{Enter}8{Enter}", {{251, 145}, {251, 255}, {251, 49}, {251, 351}}},
        {WideFigure, "14{Enter}", {{300, -115}, {300, 515}}},
    };
    for (auto const& test_case : cases) {
        SCOPED_TRACE(test_case.keys);
        std::vector<std::pair<float, float>> found;
        RunSettings settings;
        settings.keys = test_case.keys;
        settings.program = [&](runtime::Screen&, lesson::Lesson& lesson) {
            set_figure(lesson, test_case.figure);
            lesson.on_point_found(
                [&found](lesson::LocusPoint point) { found.emplace_back(point.x_px, point.y_px); });
            lesson.DRAWAB();
            lesson.two_point_construction();
        };
        auto const result = test::run_program(settings);
        EXPECT_EQ(found, test_case.found);
        // The run stops in the pause after the last pair, which is drawn
        // there (the sweeps after an earlier pair may cut into it).
        ASSERT_GE(found.size(), 2u);
        for (auto const& [x, y] : std::vector(found.end() - 2, found.end())) {
            if (y >= 0 && y < 430) {
                EXPECT_EQ(result.color_at(pixel(x), pixel(y)), 5) << x << "," << y;
            }
        }
    }
}

// The dot that a sweep leaves at an angle, worked out in single precision as
// the program does.
struct SweepDot {
    int x;
    int y;
};
SweepDot sweep_dot(double centre_x, double radius, double angle_deg) {
    auto const radians = static_cast<float>(angle_deg / 180 * 3.14159f);
    auto const x = static_cast<float>(std::cos(double{radians}) * radius + centre_x);
    auto const y = static_cast<float>(std::sin(double{radians}) * radius + 200);
    return {pixel(x), pixel(y)};
}

TEST(TwoPointConstruction, sweeps_leave_a_ring_of_dots_around_each_point) {
    // Distance 6 on the even figure: radius 160, crossing points (251, 145)
    // and (251, 255). The run stops while the pause handler waits.
    auto const result = run_construction(EvenFigure, "6{Enter}");
    ASSERT_EQ(result.events("pause").size(), 1u);
    auto const clear_of_bar_and_marks = [](SweepDot const& dot) {
        auto const near_mark = std::abs(dot.x - 251) <= 4 &&
                               (std::abs(dot.y - 145) <= 4 || std::abs(dot.y - 255) <= 4);
        auto const on_area = dot.x >= 0 && dot.x < 640 && dot.y >= 0 && dot.y < 430;
        auto const under_text = dot.y >= 22 * 16 && dot.y < 23 * 16;
        return on_area && !under_text && std::abs(dot.y - 200) > 1 && !near_mark;
    };
    int b_dots = 0;
    for (int angle = 180; angle <= 537; angle += 3) {
        auto const dot = sweep_dot(400, 160, angle);
        if (clear_of_bar_and_marks(dot)) {
            ++b_dots;
            EXPECT_EQ(result.color_at(dot.x, dot.y), 13) << angle;
        }
    }
    // Most of the ring lies clear of the bar, the marks and the text.
    EXPECT_GT(b_dots, 100);
    // The radius lines around B cut the dots of A's ring that lie inside B's
    // circle; the others stay whole.
    int a_dots = 0;
    for (int angle = 1; angle <= 358; angle += 3) {
        auto const dot = sweep_dot(100, 160, angle);
        if (clear_of_bar_and_marks(dot) && std::hypot(dot.x - 400, dot.y - 200) > 164) {
            ++a_dots;
            EXPECT_EQ(result.color_at(dot.x, dot.y), 11) << angle;
        }
    }
    EXPECT_GT(a_dots, 50);
    // Every radius line was erased again.
    for (int y = 0; y < 430; ++y) {
        if (y >= 199 && y <= 201) {
            continue;
        }
        for (int column = 0; column < 640; ++column) {
            ASSERT_NE(result.color_at(column, y), 15) << column << "," << y;
        }
    }
}

TEST(TwoPointConstruction, pause_keeps_the_last_cut_and_the_first_prompt_character) {
    // The last radius line around B runs from (400, 200) to (240.2, 208.4):
    // on row 200 from x = 390 to B's centre, on row 201 from 370 to 389.
    auto const paused = run_construction(EvenFigure, "6{Enter}");
    EXPECT_EQ(paused.color_at(400, 200), 0);
    EXPECT_EQ(paused.color_at(395, 200), 0);
    EXPECT_EQ(paused.color_at(390, 200), 0);
    EXPECT_EQ(paused.color_at(380, 201), 0);
    EXPECT_EQ(paused.color_at(395, 199), 15);
    EXPECT_EQ(paused.color_at(395, 201), 15);
    EXPECT_EQ(paused.color_at(401, 200), 15);
    EXPECT_EQ(paused.color_at(400, 198), 13);
    EXPECT_EQ(paused.color_at(400, 202), 13);
    EXPECT_EQ(paused.color_at(251, 145), 5);
    EXPECT_EQ(paused.color_at(251, 255), 5);
    EXPECT_EQ(paused.beeps, 0);
    EXPECT_EQ(trimmed(paused.row(22)), "     距エンターキーを押して下さい。");

    // After the key the screen holds the figure and the stored pair only.
    auto const redrawn = run_construction(EvenFigure, "6{Enter}{Enter}");
    EXPECT_EQ(redrawn.beeps, 1);
    EXPECT_EQ(redrawn.color_at(400, 200), 15);
    EXPECT_EQ(redrawn.color_at(395, 200), 15);
    EXPECT_EQ(redrawn.color_at(380, 201), 15);
    EXPECT_EQ(redrawn.color_at(251, 145), 5);
    EXPECT_EQ(redrawn.color_at(251, 255), 5);
    auto const ring_top = sweep_dot(400, 160, 270);
    EXPECT_EQ(paused.color_at(ring_top.x, ring_top.y), 13);
    EXPECT_EQ(redrawn.color_at(ring_top.x, ring_top.y), 0);
    EXPECT_EQ(trimmed(redrawn.row(22)), "     距離を入力して下さい。（  5.7 ～  11）デモ＝０?");
}

TEST(TwoPointConstruction, every_stored_point_is_drawn_again_beyond_thirty_distances) {
    std::string keys;
    for (int tenths = 60; tenths <= 90; ++tenths) {
        keys += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "{Enter}{Enter}";
    }
    auto const result = run_construction(EvenFigure, keys);
    auto const points = result.events("point");
    ASSERT_EQ(points.size(), 31u);
    EXPECT_EQ(result.beeps, 31);
    for (std::size_t k = 0; k < points.size(); ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(test::number_field(points[k], "index"), static_cast<double>(k + 1));
        auto const half_chord = static_cast<int>(test::number_field(points[k], "value"));
        // The rightmost pixel of each dot, clear of the text on row 22.
        EXPECT_EQ(result.color_at(254, 200 - half_chord), 5);
        if (200 + half_chord < 22 * 16 || 200 + half_chord >= 23 * 16) {
            EXPECT_EQ(result.color_at(254, 200 + half_chord), 5);
        }
    }
    EXPECT_EQ(test::number_field(points.back(), "value"), 187);
}

// The demonstration on a figure with stored points, stopped after
// `max_seconds` of virtual time, or at the end prompt that follows it.
RunResult run_demonstration(Figure const& figure, std::vector<float> stored, float stale,
                            double max_seconds, std::string keys = "") {
    RunSettings settings;
    settings.max_seconds = max_seconds;
    settings.keys = std::move(keys);
    settings.program = [figure, stored, stale](runtime::Screen& screen, lesson::Lesson& lesson) {
        // Registered as start-up does; the demonstration arms it itself.
        screen.on_key_gosub([&lesson] { lesson.pause_handler(); });
        set_figure(lesson, figure);
        auto& s = lesson.state();
        // An entry left over from an earlier pass, past the stored ones.
        s.TEN.set(static_cast<double>(stored.size() + 1), stale);
        for (auto const& value : stored) {
            s.II = s.II + 1;
            s.TEN.set(s.II, value);
        }
        lesson.two_point_demonstration();
        lesson.end_prompt();
    };
    return test::run_program(settings);
}

TEST(TwoPointDemonstration, first_step_draws_a_three_by_one_bar_and_both_marks_on_the_line) {
    struct Case {
        char const* name;
        std::vector<float> stored;
    };
    for (auto const& c : std::vector<Case>{{"nothing stored", {}}, {"two stored", {55, 100}}}) {
        SCOPED_TRACE(c.name);
        // The first wait runs from about 0.01 s to 0.21 s.
        auto const result = run_demonstration(EvenFigure, c.stored, 50, 0.1);
        EXPECT_EQ(result.status, 3);
        // The bar from x = 249 to 251 on row 200 only; the mark of radius
        // 1.11 at (251, 200) covers its two right pixels.
        EXPECT_EQ(result.color_at(249, 200), 5);
        EXPECT_EQ(result.color_at(249, 199), 15);
        EXPECT_EQ(result.color_at(249, 201), 15);
        EXPECT_EQ(result.color_at(248, 200), 15);
        for (auto const& [x, y] : {std::pair{251, 200}, std::pair{250, 200}, std::pair{252, 200},
                                   std::pair{251, 199}, std::pair{251, 201}}) {
            EXPECT_EQ(result.color_at(x, y), 3) << x << "," << y;
        }
        EXPECT_EQ(result.color_at(252, 199), 15);
        EXPECT_EQ(result.color_at(253, 200), 15);
        // The circles of radius 150.
        EXPECT_EQ(result.color_at(100, 50), 11);
        EXPECT_EQ(result.color_at(400, 350), 13);
        // The stored points, and never the entry beyond II.
        for (auto const half_chord : c.stored) {
            auto const h = static_cast<int>(half_chord);
            EXPECT_EQ(result.color_at(254, 200 - h), 5) << h;
            EXPECT_EQ(result.color_at(254, 200 + h), 5) << h;
        }
        EXPECT_EQ(result.color_at(254, 150), 0);
        EXPECT_EQ(result.color_at(254, 250), 0);
        EXPECT_EQ(trimmed(result.row(22)), "     一時停止の時は、Ｆ１を押して下さい。");
    }
}

TEST(TwoPointDemonstration, last_step_draws_the_longest_bar_and_its_circles_stay_cut_in) {
    // The whole demonstration, up to the end prompt that follows it.
    auto const whole = run_demonstration(MidFigure, {}, 0, 3600);
    auto const end_prompt_s = event_time(whole.events("stage").back());
    EXPECT_EQ(test::text_field(whole.events("stage").back(), "stage"), "end-prompt");
    // 51 steps of 200000 polls and 12 drawings each.
    EXPECT_NEAR(end_prompt_s, 51 * (0.2 + 0.012), 0.01);

    // Stopped inside the last step's wait: radius 200, half-chord 173.
    auto const last = run_demonstration(MidFigure, {}, 0, end_prompt_s - 0.1);
    EXPECT_EQ(last.status, 3);
    EXPECT_EQ(last.color_at(299, 27), 5);
    EXPECT_EQ(last.color_at(299, 373), 5);
    EXPECT_NE(last.color_at(299, 26), 5);
    EXPECT_NE(last.color_at(299, 374), 5);
    EXPECT_EQ(last.color_at(301, 27), 3);
    EXPECT_EQ(last.color_at(301, 373), 3);
    EXPECT_EQ(last.color_at(200, 0), 11);
    EXPECT_EQ(last.color_at(400, 400), 13);

    // At the end prompt the last circles are erased and nothing is drawn
    // again: where they crossed the bar and the dots, the pixels stay 0. The
    // cuts of the step before were mended by the last step's figure.
    EXPECT_EQ(whole.color_at(200, 0), 0);
    EXPECT_EQ(whole.color_at(600, 200), 0);
    EXPECT_EQ(whole.color_at(600, 199), 0);
    EXPECT_EQ(whole.color_at(200, 197), 0);
    EXPECT_EQ(whole.color_at(400, 203), 0);
    EXPECT_EQ(whole.color_at(598, 200), 15);
    EXPECT_EQ(whole.color_at(199, 198), 11);
    EXPECT_EQ(whole.color_at(299, 100), 5);
    EXPECT_EQ(trimmed(whole.row(22)), "     終了しますか。（Ｙ＝１，Ｎ＝９）");
}

// A pass on seed 29 (HANMIN 149, CM 11): "0" at once starts the
// demonstration.
constexpr std::uint32_t Seed = 29;

TEST(TwoPointDemonstration, pause_during_a_wait_adds_only_its_own_waiting) {
    auto const plain = run_keys("10{Enter}", Seed);
    auto const paused = run_keys("10{Enter}{wait 1}{F1}{wait 2}{Enter}", Seed);
    ASSERT_EQ(paused.events("pause").size(), 1u);
    EXPECT_EQ(paused.beeps, 1);
    auto const pause_s = event_time(first_event(paused, "pause"));
    auto const resume_s = event_time(first_event(paused, "resume"));
    EXPECT_GT(resume_s - pause_s, 1.9);
    auto const plain_end_s = event_time(plain.events("stage").back());
    auto const paused_end_s = event_time(paused.events("stage").back());
    EXPECT_NEAR(paused_end_s - plain_end_s, resume_s - pause_s, 1e-6);

    // While it waits, the pause text stands behind the hint's first character.
    auto const waiting = run_keys("10{Enter}{wait 1}{F1}", Seed);
    EXPECT_EQ(trimmed(waiting.row(22)), "     一エンターキーを押して下さい。");
}

TEST(TwoPointDemonstration, pause_disarms_the_trap_until_the_next_step_arms_it) {
    // The second F1 comes while the pause has left the trap disarmed: it is
    // held, and pauses only when the next step arms the trap for its wait.
    // The third one comes during that pause and is dropped.
    auto const result =
        run_keys("10{Enter}{wait 1}{F1}{Enter}{wait 0.02}{F1}{wait 0.5}{F1}{Enter}", Seed);
    auto const pauses = result.events("pause");
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(result.beeps, 2);
    auto const keys = result.events("key");
    ASSERT_EQ(keys.size(), 8u);
    auto const second_f1_s = event_time(keys[5]);
    ASSERT_EQ(test::text_field(keys[5], "key"), "F1");
    EXPECT_GT(event_time(pauses[1]) - second_f1_s, 0.005);
    EXPECT_LE(event_time(pauses[1]) - second_f1_s, 0.25);
}

TEST(TwoPointDemonstration, trap_is_disarmed_while_a_step_draws) {
    // With 100 stored points a step draws for about 0.21 s before its wait
    // of 0.2 s: the second step draws from 0.41 s to 0.62 s and waits to
    // 0.82 s. F1 comes at the first frame after the given time. During the
    // drawing it is held until the wait arms the trap; during the wait it
    // pauses at once.
    struct Case {
        char const* keys;
        double pause_s;
    };
    for (auto const& c :
         std::vector<Case>{{"{wait 0.5}{F1}", 0.62}, {"{wait 0.7}{F1}", 0.716666}}) {
        SCOPED_TRACE(c.keys);
        auto const result =
            run_demonstration(EvenFigure, std::vector<float>(100, 50), 0, 1.0, c.keys);
        ASSERT_EQ(result.events("key").size(), 1u);
        auto const pauses = result.events("pause");
        ASSERT_EQ(pauses.size(), 1u);
        EXPECT_NEAR(event_time(pauses[0]), c.pause_s, 0.005);
        EXPECT_GE(event_time(pauses[0]), event_time(result.events("key")[0]));
    }
}

TEST(TwoPointLesson, trap_is_armed_only_until_the_first_pause_after_start_up) {
    struct Case {
        char const* name;
        char const* keys;
        std::size_t pauses;
    };
    for (auto const& c : std::vector<Case>{
             {"F1 at the first prompt", "1{F1}{Enter}", 1},
             {"F1 at the prompt after a stored distance", "17{Enter}{Enter}{F1}", 1},
             {"F1 at the first prompt of a second pass", "10{Enter}91{F1}", 0},
         }) {
        SCOPED_TRACE(c.name);
        auto const result = run_keys(c.keys, Seed);
        EXPECT_EQ(result.events("pause").size(), c.pauses);
        EXPECT_EQ(result.beeps, static_cast<int>(c.pauses));
        auto const keys = result.events("key");
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](std::string const& key) {
            return test::text_field(key, "key") == "F1";
        })) << "F1 was typed";
    }
}

TEST(TwoPointLesson, each_pass_has_a_figure_of_its_own) {
    auto const result = run_keys("17{Enter}{Enter}0{Enter}91", Seed);
    EXPECT_EQ(test::stages(result),
              (std::vector<std::string>{"menu", "two-point", "end-prompt", "menu", "two-point"}));
    // The second pass has a figure of its own and no point of the first.
    auto const passes = result.events("stage");
    EXPECT_NE(test::number_field(passes[1], "AX"), test::number_field(passes[4], "AX"));
    EXPECT_TRUE(result.row(22).starts_with("     距離を入力して下さい。（")) << result.row(22);
    for (int y = 0; y < 430; ++y) {
        for (int column = 0; column < 640; ++column) {
            ASSERT_NE(result.color_at(column, y), 5) << column << "," << y;
        }
    }
}

TEST(TwoPointLesson, pupil_runs_a_whole_pass_and_ends_the_program) {
    auto const result =
        run_keys("17{Enter}{Enter}6{Enter}9{Enter}{Enter}11{Enter}{Enter}0{Enter}21", Seed);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(test::text_field(result.trace.back(), "reason"), "program");
    auto const points = result.events("point");
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(test::number_field(points[2], "index"), 3);
    EXPECT_EQ(result.beeps, 3);
    EXPECT_EQ(trimmed(result.row(22)), "     終了しますか。（Ｙ＝１，Ｎ＝９）");
}

TEST(TwoPointLesson, nine_at_the_end_prompt_goes_back_to_the_menu) {
    auto const result = run_keys("17{Enter}{Enter}0{Enter}9", Seed);
    EXPECT_EQ(test::text_field(result.events("stage").back(), "stage"), "menu");
    EXPECT_EQ(trimmed(result.row(6)), "                    １．２点から等しい距離にある点の集合");
    // Nothing in the stored points' colour but the menu's own prompt on row 15.
    for (int y = 0; y < 430; ++y) {
        if (y >= 15 * 16 && y < 16 * 16) {
            continue;
        }
        for (int column = 0; column < 640; ++column) {
            ASSERT_NE(result.color_at(column, y), 5) << column << "," << y;
        }
    }
}

}  // namespace
