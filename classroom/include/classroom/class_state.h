#pragma once

// What the class has found: the devices that joined and the points each
// stored on the class's two figures, kept apart from the points found on
// any other figure. Memory is bounded however many events arrive: at most
// MaxClassDevices devices, and for each device and figure the points of
// indexes 1 to MaxPointsPerFigure, as many as a lesson's pass stores; a
// point stored again under the same index replaces the one before.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "classroom/class_inbox.h"
#include "classroom/pupil_event.h"

namespace classroom {

constexpr std::size_t MaxPointsPerFigure = 30;

// The class's figure for each lesson: the one a pupil's page draws with the
// class's seed when that lesson is the first one picked from the menu.
struct ClassFigures {
    TwoPointFigure two_point;
    TwoLineFigure two_line;
};

struct ClassCounts {
    std::int64_t devices = 0;
    std::int64_t two_point_points = 0;  // on the class's two-point figure
    std::int64_t two_line_points = 0;   // on the class's two-line figure
    // Points found on another figure, or where no figure of their kind was
    // begun; each event counts once.
    std::int64_t other_figure_points = 0;
    // Points with an index past MaxPointsPerFigure: counted, not kept.
    std::int64_t points_not_kept = 0;
    // Events of devices past MaxClassDevices.
    std::int64_t events_of_too_many_devices = 0;
    std::int64_t refusals = 0;
};

// What an event did to the points on the class's figures.
enum class PointChange { None, Added, Replaced };

class ClassState {
public:
    explicit ClassState(ClassFigures figures) : m_figures(figures) {}

    ClassFigures const& figures() const { return m_figures; }

    // Added: a point now on a class's figure that was not there before;
    // Replaced: one that took the place of another of the same index.
    PointChange apply(PupilEvent const& event);
    // The refusals counted so far, as the inbox reports them.
    void set_refusals(RefusalCounts const& refusals) { m_refusals = refusals; }

    ClassCounts counts() const;

    // The stored points of each device on the class's figure, device by
    // device in the order they joined, each device's in index order.
    std::vector<std::vector<float>> two_point_points() const;
    std::vector<std::vector<TwoLineMark>> two_line_points() const;

private:
    // Which of the class's figures a device's points go to now.
    enum class Current { None, TwoPoint, TwoLine, Other };

    struct Device {
        Current current = Current::None;
        std::array<std::optional<float>, MaxPointsPerFigure> two_point;
        std::array<std::optional<TwoLineMark>, MaxPointsPerFigure> two_line;
    };

    void begin_stage(Device& device, StageEvent const& stage) const;

    ClassFigures m_figures;
    std::unordered_map<std::string, std::size_t> m_device_numbers;
    std::vector<Device> m_devices;
    RefusalCounts m_refusals;
    std::int64_t m_other_figure_points = 0;
    std::int64_t m_points_not_kept = 0;
    std::int64_t m_events_of_too_many_devices = 0;
};

}  // namespace classroom
