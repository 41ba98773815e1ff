#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/framebuffer.h"
#include "core/raster.h"
#include "harness.h"
#include "lesson/lesson.h"
#include "random_seeds.h"

namespace {

using lesson::Lesson;
using runtime::Screen;
using test::event_time;
using test::RunResult;
using test::seed_for_first_draw;
using test::stages;

std::string const Prompt = "直線との距離を入力して下さい。（１～１３）　デモ＝０";
// The text layer keeps the ideographic space as two empty cells, so a row
// dump shows it as two blanks.
std::string const PromptAsShown = "直線との距離を入力して下さい。（１～１３）  デモ＝０";
std::string const PauseText = "エンターキーを押して下さい。" + std::string(27, ' ');
std::string const HintText = "一時停止の時は、Ｆ１を押して下さい。" + std::string(21, ' ');

// The first random draws that give the angles the edge cases need. A draw is
// k / 2^24; 30 draw + 50 rounded to single precision is then exactly 50, 60,
// 70 or 80 degrees.
constexpr std::uint32_t Draw50 = 0;
constexpr std::uint32_t Draw60 = 5592405;
constexpr std::uint32_t Draw70 = 11184811;
constexpr std::uint32_t DrawLargest = 16777215;

using Part = std::function<void(Screen&, Lesson&)>;

// Starts the program (trap registered and armed), runs the two-line set-up
// with the given first draw, then the given part of the lesson.
RunResult run_after_set_up(std::uint32_t draw, std::string keys, Part part) {
    test::RunSettings settings;
    settings.keys = std::move(keys);
    settings.seed = seed_for_first_draw(draw);
    settings.program = [part](Screen& screen, Lesson& lesson) {
        lesson.start_up();
        lesson.two_line_set_up();
        part(screen, lesson);
    };
    return test::run_program(settings);
}

// The whole program from start-up, with the given first draw.
RunResult run_whole(std::uint32_t draw, std::string keys) {
    test::RunSettings settings;
    settings.keys = std::move(keys);
    settings.seed = seed_for_first_draw(draw);
    return test::run_program(settings);
}

// The colour-`color` blobs (4-connected) whose pixels all lie in the window.
int count_blobs(RunResult const& run, int color, int left, int top, int right, int bottom) {
    int const width = right - left + 1;
    int const height = bottom - top + 1;
    std::vector<char> seen(static_cast<std::size_t>(width * height), 0);
    auto index = [&](int x, int y) {
        return static_cast<std::size_t>((y - top) * width + (x - left));
    };
    int blobs = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            if (seen[index(x, y)] != 0 || run.color_at(x, y) != color) {
                continue;
            }
            ++blobs;
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen[index(x, y)] = 1;
            while (!stack.empty()) {
                auto const [px, py] = stack.back();
                stack.pop_back();
                for (auto const& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    int const nx = px + dx;
                    int const ny = py + dy;
                    if (nx >= left && nx <= right && ny >= top && ny <= bottom &&
                        seen[index(nx, ny)] == 0 && run.color_at(nx, ny) == color) {
                        seen[index(nx, ny)] = 1;
                        stack.emplace_back(nx, ny);
                    }
                }
            }
        }
    }
    return blobs;
}

int count_color(RunResult const& run, int color, int left, int top, int right, int bottom) {
    int found = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            found += run.color_at(x, y) == color ? 1 : 0;
        }
    }
    return found;
}

// The pixels that differ between the picture and an expected drawing.
int differing_pixels(RunResult const& run, runtime::Framebuffer const& expected) {
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            differing += run.color_at(x, y) != expected.at(x, y) ? 1 : 0;
        }
    }
    return differing;
}

