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
    ClassFigures work_out_figures();
    // Takes what the feed holds; whether anything changed.
    bool take_feed();
    // Whether the key changed what is shown.
    bool answer_key(std::string const& key);
    void draw();
    void draw_two_point();
    void draw_two_line();
    void draw_qr_code();
    void draw_status();

    runtime::Screen& rt;
    lesson::Lesson m_lesson;
    ClassViewSettings m_settings;
    ClassFeed& m_feed;
    std::optional<ClassState> m_state;
    RefusalCounts m_refusals;
    ShownFigure m_shown = ShownFigure::TwoPoint;
    bool m_qr_shown = false;
};

}  // namespace classroom
