#pragma once

// The class view: a program on the screen runtime, as the lessons are. It
// draws the class's figure with the lesson's own figure and point routines,
// every point the class stored on it, a status line, and the QR code of the
// class's address. It is fed pupils' events as a lesson is fed keys: it takes
// what its feed holds whenever the screen lets it run, so a run with the same
// events and keys draws the same pictures, in a window or headless.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "classroom/class_inbox.h"
#include "classroom/class_state.h"
#include "lesson/lesson.h"
#include "runtime/screen.h"

namespace classroom {

// Where the view's events come from: the window's inbox, or a class log.
class ClassFeed {
public:
    virtual ~ClassFeed() = default;
    // The events that arrived since the last take, and all refusals so far.
    virtual InboxTake take() = 0;
};

// The inbox as a feed.
class InboxFeed final : public ClassFeed {
public:
    explicit InboxFeed(ClassInbox& inbox) : m_inbox(inbox) {}
    InboxTake take() override { return m_inbox.take(); }

private:
    ClassInbox& m_inbox;
};

struct ClassViewSettings {
    // The class's figure number: the seed of the pupils' pages.
    std::uint32_t seed = 0;
    // The address the pupils open, drawn as a QR code and written beside it;
    // none (a replay, which knows no class code): no QR code, and Q does
    // nothing.
    std::optional<std::string> address;
};

// Which figure the view shows: the first lesson's or the second's.
enum class ShownFigure { TwoPoint, TwoLine };

class ClassView {
public:
    ClassView(runtime::Screen& screen, ClassViewSettings settings, ClassFeed& feed);

    // The view's program: works out the class's figures from the seed, then
    // draws and reads keys until the run is stopped. Q shows or hides the QR
    // code, 1 and 2 choose the figure.
    void run();

    // Null before run() has worked the figures out.
    ClassState const* state() const { return m_state ? &*m_state : nullptr; }

    // The class's last line: "class ended: D devices, P points (...)".
    std::string summary() const { return summary_of(state()); }
    // The same for a class's state, or for none (a class that ended before
    // its view began).
    static std::string summary_of(ClassState const* state);

private:
    // What the picture needs since it was last drawn. Drawing costs the
    // virtual time of its primitives, as a lesson's does, so new points are
    // drawn on what is there, and the whole picture again only when what was
    // drawn must go (another figure, the QR code hidden, a point replaced).
    struct Pending {
        bool all = false;
        bool qr_code = false;
        bool status = false;
        std::vector<std::variant<TwoPointMark, TwoLineMark>> points;
    };
    // Where the QR code lies, in picture pixels.
    struct Square {
        int left_px = 0;
        int top_px = 0;
        int side_px = 0;
        int module_px = 0;
    };

    ClassFigures work_out_figures();
    void take_feed(Pending& pending);
    void answer_key(std::string const& key, Pending& pending);
    void update(Pending const& pending);
    void draw();
    void draw_two_point();
    void draw_two_line();
    void set_two_point_figure();
    void set_two_line_figure();
    void draw_point(std::variant<TwoPointMark, TwoLineMark> const& point);
    // Pixels from (left, top) to (right, bottom), both included.
    struct Area {
        int left_px = 0;
        int top_px = 0;
        int right_px = 0;
        int bottom_px = 0;
    };
    // Where the point's marks may have drawn.
    std::vector<Area> mark_areas(std::variant<TwoPointMark, TwoLineMark> const& point) const;
    std::optional<Square> qr_square() const;
    // The QR code with the address beside it.
    void draw_qr_code();
    // The QR code's modules within the area, drawn again.
    void draw_qr_modules(Area area);
    void draw_status();

    runtime::Screen& rt;
    lesson::Lesson m_lesson;
    ClassViewSettings m_settings;
    ClassFeed& m_feed;
    std::optional<ClassState> m_state;
    RefusalCounts m_refusals;
    ShownFigure m_shown = ShownFigure::TwoPoint;
    bool m_qr_shown = false;
    // The QR code's modules, row by row; empty without an address, or for
    // one too long for any QR code.
    std::vector<std::vector<bool>> m_qr_modules;
};

}  // namespace classroom