// The figure as the lesson describes it, drawn independently of the lesson:
// line OA as a 2-pixel bar, line OB as two lines side by side, the labels.
runtime::Framebuffer figure(float bx, float by) {
    runtime::Framebuffer expected;
    runtime::fill_box(expected, {50, 350}, {639, 351}, 11);
    runtime::draw_line(expected, {50, 350}, {bx, by}, 13);
    runtime::draw_line(expected, {51, 350}, {bx + 1, by}, 13);
    runtime::draw_label(expected, {40, 352}, U"Ｏ", 9);
    runtime::draw_label(expected, {600, 352}, U"Ａ", 11);
    runtime::draw_label(expected, {bx - 32, by}, U"Ｂ", 13);
    return expected;
}

// The pixels of the figure that the picture lacks.
int missing_figure_pixels(RunResult const& run, float bx, float by) {
    auto const expected = figure(bx, by);
    int missing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            auto const color = expected.at(x, y);
            missing += color != 0 && run.color_at(x, y) != color ? 1 : 0;
        }
    }
    return missing;
}

// The construction's values for a distance in lesson units, from the angle
// the set-up left: what its step 7 and step 10 work out before the sweeps.
void prepare_sweeps(Lesson& lesson, double units) {
    auto& S = lesson.state();
    S.XX = units;
    S.SS = units * 26;
    S.BBX = S.BX + units * 26 / std::sin(S.RRD);
    S.BC = S.SS / std::tan(S.RRD) + 50;
    S.KK = S.SS * std::cos(1.570795f - S.RRD);
    S.KKK = S.SS * std::sin(1.570795f - S.RRD);
}

// ---------------------------------------------------------------- figure

TEST(TwoLineFigure, set_up_places_b_from_the_angle_and_drawlines_clamps_it_to_the_top_edge) {
    struct Case {
        std::uint32_t draw;
        float ax;
        float bx;
        float by_computed;
        float by_drawn;
    };
    for (auto const c : {Case{Draw50, 50, 307, 43, 43}, Case{Draw60, 60, 250, 3, 3},
                         Case{Draw70, 70, 186, -26, 0}, Case{DrawLargest, 80, 119, -44, 0}}) {
        float by_after_set_up = 1000;
        float by_after_drawlines = 1000;
        auto const run = run_after_set_up(c.draw, "", [&](Screen&, Lesson& lesson) {
            by_after_set_up = lesson.state().BY.value();
            lesson.DRAWLINES();
            by_after_drawlines = lesson.state().BY.value();
            lesson.DRAWLINES();
            EXPECT_EQ(lesson.state().BY.value(), c.by_drawn) << "a second call changes nothing";
        });
        auto const stage = run.events("stage").at(0);
        EXPECT_EQ(test::text_field(stage, "stage"), "two-line");
        EXPECT_EQ(test::number_field(stage, "AX"), c.ax);
        EXPECT_EQ(test::number_field(stage, "BX"), c.bx) << c.ax;
        EXPECT_EQ(test::number_field(stage, "BY"), c.by_computed) << c.ax;
        EXPECT_NEAR(test::number_field(stage, "RRD"), c.ax * 3.14159 / 180, 1e-6);
        EXPECT_EQ(by_after_set_up, c.by_computed) << c.ax;
        EXPECT_EQ(by_after_drawlines, c.by_drawn) << c.ax;
        // OB ends at the (clamped) B, 2 pixels wide.
        auto const bx = static_cast<int>(c.bx);
        auto const by = static_cast<int>(c.by_drawn);
        EXPECT_EQ(run.color_at(bx, by), 13) << c.ax;
        EXPECT_EQ(run.color_at(bx + 1, by), 13) << c.ax;
        EXPECT_EQ(run.color_at(bx + 2, by), 0) << c.ax;
    }
}

