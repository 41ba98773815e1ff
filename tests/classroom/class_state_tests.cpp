/*
 * Feeds pupils' events into the class's state and reads back the points and counts a view would
 * draw. A stage event sets the figure a device is on, and the marks that follow count as the
 * class's only while that figure equals the class's own of the same kind. Other points are merely
 * counted, and so is what exceeds the bounds on devices and points. Pupil plays the page's part by
 * numbering each device's events.
 */
#include "classroom/class_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using classroom::ClassState;
using classroom::PupilEvent;
using classroom::StageEvent;
using classroom::TwoLineFigure;
using classroom::TwoLineMark;
using classroom::TwoPointFigure;
using classroom::TwoPointMark;

TwoPointFigure const ClassTwoPoint{283.94446f, 496.1471f, 106, 7};
TwoLineFigure const ClassTwoLine{77.59167f, 1.354229f, 135, -41};

// Events of one device, numbered as the page numbers them.
class Pupil {
public:
    explicit Pupil(std::string device) : m_device(std::move(device)) {}

    PupilEvent stage(StageEvent stage) { return next(std::move(stage)); }
    PupilEvent two_point(TwoPointFigure figure) { return next(StageEvent{"two-point", figure}); }
    PupilEvent two_line(TwoLineFigure figure) { return next(StageEvent{"two-line", figure}); }
    // The menu carries no figure, so marks sent after it belong to none until the next stage
    // event.
    PupilEvent menu() { return next(StageEvent{"menu", {}}); }
    PupilEvent value(std::int64_t index, float value) { return next(TwoPointMark{index, value}); }
    PupilEvent place(std::int64_t index, float x, float y) {
        return next(TwoLineMark{index, x, y});
    }

private:
    // Takes whatever type PupilEvent::body has, so stages and both kinds of mark share one path.
    // The number is raised before use, which makes the first event 1.
    PupilEvent next(decltype(PupilEvent::body) body) {
        PupilEvent event;
        event.device = m_device;
        event.seq = ++m_seq;
        event.body = std::move(body);
        return event;
    }

    std::string m_device;
    std::int64_t m_seq = 0;
};

ClassState new_class() { return ClassState({ClassTwoPoint, ClassTwoLine}); }

TEST(ClassState, draws_the_points_found_on_the_classs_figures_device_by_device) {
    auto state = new_class();
    Pupil a("device-a");
    Pupil b("device-b");
    state.apply(a.menu());
    state.apply(a.two_point(ClassTwoPoint));
    state.apply(b.two_line(ClassTwoLine));
    state.apply(a.value(1, 80));
    state.apply(b.place(1, 150.027f, 272));
    state.apply(a.value(2, 119));
    state.apply(b.place(2, 214.71165f, 220));

    // One list for each device that has such points: device-b, with none on this figure, adds no
    // empty list.
    EXPECT_EQ(state.two_point_points(), (std::vector<std::vector<float>>{{80, 119}}));
    auto const lines = state.two_line_points();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 2u);
    EXPECT_EQ(lines[0][1], (TwoLineMark{2, 214.71165f, 220}));
    auto const counts = state.counts();
    EXPECT_EQ(counts.devices, 2);
    EXPECT_EQ(counts.two_point_points, 2);
    EXPECT_EQ(counts.two_line_points, 2);
    EXPECT_EQ(counts.other_figure_points, 0);
}

// A second round draws new figures: its points are counted apart, and the
// points of the first round stay. A point with no figure of its kind begun
// is counted apart too.
TEST(ClassState, keeps_points_of_another_figure_apart) {
    auto state = new_class();
    Pupil a("device-a");
    state.apply(a.two_point(ClassTwoPoint));
    state.apply(a.value(1, 80));
    state.apply(a.menu());
    // A figure that differs in one value only.
    auto second = ClassTwoPoint;
    // The neighbouring float of 496.1471f, one step of 2^-15 away, so a match with any tolerance
    // would wrongly take this for the class's figure.
    second.BX = 496.14713f;
    state.apply(a.two_point(second));
    state.apply(a.value(1, 90));
    state.apply(a.value(2, 95));
    // A two-line point while the two-point lesson runs, and a point after
    // the menu.
    state.apply(a.place(3, 1, 2));
    state.apply(a.menu());
    state.apply(a.value(1, 99));
    Pupil late("device-late");
    // This device never began a figure, yet it is counted as a device below.
    state.apply(late.value(1, 70));

    // The 90 sent as index 1 on the second figure has not replaced the 80 of the first.
    EXPECT_EQ(state.two_point_points(), (std::vector<std::vector<float>>{{80}}));
    auto const counts = state.counts();
    EXPECT_EQ(counts.devices, 2);
    EXPECT_EQ(counts.two_point_points, 1);
    // The five are 90 and 95 on the second figure, the two-line place, 99 after the menu and 70
    // from the late device.
    EXPECT_EQ(counts.other_figure_points, 5);

    // Back on the class's figure (the page reloaded with the class's seed),
    // an index found again replaces the point before.
    state.apply(a.two_point(ClassTwoPoint));
    // Index 1 goes from 80 to 85 in its old place, and index 2 is new to this figure, which gives
    // 85, 100.
    state.apply(a.value(1, 85));
    state.apply(a.value(2, 100));
    EXPECT_EQ(state.two_point_points(), (std::vector<std::vector<float>>{{85, 100}}));
}

TEST(ClassState, memory_is_bounded_in_devices_and_points) {
    auto state = new_class();
    Pupil a("device-a");
    state.apply(a.two_line(ClassTwoLine));
    for (std::int64_t index = 1; index <= 1000; ++index) {
        state.apply(a.place(index, static_cast<float>(index), 5));
    }
    auto lines = state.two_line_points();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), classroom::MaxPointsPerFigure);
    // Each x equals its index, so an x of 30 at the end shows that the first 30 points are kept
    // and later ones dropped, not the oldest pushed out.
    EXPECT_EQ(lines[0].back().x, 30.0f);
    EXPECT_EQ(state.counts().points_not_kept, 1000 - 30);

    // Starts at 1 because device-a already holds one of the places; this fills the rest exactly.
    for (std::size_t d = 1; d < classroom::MaxClassDevices; ++d) {
        Pupil pupil("device-" + std::to_string(d));
        state.apply(pupil.two_line(ClassTwoLine));
        state.apply(pupil.place(1, 7, 8));
    }
    Pupil extra("device-one-too-many");
    state.apply(extra.two_line(ClassTwoLine));
    state.apply(extra.place(1, 7, 8));
    auto const counts = state.counts();
    EXPECT_EQ(counts.devices, static_cast<std::int64_t>(classroom::MaxClassDevices));
    // The 30 points kept for device-a and one for each of the other devices; the extra device adds
    // none.
    EXPECT_EQ(counts.two_line_points,
              30 + static_cast<std::int64_t>(classroom::MaxClassDevices) - 1);
    // Counts events, not devices: the extra pupil's stage and its place make 2.
    EXPECT_EQ(counts.events_of_too_many_devices, 2);
}

TEST(ClassState, counts_the_refusals_it_is_told) {
    auto state = new_class();
    classroom::RefusalCounts refusals;
    // The total is the sum over the kinds: 1 + 2 + 0 + 3 + 0 = 6.
    refusals.by_kind = {1, 2, 0, 3, 0};
    state.set_refusals(refusals);
    EXPECT_EQ(state.counts().refusals, 6);
}

}  // namespace
