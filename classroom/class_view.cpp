#include "classroom/class_view.h"

#include <qrcodegen/qrcodegen.hpp>

#include <algorithm>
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
      m_qr_shown(m_settings.address.has_value()) {}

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
    auto changed = true;
    for (;;) {
        changed = take_feed() || changed;
        if (changed) {
            draw();
            changed = false;
        }
        // Returns at once with a key, or empty when the wait ended for
        // anything else (a frame, or an event posted from another thread).
        changed = answer_key(rt.inkey());
    }
}

bool ClassView::take_feed() {
    auto taken = m_feed.take();
    for (auto const& event : taken.events) {
        m_state->apply(event);
    }
    auto const refusals_changed = taken.refusals.by_kind != m_refusals.by_kind;
    m_refusals = taken.refusals;
    m_state->set_refusals(m_refusals);
    return !taken.events.empty() || refusals_changed;
}

bool ClassView::answer_key(std::string const& key) {
    if ((key == "q" || key == "Q") && m_settings.address) {
        m_qr_shown = !m_qr_shown;
        return true;
    }
    if (key == "1" && m_shown != ShownFigure::TwoPoint) {
        m_shown = ShownFigure::TwoPoint;
        return true;
    }
    if (key == "2" && m_shown != ShownFigure::TwoLine) {
        m_shown = ShownFigure::TwoLine;
        return true;
    }
    return false;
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

// The figure and the point marks as the lesson draws them, one device's
// points at a time through the lesson's stored points.
void ClassView::draw_two_point() {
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
    auto const& figure = m_state->figures().two_line;
    S.AX = figure.AX;
    S.RRD = figure.RRD;
    S.BX = figure.BX;
    S.BY = figure.BY;
    S.IR1 = lesson::ColourOfA;
    S.IR2 = lesson::ColourOfB;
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
    try {
        auto const code =
            qrcodegen::QrCode::encodeText(address.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
        auto const modules = code.getSize();
        auto const module_px = QrAreaHeightPx / (modules + 2 * QrQuietModules);
        auto const side_px = module_px * (modules + 2 * QrQuietModules);
        auto const left_px = QrAreaRightPx - side_px;
        auto const top_px = (QrAreaHeightPx - side_px) / 2;
        rt.box(static_cast<float>(left_px), static_cast<float>(top_px),
               static_cast<float>(left_px + side_px - 1), static_cast<float>(top_px + side_px - 1),
               QrLight);
        // Each run of dark modules in a row is one box.
        for (int y = 0; y < modules; ++y) {
            for (int x = 0; x < modules;) {
                if (!code.getModule(x, y)) {
                    ++x;
                    continue;
                }
                auto const start = x;
                while (x < modules && code.getModule(x, y)) {
                    ++x;
                }
                auto const x_px = left_px + (QrQuietModules + start) * module_px;
                auto const y_px = top_px + (QrQuietModules + y) * module_px;
                rt.box(static_cast<float>(x_px), static_cast<float>(y_px),
                       static_cast<float>(x_px + (x - start) * module_px - 1),
                       static_cast<float>(y_px + module_px - 1), QrDark);
            }
        }
    } catch (qrcodegen::data_too_long const&) {
        // An address too long for any QR code is written, not drawn.
    }
}

void ClassView::draw_status() {
    auto const counts = m_state->counts();
    auto const points =
        m_shown == ShownFigure::TwoPoint ? counts.two_point_points : counts.two_line_points;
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