TEST(TwoLineFigure, drawlines_draws_exactly_oa_ob_and_the_three_labels) {
    for (auto const draw : {Draw50, Draw70}) {
        float bx = 0;
        float by = 0;
        auto const run = run_after_set_up(draw, "", [&](Screen&, Lesson& lesson) {
            lesson.DRAWLINES();
            bx = lesson.state().BX.value();
            by = lesson.state().BY.value();
        });
        EXPECT_EQ(differing_pixels(run, figure(bx, by)), 0) << "BX " << bx << " BY " << by;

        // The bar is 2 pixels high from O to the right edge; OB is drawn over it at O.
        for (int x : {60, 300, 639}) {
            EXPECT_EQ(run.color_at(x, 350), 11) << x;
            EXPECT_EQ(run.color_at(x, 351), 11) << x;
            EXPECT_EQ(run.color_at(x, 349), 0) << x;
        }
        EXPECT_EQ(run.color_at(49, 350), 0);
        EXPECT_EQ(run.color_at(50, 350), 13);
        EXPECT_EQ(run.color_at(51, 350), 13);
        EXPECT_GT(count_color(run, 9, 40, 352, 55, 367), 0) << "O in colour 9";
        EXPECT_GT(count_color(run, 11, 600, 352, 615, 367), 0) << "A in OA's colour";
        EXPECT_GT(count_color(run, 13, static_cast<int>(bx) - 32, static_cast<int>(by),
                              static_cast<int>(bx) - 17, static_cast<int>(by) + 15),
                  0)
            << "B in OB's colour";
    }
}

TEST(TwoLineFigure, delay_subroutine_counts_c_to_one_past_60000_and_draws_nothing) {
    float counter = 0;
    std::int64_t took_us = 0;
    auto const run = run_after_set_up(Draw50, "", [&](Screen& screen, Lesson& lesson) {
        auto const before = screen.now_us();
        lesson.delay_subroutine();
        took_us = screen.now_us() - before;
        counter = lesson.state().C.value();
    });
    EXPECT_EQ(counter, 60001);
    EXPECT_EQ(took_us, 60000) << "one poll per count";
    EXPECT_EQ(count_color(run, 0, 0, 0, 639, 429), 640 * 430);
}

// ---------------------------------------------------------- construction

TEST(TwoLineConstruction, first_prompt_shows_the_figure_and_asks_on_row_22) {
    auto const run = run_whole(Draw50, "2");
    EXPECT_EQ(stages(run), (std::vector<std::string>{"menu", "two-line"}));
    EXPECT_EQ(run.row(22), std::string(7, ' ') + PromptAsShown + "? " + std::string(19, ' '));
    EXPECT_EQ(run.row(6), std::string(80, ' ')) << "the set-up cleared the menu";
    EXPECT_EQ(run.color_at(300, 350), 11);
    EXPECT_EQ(count_color(run, 5, 0, 0, 639, 429), 0) << "no stored point yet";
}

TEST(TwoLineConstruction, oa_sweep_at_50_degrees_and_distance_1_leaves_80_dots) {
    auto const run = run_after_set_up(Draw50, "", [](Screen&, Lesson& lesson) {
        prepare_sweeps(lesson, 1);
        lesson.two_line_sweep_along_oa();
    });
    // Scan line positions 71.8 + 7k up to 630: 80 of them, each with a dot one
    // step ahead at y = 324, the first at x = 78.8 (pixel 79), the last at 632.
    EXPECT_EQ(count_blobs(run, 11, 0, 0, 639, 429), 80);
    EXPECT_EQ(count_color(run, 11, 0, 0, 77, 429), 0) << "no dot at the first scan line";
    EXPECT_EQ(run.color_at(79, 323), 11);
    EXPECT_EQ(run.color_at(632, 324), 11);
    EXPECT_EQ(count_color(run, 11, 634, 0, 639, 429), 0);
    // Every scan line is gone; erasing one cut the centre column of the dot
    // before it below its centre, but the last dot is whole.
    EXPECT_EQ(count_color(run, 15, 0, 0, 639, 429), 0);
    EXPECT_EQ(run.color_at(79, 323), 11);
    EXPECT_EQ(run.color_at(79, 324), 0);
    EXPECT_EQ(run.color_at(79, 325), 0);
    EXPECT_EQ(run.color_at(78, 325), 11);
    EXPECT_EQ(run.color_at(632, 325), 11);
}

