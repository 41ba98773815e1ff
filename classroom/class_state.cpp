/*
 * Keeps each device's points on the class's two figures and counts what falls outside them. Events
 * must be applied in the order they happened: a stage event sets which figure the device is on,
 * and later marks are judged by that. Accepted marks go into fixed slots by index, from which the
 * totals and the point lists are worked out afresh at each call.
 */
#include "classroom/class_state.h"

#include <algorithm>

namespace classroom {

// A figure of the right kind but with other values gives Other, so its marks are not mixed with
// the class's. Points already stored stay when the stage changes.
void ClassState::begin_stage(Device& device, StageEvent const& stage) const {
    if (auto const* two_point = std::get_if<TwoPointFigure>(&stage.figure)) {
        device.current = *two_point == m_figures.two_point ? Current::TwoPoint : Current::Other;
    } else if (auto const* two_line = std::get_if<TwoLineFigure>(&stage.figure)) {
        device.current = *two_line == m_figures.two_line ? Current::TwoLine : Current::Other;
    } else {
        // The menu and the end prompt: no figure until the next lesson's.
        device.current = Current::None;
    }
}

PointChange ClassState::apply(PupilEvent const& event) {
    auto found = m_device_numbers.find(event.device);
    if (found == m_device_numbers.end()) {
        // Only a new device meets the limit; known ones carry on when the class is full.
        if (m_devices.size() >= MaxClassDevices) {
            ++m_events_of_too_many_devices;
            return PointChange::None;
        }
        // The number is the size before the device is appended, so map and vector must grow
        // together and devices are never removed.
        found = m_device_numbers.emplace(event.device, m_devices.size()).first;
        m_devices.emplace_back();
    }
    auto& device = m_devices[found->second];
    if (auto const* stage = std::get_if<StageEvent>(&event.body)) {
        begin_stage(device, *stage);
        return PointChange::None;
    }
    // Whatever is neither a stage nor a two-point mark is taken to be a two-line mark.
    auto const* two_point = std::get_if<TwoPointMark>(&event.body);
    auto const* two_line = std::get_if<TwoLineMark>(&event.body);
    auto const index = two_point != nullptr ? two_point->index : two_line->index;
    auto const on_figure = (two_point != nullptr && device.current == Current::TwoPoint) ||
                           (two_line != nullptr && device.current == Current::TwoLine);
    if (!on_figure) {
        ++m_other_figure_points;
        return PointChange::None;
    }
    // Tested after the figure, so a mark on another figure with a bad index is counted once,
    // there. Indexes 1 to 30 become slots 0 to 29.
    if (index < 1 || index > static_cast<std::int64_t>(MaxPointsPerFigure)) {
        ++m_points_not_kept;
        return PointChange::None;
    }
    auto const slot = static_cast<std::size_t>(index - 1);
    // Read before the slot is written, or every mark would look Replaced.
    auto const was_there = two_point != nullptr ? device.two_point.at(slot).has_value()
                                                : device.two_line.at(slot).has_value();
    if (two_point != nullptr) {
        device.two_point.at(slot) = two_point->value;
    } else {
        device.two_line.at(slot) = *two_line;
    }
    return was_there ? PointChange::Replaced : PointChange::Added;
}

ClassCounts ClassState::counts() const {
    ClassCounts counts;
    counts.devices = static_cast<std::int64_t>(m_devices.size());
    for (auto const& device : m_devices) {
        counts.two_point_points +=
            std::count_if(device.two_point.begin(), device.two_point.end(),
                          [](auto const& point) { return point.has_value(); });
        counts.two_line_points +=
            std::count_if(device.two_line.begin(), device.two_line.end(),
                          [](auto const& point) { return point.has_value(); });
    }
    counts.other_figure_points = m_other_figure_points;
    counts.points_not_kept = m_points_not_kept;
    counts.events_of_too_many_devices = m_events_of_too_many_devices;
    counts.refusals = m_refusals.total();
    return counts;
}

// Empty slots and devices without points are left out: slots 0 and 2 filled give two values, and a
// position in the result is not a device number.
std::vector<std::vector<float>> ClassState::two_point_points() const {
    std::vector<std::vector<float>> points;
    for (auto const& device : m_devices) {
        std::vector<float> values;
        for (auto const& point : device.two_point) {
            if (point) {
                values.push_back(*point);
            }
        }
        if (!values.empty()) {
            points.push_back(std::move(values));
        }
    }
    return points;
}

std::vector<std::vector<TwoLineMark>> ClassState::two_line_points() const {
    std::vector<std::vector<TwoLineMark>> points;
    for (auto const& device : m_devices) {
        std::vector<TwoLineMark> marks;
        for (auto const& point : device.two_line) {
            if (point) {
                marks.push_back(*point);
            }
        }
        if (!marks.empty()) {
            points.push_back(std::move(marks));
        }
    }
    return points;
}

}  // namespace classroom
