// Closing the window at any moment ends the run at once with status 0: at
// the menu, at a distance prompt, in the middle of a sweep, in the pause, in
// a demonstration's wait, in a pause during a demonstration and at the end
// prompt. {close} asks the headless run to close as the close button would;
// {wait S} reaches the moments inside an animation.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using test::event_time;
using test::RunResult;
using test::stages;

constexpr std::uint32_t Seed = 1;

// The close takes effect at the next statement boundary after the backend
// looks at its script: at once when the program waits for the keyboard, at
// the next frame (every 1/60 s) in an animation. A {wait S} itself starts
// when the backend first sees the key before it read, a frame at most after
// the key; and a few drawing primitives of a millisecond may come between.
constexpr double PromptlyS = 2.0 / 60 + 0.005;

// A's and B's dots and labels lie within this distance of their centres;
// the rings of the sweeps lie farther out.
constexpr double LabelReachPx = 25;

// The number of pixels of a colour farther than `radius_px` from a point.
int pixels_away_from(RunResult const& run, int color, double x, double y, double radius_px) {
    int count = 0;
    for (int row = 0; row < 430; ++row) {
        for (int column = 0; column < 640; ++column) {
            if (std::hypot(column - x, row - y) > radius_px && run.color_at(column, row) == color) {
                ++count;
            }
        }
    }
    return count;
}

// A distance the two-point lesson takes for this seed: CM, its largest.
std::string two_point_distance() {
    auto const stage = test::run_keys("1", Seed).events("stage").at(1);
    return std::to_string(static_cast<int>(test::number_field(stage, "CM")));
}

struct Case {
    std::string name;
    std::string keys;
    // The close is due this long after the last event of this name.
    std::string anchor_event;
    double after_s = 0;
    std::vector<std::string> stages;
    // What shows that the run was where the case says when it closed.
    std::function<void(RunResult const&)> was_there;
};

void no_point_and_no_pause(RunResult const& run) {
    EXPECT_TRUE(run.events("point").empty());
    EXPECT_TRUE(run.events("pause").empty());
}

void in_an_unfinished_pause(RunResult const& run) {
    EXPECT_EQ(run.events("pause").size(), 1u);
    EXPECT_TRUE(run.events("resume").empty());
}

TEST(CloseAnywhere, ends_the_run_with_status_0_right_when_asked) {
    auto const d = two_point_distance();
    auto const a = test::run_keys("1", Seed).events("stage").at(1);
    auto const ax = test::number_field(a, "AX");
    auto const bx = test::number_field(a, "BX");
    std::vector<std::string> const menu = {"menu"};
    std::vector<std::string> const two_point = {"menu", "two-point"};
    std::vector<std::string> const two_line = {"menu", "two-line"};
    std::vector<Case> const cases = {
        {"the menu", "{close}", "stage", 0, menu, no_point_and_no_pause},
        {"the two-point prompt", "1{close}", "stage", 0, two_point, no_point_and_no_pause},
        {"the two-line prompt", "2{close}", "stage", 0, two_line, no_point_and_no_pause},
        {"the sweep around A", "1" + d + "{Enter}{wait 0.3}{close}", "key", 0.3, two_point,
         [&](RunResult const& run) {
             no_point_and_no_pause(run);
             EXPECT_GT(pixels_away_from(run, 11, ax, 200, LabelReachPx), 0) << "A's ring has begun";
             EXPECT_EQ(pixels_away_from(run, 13, bx, 200, LabelReachPx), 0) << "B's has not";
         }},
        {"the sweep around B", "1" + d + "{Enter}{wait 1.6}{close}", "key", 1.6, two_point,
         [&](RunResult const& run) {
             no_point_and_no_pause(run);
             EXPECT_GT(pixels_away_from(run, 13, bx, 200, LabelReachPx), 0) << "B's ring has begun";
         }},
        {"the sweep along OA", "25{Enter}{wait 0.5}{close}", "key", 0.5, two_line,
         [](RunResult const& run) {
             no_point_and_no_pause(run);
             EXPECT_TRUE(run.events("beep").empty()) << "the sweeps had not ended";
         }},
        {"the pause after a two-point distance", "1" + d + "{Enter}{close}", "pause", 0, two_point,
         in_an_unfinished_pause},
        {"the pause after a two-line distance", "25{Enter}{close}", "pause", 0, two_line,
         in_an_unfinished_pause},
        {"the pause at the first prompt", "1{F1}{close}", "pause", 0, two_point,
         in_an_unfinished_pause},
        {"a wait of the two-point demonstration", "10{Enter}{wait 0.1}{close}", "key", 0.1,
         two_point, no_point_and_no_pause},
        {"a wait of the two-line demonstration", "20{Enter}{wait 0.5}{close}", "key", 0.5, two_line,
         no_point_and_no_pause},
        {"a pause in the two-point demonstration", "10{Enter}{wait 0.1}{F1}{close}", "pause", 0,
         two_point, in_an_unfinished_pause},
        {"a pause in the two-line demonstration", "20{Enter}{wait 0.5}{F1}{close}", "pause", 0,
         two_line, in_an_unfinished_pause},
        {"the two-point end prompt",
         "10{Enter}{close}",
         "stage",
         0,
         {"menu", "two-point", "end-prompt"},
         no_point_and_no_pause},
        {"the two-line end prompt",
         "20{Enter}{close}",
         "stage",
         0,
         {"menu", "two-line", "end-prompt"},
         no_point_and_no_pause},
        {"the menu after a pass",
         "10{Enter}9{close}",
         "stage",
         0,
         {"menu", "two-point", "end-prompt", "menu"},
         no_point_and_no_pause},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const run = test::run_keys(c.keys, Seed);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(stages(run), c.stages);
        auto const end = run.events("end");
        ASSERT_EQ(end.size(), 1u);
        EXPECT_EQ(test::text_field(end[0], "reason"), "close");
        auto const anchors = run.events(c.anchor_event);
        ASSERT_FALSE(anchors.empty());
        auto const due_s = event_time(anchors.back()) + c.after_s;
        EXPECT_GE(event_time(end[0]), due_s - 1e-6);
        EXPECT_LE(event_time(end[0]), due_s + PromptlyS);
        c.was_there(run);
    }
}

}  // namespace