TEST(TwoLineConstruction, ob_sweep_at_50_degrees_and_distance_1_leaves_86_dots) {
    auto const run = run_after_set_up(Draw50, "", [](Screen&, Lesson& lesson) {
        prepare_sweeps(lesson, 1);
        lesson.two_line_sweep_along_ob();
        EXPECT_NEAR(lesson.state().JJ.value(), 83.94 + 86 * 3, 0.05) << "left one step past";
    });
    // From the foot at x = 83.9 on OA up to B's height at x = 341, 3 pixels
    // further right each time.
    EXPECT_EQ(count_blobs(run, 13, 0, 0, 639, 429), 86);
    EXPECT_EQ(run.color_at(84, 350), 13);
    EXPECT_EQ(count_color(run, 13, 0, 0, 639, 41), 0) << "it stops at the height of B";
    EXPECT_GT(count_color(run, 13, 336, 42, 342, 46), 0);
    EXPECT_EQ(count_color(run, 15, 0, 0, 639, 429), 0) << "every perpendicular was erased";
}

TEST(TwoLineConstruction, one_distance_stores_the_crossing_point_beeps_and_pauses) {
    auto const run = run_whole(Draw50, "21{Enter}");
    auto const points = run.events("point");
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(test::number_field(points[0], "index"), 1);
    EXPECT_NEAR(test::number_field(points[0], "x"), 108.76, 0.01);
    EXPECT_EQ(test::number_field(points[0], "y"), 324);
    // The construction's own beep came before the pause, which now waits.
    EXPECT_EQ(run.beeps, 1);
    ASSERT_EQ(run.events("pause").size(), 1u);
    EXPECT_LT(event_time(run.events("beep").at(0)), event_time(run.events("pause").at(0)));
    EXPECT_EQ(run.row(22), std::string(7, ' ') + PauseText + std::string(18, ' '));
    // The new point over the repaired figure, with both sweeps' dots.
    EXPECT_EQ(run.color_at(109, 324), 5);
    EXPECT_EQ(run.color_at(109, 321), 5);
    EXPECT_EQ(run.color_at(106, 324), 5);
    EXPECT_EQ(run.color_at(112, 324), 5);
    EXPECT_NE(run.color_at(109, 320), 5);
    EXPECT_NE(run.color_at(113, 324), 5);
    EXPECT_EQ(run.color_at(632, 324), 11) << "the OA sweep's last dot";
    EXPECT_GT(count_color(run, 13, 336, 42, 342, 46), 0) << "the OB sweep's last dot";
    EXPECT_EQ(count_color(run, 15, 0, 0, 639, 429), 0);
    // The first scan line stood on OB and its erasing cut OB; the figure was
    // drawn again before the pause.
    EXPECT_EQ(missing_figure_pixels(run, 307, 43), 0);
}

TEST(TwoLineConstruction, tells_each_found_point_where_it_is_drawn) {
    std::vector<lesson::LocusPoint> found;
    test::RunSettings settings;
    settings.keys = "21{Enter}{Enter}4{Enter}";
    settings.seed = seed_for_first_draw(Draw50);
    settings.program = [&found](runtime::Screen&, Lesson& lesson) {
        lesson.on_point_found([&found](lesson::LocusPoint point) { found.push_back(point); });
        lesson.run();
    };
    auto const run = test::run_program(settings);
    auto const points = run.events("point");
    ASSERT_EQ(points.size(), 2u);
    ASSERT_EQ(found.size(), 2u);
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        // The trace's values in single precision, as the lesson keeps them.
        EXPECT_EQ(found[i].x_px, static_cast<float>(test::number_field(points[i], "x")));
        EXPECT_EQ(found[i].y_px, static_cast<float>(test::number_field(points[i], "y")));
        EXPECT_EQ(run.color_at(static_cast<int>(std::floor(found[i].x_px + 0.5f)),
                               static_cast<int>(std::floor(found[i].y_px + 0.5f))),
                  5);
    }
    EXPECT_NEAR(found[0].x_px, 108.76, 0.01);
    EXPECT_EQ(found[0].y_px, 324);
}

