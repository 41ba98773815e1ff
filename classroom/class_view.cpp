#include "classroom/class_view.h"

#include <qrcodegen/qrcodegen.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "lesson/program_constants.h"

namespace classroom {
namespace {

using runtime::PrintEnd;

// The text rows under the figure: the lesson's name, then the counts.
constexpr int TitleRow = 23;
constexpr int FigureRow = 24;
constexpr int CountsRow = 25;
constexpr int TextColour = 7;
constexpr int TitleColour = 5;

// The QR code fills the right of the picture above the text rows, dark
// modules on white with the standard quiet zone of four modules; the
// address is written in the columns to its left.
constexpr int QrAreaRightPx = 632;
constexpr int QrAreaHeightPx = 23 * runtime::CellHeightPx;
constexpr int QrQuietModules = 4;
constexpr int QrLight = 15;
constexpr int QrDark = 0;
constexpr int AddressColumn = 1;
constexpr int AddressColumns = 31;

// The lessons' names as the menu gives them.
constexpr char const* TwoPointTitle = "１．２点から等しい距離にある点の集合";
constexpr char const* TwoLineTitle = "２．２直線から等しい距離にある点の集合";

}  // namespace

ClassView::ClassView(runtime::Screen& screen, ClassViewSettings settings, ClassFeed& feed)
    : rt(screen),
      m_lesson(screen),
      m_settings(std::move(settings)),
      m_feed(feed),
      m_qr_shown(m_settings.address.has_value()) {
    if (!m_settings.address) {
        return;
    }
    try {
        auto const code = qrcodegen::QrCode::encodeText(m_settings.address->c_str(),
                                                        qrcodegen::QrCode::Ecc::MEDIUM);
        auto const modules = code.getSize();
        m_qr_modules.assign(static_cast<std::size_t>(modules),
                            std::vector<bool>(static_cast<std::size_t>(modules)));
        for (int y = 0; y < modules; ++y) {
            for (int x = 0; x < modules; ++x) {
                m_qr_modules[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                    code.getModule(x, y);
            }
        }
    } catch (qrcodegen::data_too_long const&) {
        // An address too long for any QR code is written, not drawn.
    }
}

// The pupils' pages are seeded with the class's seed; a lesson picked first
// from the menu draws its figure from the first random numbers after the
// seeding. Each set-up here starts from that seeding, as such a page does.
ClassFigures ClassView::work_out_figures() {
    auto& S = m_lesson.state();
    ClassFigures figures;
    rt.randomize(m_settings.seed);
    m_lesson.two_point_set_up();
    figures.two_point = {S.AX.value(), S.BX.value(), S.HANMIN.value(), S.CM.value()};
    rt.randomize(m_settings.seed);
    m_lesson.two_line_set_up();
    figures.two_line = {S.AX.value(), S.RRD.value(), S.BX.value(), S.BY.value()};
    return figures;
}

void ClassView::run() {
    auto& S = m_lesson.state();
    S.TEN.dimension(MaxPointsPerFigure);
    S.TEM.dimension(MaxPointsPerFigure);
    m_state.emplace(work_out_figures());
    Pending pending;
    pending.all = true;
    for (;;) {
        take_feed(pending);
        update(pending);
        pending = {};
        // Returns at once with a key, or empty when the wait ended for
        // anything else (a frame, or an event posted from another thread).
        answer_key(rt.inkey(), pending);
    }
}

void ClassView::take_feed(Pending& pending) {
    auto taken = m_feed.take();
    for (auto const& event : taken.events) {
        auto const change = m_state->apply(event);
        auto const* two_point = std::get_if<TwoPointMark>(&event.body);
        auto const* two_line = std::get_if<TwoLineMark>(&event.body);
        auto const shown = (two_point != nullptr && m_shown == ShownFigure::TwoPoint) ||
                           (two_line != nullptr && m_shown == ShownFigure::TwoLine);
        if (change == PointChange::Replaced && shown) {
            pending.all = true;
        } else if (change == PointChange::Added && shown) {
            if (two_point != nullptr) {
                pending.points.emplace_back(*two_point);
            } else {
                pending.points.emplace_back(*two_line);
            }
        }
    }
    auto const refusals_changed = taken.refusals.by_kind != m_refusals.by_kind;
    m_refusals = taken.refusals;
    m_state->set_refusals(m_refusals);
    pending.status = pending.status || !taken.events.empty() || refusals_changed;
}

void ClassView::answer_key(std::string const& key, Pending& pending) {
    if ((key == "q" || key == "Q") && m_settings.address) {
        m_qr_shown = !m_qr_shown;
        // Shown, it goes over what is there; hidden, what it covered comes
        // back.
        pending.qr_code = m_qr_shown;
        pending.all = !m_qr_shown;
    } else if (key == "1" && m_shown != ShownFigure::TwoPoint) {
        m_shown = ShownFigure::TwoPoint;
        pending.all = true;
    } else if (key == "2" && m_shown != ShownFigure::TwoLine) {
        m_shown = ShownFigure::TwoLine;
        pending.all = true;
    }
}

// Draws what is pending so that the picture is the one draw() makes: the
// marks are all of one colour, so their order does not matter, and a mark
// drawn into the QR code's square has the QR code drawn over it again.
void ClassView::update(Pending const& pending) {
    if (pending.all) {
        draw();
        return;
    }
    auto qr_code = pending.qr_code;
    if (!pending.points.empty()) {
        if (m_shown == ShownFigure::TwoPoint) {
            set_two_point_figure();
        } else {
            set_two_line_figure();
        }
        for (auto const& point : pending.points) {
            draw_point(point);
            if (m_qr_shown && !qr_code) {
                for (auto const& area : mark_areas(point)) {
                    draw_qr_modules(area);
                }
            }
        }
    }
    if (qr_code) {
        draw_qr_code();
    }
    if (qr_code || pending.status || !pending.points.empty()) {
        draw_status();
    }
}

void ClassView::draw() {
    rt.cls();
    if (m_shown == ShownFigure::TwoPoint) {
        draw_two_point();
    } else {
        draw_two_line();
    }
    if (m_qr_shown) {
        draw_qr_code();
    }
    draw_status();
}

// The lesson's variables for its figure, as its set-up leaves them.
void ClassView::set_two_point_figure() {
    auto& S = m_lesson.state();
    auto const& figure = m_state->figures().two_point;
    S.AX = figure.AX;
    S.BX = figure.BX;
    S.HANMIN = figure.HANMIN;
    S.CM = figure.CM;
    S.AY = 200;
    S.BY = 200;
    S.IR1 = lesson::ColourOfA;
    S.IR2 = lesson::ColourOfB;
}

void ClassView::set_two_line_figure() {
    auto& S = m_lesson.state();
    auto const& figure = m_state->figures().two_line;
    S.AX = figure.AX;
    S.RRD = figure.RRD;
    S.BX = figure.BX;
    S.BY = figure.BY;
    S.IR1 = lesson::ColourOfA;
    S.IR2 = lesson::ColourOfB;
}

// The figure and the point marks as the lesson draws them, one device's
// points at a time through the lesson's stored points.
void ClassView::draw_two_point() {
    auto& S = m_lesson.state();
    set_two_point_figure();
    m_lesson.DRAWAB();
    for (auto const& values : m_state->two_point_points()) {
        S.II = static_cast<double>(values.size());
        for (std::size_t k = 0; k < values.size(); ++k) {
            S.TEN.set(static_cast<double>(k + 1), values[k]);
        }
        m_lesson.two_point_draw_stored_points();
    }
}

void ClassView::draw_two_line() {
    auto& S = m_lesson.state();
    set_two_line_figure();
    m_lesson.DRAWLINES();
    for (auto const& marks : m_state->two_line_points()) {
        S.II = static_cast<double>(marks.size());
        for (std::size_t k = 0; k < marks.size(); ++k) {
            S.TEN.set(static_cast<double>(k + 1), marks[k].x);
            S.TEM.set(static_cast<double>(k + 1), marks[k].y);
        }
        m_lesson.two_line_draw_stored_points();
    }
}

// One point, as the lesson's stored points are drawn; the figure's
// variables must be set.
void ClassView::draw_point(std::variant<TwoPointMark, TwoLineMark> const& point) {
    auto& S = m_lesson.state();
    S.II = 1;
    if (auto const* two_point = std::get_if<TwoPointMark>(&point)) {
        S.TEN.set(1, two_point->value);
        m_lesson.two_point_draw_stored_points();
    } else {
        auto const& two_line = std::get<TwoLineMark>(point);
        S.TEN.set(1, two_line.x);
        S.TEM.set(1, two_line.y);
        m_lesson.two_line_draw_stored_points();
    }
}

std::vector<ClassView::Area> ClassView::mark_areas(
    std::variant<TwoPointMark, TwoLineMark> const& point) const {
    // The marks' discs, and a pixel of rounding around them.
    constexpr double Reach = lesson::PointRadius + 2;
    auto const around = [](double x, double y) {
        // Far outside the picture is as good as its edge.
        auto const clamp = [](double v) { return static_cast<int>(std::clamp(v, -1e6, 1e6)); };
        return Area{clamp(std::floor(x - Reach)), clamp(std::floor(y - Reach)),
                    clamp(std::ceil(x + Reach)), clamp(std::ceil(y + Reach))};
    };
    if (auto const* two_point = std::get_if<TwoPointMark>(&point)) {
        auto const& figure = m_state->figures().two_point;
        auto const x = double{figure.AX} + figure.HANMIN + 1;
        return {around(x, 200.0 - two_point->value), around(x, 200.0 + two_point->value)};
    }
    auto const& two_line = std::get<TwoLineMark>(point);
    return {around(two_line.x, two_line.y)};
}

std::optional<ClassView::Square> ClassView::qr_square() const {
    if (m_qr_modules.empty()) {
        return std::nullopt;
    }
    auto const modules = static_cast<int>(m_qr_modules.size());
    Square square;
    square.module_px = QrAreaHeightPx / (modules + 2 * QrQuietModules);
    square.side_px = square.module_px * (modules + 2 * QrQuietModules);
    square.left_px = QrAreaRightPx - square.side_px;
    square.top_px = (QrAreaHeightPx - square.side_px) / 2;
    return square;
}

void ClassView::draw_qr_code() {
    auto const& address = *m_settings.address;
    rt.color(TextColour);
    rt.locate(AddressColumn, 2);
    rt.print("この QR コードを読み取るか、", PrintEnd::LineEnd);
    rt.locate(AddressColumn, 3);
    rt.print("次のアドレスを開いて下さい。", PrintEnd::LineEnd);
    // The address, AddressColumns characters a row, its query on a row of
    // its own.
    auto row = 5;
    auto const query = std::min(address.find('?'), address.size());
    for (auto const& part : {address.substr(0, query), address.substr(query)}) {
        for (std::size_t at = 0; at < part.size() && row < TitleRow; at += AddressColumns) {
            rt.locate(AddressColumn, row++);
            rt.print(part.substr(at, AddressColumns), PrintEnd::LineEnd);
        }
    }
    if (auto const square = qr_square()) {
        draw_qr_modules({square->left_px, square->top_px, square->left_px + square->side_px - 1,
                         square->top_px + square->side_px - 1});
    }
}

// Light modules are the white square's, dark ones a box for each run of
// them in a row, every box cut to the area: the pixels are the whole QR
// code's there, whatever was drawn before.
void ClassView::draw_qr_modules(Area area) {
    auto const square = qr_square();
    if (!square) {
        return;
    }
    auto const [left_px, top_px, side_px, module_px] = *square;
    area.left_px = std::max(area.left_px, left_px);
    area.top_px = std::max(area.top_px, top_px);
    area.right_px = std::min(area.right_px, left_px + side_px - 1);
    area.bottom_px = std::min(area.bottom_px, top_px + side_px - 1);
    if (area.left_px > area.right_px || area.top_px > area.bottom_px) {
        return;
    }
    auto const box = [this, &area](int x1, int y1, int x2, int y2, int colour) {
        x1 = std::max(x1, area.left_px);
        y1 = std::max(y1, area.top_px);
        x2 = std::min(x2, area.right_px);
        y2 = std::min(y2, area.bottom_px);
        if (x1 <= x2 && y1 <= y2) {
            rt.box(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                   static_cast<float>(y2), colour);
        }
    };
    box(area.left_px, area.top_px, area.right_px, area.bottom_px, QrLight);
    auto const modules = static_cast<int>(m_qr_modules.size());
    for (int y = 0; y < modules; ++y) {
        auto const y_px = top_px + (QrQuietModules + y) * module_px;
        if (y_px > area.bottom_px || y_px + module_px - 1 < area.top_px) {
            continue;
        }
        auto const& dark = m_qr_modules[static_cast<std::size_t>(y)];
        for (int x = 0; x < modules;) {
            if (!dark[static_cast<std::size_t>(x)]) {
                ++x;
                continue;
            }
            auto const start = x;
            while (x < modules && dark[static_cast<std::size_t>(x)]) {
                ++x;
            }
            auto const x_px = left_px + (QrQuietModules + start) * module_px;
            box(x_px, y_px, x_px + (x - start) * module_px - 1, y_px + module_px - 1, QrDark);
        }
    }
}

void ClassView::draw_status() {
    auto const counts = m_state->counts();
    auto const points =
        m_shown == ShownFigure::TwoPoint ? counts.two_point_points : counts.two_line_points;
    // The rows are written again whole: what was there goes.
    for (auto const row : {TitleRow, FigureRow, CountsRow}) {
        rt.locate(0, row);
        rt.print(std::string(runtime::TextColumns - 1, ' '), PrintEnd::Stay);
    }
    rt.color(TitleColour);
    rt.locate(1, TitleRow);
    rt.print(m_shown == ShownFigure::TwoPoint ? TwoPointTitle : TwoLineTitle, PrintEnd::LineEnd);
    rt.color(TextColour);
    rt.locate(1, FigureRow);
    rt.print("図の番号 " + std::to_string(m_settings.seed) + "　端末 " +
                 std::to_string(counts.devices) + " 台　点 " + std::to_string(points) + " 個",
             PrintEnd::LineEnd);
    rt.locate(1, CountsRow);
    rt.print("別の図の点 " + std::to_string(counts.other_figure_points) +
                 " 個　受け付けなかった要求 " + std::to_string(counts.refusals) + " 件",
             PrintEnd::Stay);
}

std::string ClassView::summary_of(ClassState const* state) {
    auto const counts = state != nullptr ? state->counts() : ClassCounts{};
    return "class ended: " + std::to_string(counts.devices) + " devices, " +
           std::to_string(counts.two_point_points + counts.two_line_points) + " points (" +
           std::to_string(counts.two_point_points) + " on the two-point figure, " +
           std::to_string(counts.two_line_points) + " on the two-line figure, " +
           std::to_string(counts.other_figure_points) + " on another figure), " +
           std::to_string(counts.refusals) + " requests refused";
}

}  // namespace classroom