TEST(TwoLineConstruction, each_point_gives_two_beeps_and_is_drawn_again_on_a_cleared_screen) {
    auto const run = run_whole(Draw50, "21{Enter}x4{Enter}{Space}9.5{Enter}q");
    auto const points = run.events("point");
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(run.beeps, 6);
    EXPECT_EQ(run.events("pause").size(), 3u);
    EXPECT_EQ(run.events("resume").size(), 3u);
    // Back at the prompt: only the figure and the three points.
    EXPECT_EQ(run.row(22), std::string(7, ' ') + PromptAsShown + "? " + std::string(19, ' '));
    for (auto const& point : points) {
        auto const x = static_cast<int>(std::floor(test::number_field(point, "x") + 0.5));
        auto const y = static_cast<int>(test::number_field(point, "y"));
        EXPECT_EQ(run.color_at(x, y), 5) << point;
        EXPECT_EQ(run.color_at(x + 3, y), 5) << point;
        EXPECT_EQ(run.color_at(x + 4, y), 0) << point;
    }
    EXPECT_EQ(count_color(run, 11, 0, 0, 639, 349), 0) << "the sweeps' dots are gone";
    EXPECT_EQ(count_color(run, 13, 320, 60, 639, 349), 0);
}

TEST(TwoLineConstruction, accepts_0_5_to_13_and_rejects_values_outside_without_a_beep) {
    struct Case {
        std::string typed;
        bool accepted;
        double x;
        double y;
    };
    // At 50 degrees, 13 units (338 pixels) cross beyond the right edge.
    for (auto const& c :
         {Case{"13", true, 777.8, 12}, Case{"0.5", true, 80.9, 337}, Case{"14", false, 0, 0},
          Case{"-1", false, 0, 0}, Case{"13.01", false, 0, 0}}) {
        auto const run = run_whole(Draw50, "2" + c.typed + "{Enter}");
        auto const points = run.events("point");
        if (!c.accepted) {
            EXPECT_TRUE(points.empty()) << c.typed;
            EXPECT_EQ(run.beeps, 0) << c.typed;
            EXPECT_EQ(run.row(22),
                      std::string(7, ' ') + PromptAsShown + "? " + std::string(19, ' '))
                << "asked again with a blank field: " << c.typed;
            continue;
        }
        ASSERT_EQ(points.size(), 1u) << c.typed;
        EXPECT_NEAR(test::number_field(points[0], "x"), c.x, 0.1) << c.typed;
        EXPECT_EQ(test::number_field(points[0], "y"), c.y) << c.typed;
        EXPECT_EQ(run.beeps, 1) << c.typed;
    }
}

TEST(TwoLineConstruction, a_point_beyond_the_right_edge_is_stored_and_counted) {
    auto const run = run_whole(Draw50, "213{Enter}x1{Enter}");
    auto const points = run.events("point");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_GT(test::number_field(points[0], "x"), 639);
    EXPECT_EQ(test::number_field(points[1], "index"), 2);
    EXPECT_EQ(count_color(run, 5, 0, 0, 639, 20), 0) << "nothing of it shows";
}

TEST(TwoLineConstruction, a_rejected_value_is_asked_for_again_and_the_next_one_works) {
    auto const run = run_whole(Draw60, "214{Enter}-1{Enter}5{Enter}");
    auto const points = run.events("point");
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(test::number_field(points[0], "index"), 1);
    EXPECT_EQ(test::number_field(points[0], "y"), 220);
    EXPECT_EQ(run.beeps, 1);
}

TEST(TwoLineConstruction, an_accepted_answer_is_blanked_while_the_prompt_stays) {
    test::TemporaryFolder const folder;
    auto const file = (folder / "during_sweep.txt").string();
    auto const run = run_whole(Draw50, "212.5{Enter}{wait 1}{text " + file + "}");
    std::ifstream in(file);
    std::vector<std::string> rows;
    for (std::string row; std::getline(in, row);) {
        rows.push_back(row);
    }
    ASSERT_GT(rows.size(), 22u);
    // Columns 60 to 72 are blanked; the "?" of the number input at column
    // 59 stays with the prompt.
    EXPECT_EQ(rows[22], std::string(7, ' ') + PromptAsShown + "?" + std::string(20, ' '));
}

TEST(TwoLineConstruction, a_31st_point_is_stored_and_all_are_drawn_again) {
    auto const run = run_after_set_up(Draw60, "5{Enter}x", [](Screen&, Lesson& lesson) {
        auto& S = lesson.state();
        for (int k = 1; k <= 30; ++k) {
            S.TEN.set(k, 400 + 20 * (k % 10));
            S.TEM.set(k, 100 + 20 * (k / 10));
        }
        S.II = 30;
        lesson.two_line_construction();
    });
    auto const points = run.events("point");
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(test::number_field(points[0], "index"), 31);
    EXPECT_NEAR(test::number_field(points[0], "x"), 278.2, 0.1);
    EXPECT_EQ(test::number_field(points[0], "y"), 220);
    for (int k = 1; k <= 30; ++k) {
        EXPECT_EQ(run.color_at(400 + 20 * (k % 10), 100 + 20 * (k / 10)), 5) << k;
    }
    EXPECT_EQ(run.color_at(278, 220), 5);
    EXPECT_EQ(count_blobs(run, 5, 0, 0, 639, 349), 31);
}

TEST(TwoLineConstruction, f1_pauses_only_while_the_trap_is_armed_from_start_up) {
    struct Case {
        std::string name;
        std::string keys;
        std::size_t pauses_in_last_pass;
        int beeps_in_last_pass;
    };
    // Fresh from start-up the trap is armed: F1 in the middle of the OA sweep
    // pauses it. After a return through the end prompt it stays disarmed, at
    // the prompt and in the sweeps alike; only the pass's own pause runs.
    for (auto const& c :
         {Case{"first lesson", "21{Enter}{wait 1}{F1}xy", 2, 3},
          Case{"after the end prompt", "20{Enter}92{F1}1{Enter}{wait 1}{F1}xy", 1, 2}}) {
        auto const run = run_whole(Draw50, c.keys);
        auto const entries = run.events("stage");
        double last_entry_t = 0;
        for (auto const& entry : entries) {
            if (test::text_field(entry, "stage") == "two-line") {
                last_entry_t = event_time(entry);
            }
        }
        std::size_t pauses = 0;
        for (auto const& pause : run.events("pause")) {
            pauses += event_time(pause) > last_entry_t ? 1 : 0;
        }
        int beeps = 0;
        for (auto const& beep : run.events("beep")) {
            beeps += event_time(beep) > last_entry_t ? 1 : 0;
        }
        EXPECT_EQ(pauses, c.pauses_in_last_pass) << c.name;
        EXPECT_EQ(beeps, c.beeps_in_last_pass) << c.name;
        ASSERT_FALSE(run.events("point").empty()) << c.name;
        EXPECT_EQ(test::number_field(run.events("point").back(), "y"), 324) << c.name;
    }
}

// --------------------------------------------------------- demonstration

TEST(TwoLineDemonstration, first_step_draws_both_parallels_at_10_and_the_bisector_piece) {
    auto const run = run_after_set_up(Draw60, "{wait 0.5}{F1}", [](Screen&, Lesson& lesson) {
        lesson.state().II = 0;
        lesson.two_line_demonstration();
    });
    ASSERT_EQ(run.events("pause").size(), 1u);
    EXPECT_EQ(run.row(22), std::string(7, ' ') + PauseText + std::string(18, ' '));
    // Parallel to OA at y = 340 from 4 pixels right of OB (x = 59.8) to the edge.
    EXPECT_EQ(run.color_at(58, 340), 0);
    EXPECT_EQ(run.color_at(60, 340), 11);
    EXPECT_EQ(run.color_at(639, 340), 11);
    EXPECT_EQ(count_color(run, 11, 0, 0, 639, 339), 0);
    // Parallel to OB from (59.5, 348), 2 pixels off its foot, up to (261.5, 3).
    EXPECT_EQ(run.color_at(60, 348), 13);
    EXPECT_EQ(run.color_at(60, 349), 0);
    EXPECT_EQ(run.color_at(262, 3), 13);
    // The bisector piece from O to the crossing at (67.3, 340), over the parallel.
    EXPECT_EQ(run.color_at(67, 340), 5);
    EXPECT_EQ(run.color_at(68, 340), 11);
    EXPECT_EQ(count_color(run, 5, 69, 0, 639, 429), 0);
    // The figure was drawn again over the new lines.
    EXPECT_EQ(run.color_at(50, 350), 13);
    EXPECT_EQ(run.color_at(300, 351), 11);
}

TEST(TwoLineDemonstration, last_step_reaches_distance_300_and_then_erases_its_parallels) {
    struct Case {
        std::string name;
        std::string keys;
        bool paused;
    };
    for (auto const& c : {Case{"during the last wait", "{wait 29.8}{F1}", true},
                          Case{"after the last step", "", false}}) {
        std::vector<float> after;
        auto const run = run_after_set_up(Draw60, c.keys, [&](Screen& screen, Lesson& lesson) {
            lesson.state().II = 0;
            lesson.two_line_demonstration();
            after = {lesson.state().XX.value(), lesson.state().II.value(),
                     screen.trap_armed() ? 1.0f : 0.0f};
        });
        if (c.paused) {
            ASSERT_EQ(run.events("pause").size(), 1u);
            // Parallel to OA at y = 50 from x = 227.2; the bisector piece ends
            // at (569.6, 50); the parallel to OB runs from (394.4, 348) to (596.4, 3).
            EXPECT_EQ(run.color_at(227, 50), 11);
            EXPECT_EQ(run.color_at(639, 50), 11);
            EXPECT_EQ(run.color_at(570, 50), 5);
            EXPECT_EQ(run.color_at(571, 50), 11);
            EXPECT_EQ(run.color_at(394, 348), 13);
            EXPECT_EQ(run.color_at(596, 3), 13);
            EXPECT_EQ(count_color(run, 11, 0, 0, 639, 49), 0) << "nothing farther than 300";
            continue;
        }
        EXPECT_EQ(after, (std::vector<float>{31, 0, 1})) << "XX one past 30, nothing stored, armed";
        EXPECT_TRUE(run.events("pause").empty());
        EXPECT_EQ(run.row(22), std::string(7, ' ') + HintText + std::string(16, ' '));
        // The parallels are gone, and with them the bisector's very end,
        // where both of them crossed it.
        EXPECT_EQ(count_color(run, 11, 0, 0, 639, 349), 0);
        EXPECT_EQ(count_color(run, 13, 260, 0, 639, 349), 0);
        EXPECT_EQ(run.color_at(570, 50), 0);
        EXPECT_EQ(run.color_at(569, 51), 5);
        EXPECT_GT(count_color(run, 5, 300, 200, 300, 210), 0) << "the bisector from O";
        EXPECT_EQ(run.color_at(300, 350), 11) << "the figure stays";
        EXPECT_EQ(run.color_at(250, 3), 13);
    }
}

TEST(TwoLineDemonstration, a_pause_during_a_wait_neither_shortens_nor_restarts_it) {
    auto demonstration_end_us = [](std::string const& keys, RunResult& run) {
        std::int64_t end_us = 0;
        run = run_after_set_up(Draw60, keys, [&](Screen& screen, Lesson& lesson) {
            lesson.state().II = 0;
            lesson.two_line_demonstration();
            end_us = screen.now_us();
        });
        return end_us;
    };
    RunResult plain;
    RunResult paused;
    auto const plain_end_us = demonstration_end_us("", plain);
    // The pause falls into the wait of step 11; a second F1 in the same step
    // finds the trap disarmed, a third one in a later step pauses again.
    auto const paused_end_us =
        demonstration_end_us("{wait 10.5}{F1}{wait 2}x{wait 0.1}{F1}{wait 2}{F1}y", paused);
    auto const pauses = paused.events("pause");
    auto const resumes = paused.events("resume");
    ASSERT_EQ(pauses.size(), 2u);
    ASSERT_EQ(resumes.size(), 2u);
    EXPECT_EQ(paused.beeps, 2);
    auto const paused_us = std::llround((event_time(resumes[0]) - event_time(pauses[0]) +
                                         event_time(resumes[1]) - event_time(pauses[1])) *
                                        1e6);
    EXPECT_GT(paused_us, 2'000'000);
    EXPECT_EQ(paused_end_us - plain_end_us, paused_us);
    EXPECT_EQ(paused.picture.pixels, plain.picture.pixels);
}

TEST(TwoLineDemonstration, starts_on_a_cleared_screen_with_the_stored_points) {
    // F1 in the first step's wait: the construction's pauses left the trap
    // disarmed, and the step armed it again.
    auto const run = run_whole(Draw60, "21{Enter}x5{Enter}x0{Enter}{wait 0.5}{F1}");
    EXPECT_EQ(run.beeps, 4);
    EXPECT_EQ(run.events("pause").size(), 3u);
    auto const points = run.events("point");
    ASSERT_EQ(points.size(), 2u);
    for (auto const& point : points) {
        auto const x = static_cast<int>(std::floor(test::number_field(point, "x") + 0.5));
        auto const y = static_cast<int>(test::number_field(point, "y"));
        for (auto const& [dx, dy] : {std::pair{0, 0}, {-3, 0}, {3, 0}, {0, -3}, {0, 3}}) {
            EXPECT_EQ(run.color_at(x + dx, y + dy), 5) << point << " " << dx << "," << dy;
        }
    }
    // Of the sweeps and the prompt nothing is left; the first step's
    // parallel to OA is at y = 340.
    EXPECT_EQ(count_color(run, 11, 0, 0, 639, 339), 0);
    EXPECT_EQ(count_color(run, 15, 0, 0, 639, 429), 0);
    EXPECT_EQ(run.color_at(300, 340), 11);
    EXPECT_EQ(run.row(22), std::string(7, ' ') + PauseText + std::string(18, ' '));
}

// ------------------------------------------------------------ whole lesson

TEST(TwoLineLesson, runs_from_the_menu_to_the_end_prompt_and_back_or_out) {
    struct Case {
        std::string last_key;
        std::vector<std::string> stages;
        std::string end_reason;
    };
    for (auto const& c : {Case{"1", {"menu", "two-line", "end-prompt"}, "program"},
                          Case{"9", {"menu", "two-line", "end-prompt", "menu"}, "script"}}) {
        auto const run = run_whole(Draw50, "23{Enter}x0{Enter}" + c.last_key);
        EXPECT_EQ(run.status, 0) << c.last_key;
        EXPECT_EQ(stages(run), c.stages) << c.last_key;
        EXPECT_EQ(test::text_field(run.events("end").at(0), "reason"), c.end_reason);
        EXPECT_EQ(run.events("point").size(), 1u);
        EXPECT_TRUE(run.error_output.empty());
    }
}

TEST(TwoLineLesson, a_second_pass_gets_a_new_angle_and_no_old_points) {
    auto const run = run_whole(Draw50, "21{Enter}x0{Enter}92");
    auto const entries = run.events("stage");
    std::vector<double> angles;
    for (auto const& entry : entries) {
        if (test::text_field(entry, "stage") == "two-line") {
            angles.push_back(test::number_field(entry, "AX"));
        }
    }
    ASSERT_EQ(angles.size(), 2u);
    EXPECT_EQ(angles[0], 50);
    EXPECT_NE(angles[1], angles[0]);
    EXPECT_EQ(count_color(run, 5, 0, 0, 639, 429), 0) << "no point of the first pass";
    EXPECT_EQ(run.row(22), std::string(7, ' ') + PromptAsShown + "? " + std::string(19, ' '));
}

}  // namespace
