#pragma once

// The screen runtime as the lesson program sees it: the drawing area, the text
// layer, the keyboard, the F1 key trap, the beep, the clock and random numbers.
//
// Every entry begins with a poll, the statement boundary: it advances virtual
// time, and when something is due (a frame, a key trap, a closed window) it
// services it. Entries take the caller's source location, so the poll records
// the lesson line being run for the fatal error report. A run ends by an
// exception that unwinds from any depth, inside a wait or the trap handler
// too; run() turns it into the exit status.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <source_location>
#include <string>
#include <string_view>

#include "runtime/backend.h"
#include "runtime/fault.h"
#include "runtime/geometry.h"
#include "runtime/single.h"
#include "runtime/trace.h"

namespace runtime {

class Framebuffer;
class TextLayer;

enum class DrawMode { Draw, Erase };
enum class PrintEnd { LineEnd, Stay };

// Thrown to end a run; run() catches it.
struct RunStop {
    StopReason reason = StopReason::Program;
};

struct ScreenOptions {
    // Wall time runs at virtual time divided by this, brought into 0.001 to
    // 1000000; a speed that is not a positive finite number runs at 1.
    double speed = 1.0;
    // Whether the runtime sleeps to keep virtual time on the wall clock.
    bool paced = true;
    // A run stops with MaxSeconds at this virtual time; 0 means never.
    std::int64_t max_virtual_us = 0;
    // Named in the fatal error report.
    std::string program_name = "locus";
    // The local time of day as "HH:MM:SS"; the system clock when empty.
    std::function<std::string()> time_of_day;
    // JSON-lines trace, or none.
    std::ostream* trace = nullptr;
    // When set, seeding the random numbers uses this seed instead of the
    // program's own (which comes from the clock).
    std::optional<std::uint32_t> seed;
    // Whether quiet_polls() runs its polls at once. When false it runs none,
    // so a counted wait steps poll by poll; the two must not differ in
    // anything but speed.
    bool batch_quiet_polls = true;
};

class Screen final : private Host {
public:
    using Where = std::source_location;

    Screen(Backend& backend, ScreenOptions options = {});
    ~Screen() override;
    Screen(Screen const&) = delete;
    Screen& operator=(Screen const&) = delete;

    // Runs a program and turns how it ended into an exit status: 0 for an end
    // by the program, a closed window, a stop signal or a used-up script, 3 for the virtual
    // time limit, 1 for a fault (after the backend's fatal error report).
    int run(std::function<void()> const& program);

    // What a statement boundary costs in virtual time: a counted wait of
    // 1000000 polls lasts one second on every machine. quiet_polls takes
    // each of its polls as one microsecond.
    static constexpr std::int64_t PollCostUs = 1;

    // The statement boundary.
    void poll(Where where = Where::current()) {
        m_where = where;
        m_now_us += PollCostUs;
        if (m_now_us >= m_due_us) [[unlikely]] {
            service();
        }
    }

    // Up to `passes` statement boundaries at which nothing is due, at once:
    // as many polls as fit before the one that reaches the next due moment
    // (a frame, a key, a trap, a close, the time limit), which the caller
    // makes with poll(). Returns how many ran.
    std::int64_t quiet_polls(std::int64_t passes, Where where = Where::current()) {
        auto const quiet =
            m_options.batch_quiet_polls ? std::min(passes, m_due_us - m_now_us - 1) : 0;
        if (quiet <= 0) {
            return 0;
        }
        m_where = where;
        if (quiet < passes && m_sleeps_past_frames) [[unlikely]] {
            return quiet_polls_past_frames(passes);
        }
        m_now_us += quiet;
        return quiet;
    }

    // Drawing area.
    void set_window(float x1, float y1, float x2, float y2, Where where = Where::current());
    void cls(Where where = Where::current());
    void line(float x1, float y1, float x2, float y2, double color, DrawMode mode = DrawMode::Draw,
              Where where = Where::current());
    void box(float x1, float y1, float x2, float y2, double color, Where where = Where::current());
    void circle(float x, float y, float radius, double color, Where where = Where::current());
    void disc(float x, float y, float radius, double color, Where where = Where::current());
    void label(float x, float y, std::string_view text, double color,
               Where where = Where::current());

    // Text layer.
    void locate(int column, int row, Where where = Where::current());
    void color(double color, Where where = Where::current());
    void print(std::string_view text, PrintEnd end, Where where = Where::current());
    void print_using(std::string_view format, std::initializer_list<float> values,
                     Where where = Where::current());

    // Keyboard. Waits let virtual time run to the next frame and sleep there;
    // when nothing is due but input they sleep until an event comes.
    std::string input_chars(int count, Where where = Where::current());
    std::string inkey(Where where = Where::current());
    float input_number(std::string_view prompt, Where where = Where::current());
    // Exact text equality; the variable is read after the poll, so a trap
    // handler that changed it is seen.
    bool equals(std::string const& variable, std::string_view literal,
                Where where = Where::current());

    // The F1 key trap. F1 pressed while the trap is disarmed (outside its
    // handler) is held: arming the trap within HeldF1Us of the press fires it
    // at the next poll; a later arming drops it, and so does a wait for the
    // keyboard, so F1 at a prompt with the trap disarmed does nothing. F1
    // inside the handler is dropped.
    static constexpr std::int64_t HeldF1Us = 250'000;
    void on_key_gosub(std::function<void()> handler, Where where = Where::current());
    void key_on(Where where = Where::current());
    void key_off(Where where = Where::current());

    void beep(Where where = Where::current());
    [[noreturn]] void end(Where where = Where::current());

    // Clock and random numbers.
    std::string time_text(Where where = Where::current());
    void randomize(double seed, Where where = Where::current());
    float rnd(Where where = Where::current());

    // Instrumentation, not statements: no poll, no virtual time.
    void trace(std::string_view event, std::initializer_list<TraceField> fields = {});
    std::int64_t now_us() const { return m_now_us; }
    bool trap_armed() const { return m_trap_armed; }
    unsigned current_line() const { return m_where.line(); }
    // The line being run as the fatal error report names it: numbered as
    // the program asked, or as it is in its file.
    unsigned reported_line() const;
    // The program's way of numbering its lines for the report; null for
    // the lines as they are in their files.
    void number_lines(LineNumbering numbering) { m_line_numbering = numbering; }
    Framebuffer const& drawing() const;
    TextLayer const& text() const;
    RgbFrame const& picture() override;
    std::string text_dump() const override;
    std::uint64_t text_writes() const override;
    std::string text_written_dump(std::uint64_t since) const override;

private:
    // Host, for the backend.
    void press(Key key) override;
    void request_close() override;
    void request_stop(StopReason reason) override;
    std::int64_t virtual_now_us() const override { return m_now_us; }
    bool waiting_for_keyboard() const override { return m_waiting_for_keyboard; }
    bool key_queue_empty() const override;

    void service();
    // Shows the picture at the frame's wall deadline; false, with the events
    // taken, when an event ended the sleep before the deadline.
    bool frame();
    void wait_for_keyboard();
    // Whether nothing can be due before the next input: a paced run, no frame
    // held, nothing to show, no close, stop, time limit or input held by the
    // backend pending.
    bool only_input_due();
    // Whether the picture as it stands has been shown, so that a frame now
    // would show nothing.
    bool nothing_to_show();
    // quiet_polls() whose passes reach past the next frame: when that frame
    // and those after it up to the passes' end would show nothing, sleeps
    // towards the last of them instead of frame by frame and runs the passes
    // up to the frame it woke at.
    std::int64_t quiet_polls_past_frames(std::int64_t passes);
    void after_primitive();
    void update_due();
    void run_trap();
    std::optional<Key> next_key();

    struct State;
    Backend& m_backend;
    ScreenOptions m_options;
    std::unique_ptr<State> m_state;
    Trace m_trace;

    std::int64_t m_now_us = 0;
    // The first virtual time at which the poll must service something: the
    // frame clock's next due moment, the time limit, or now when a trap, a
    // close or a stop is pending.
    std::int64_t m_due_us = 0;
    // Keys, close and stop requests taken from the backend so far.
    std::uint64_t m_inputs_taken = 0;
    // The statement being run, for the fatal error report.
    Where m_where;
    LineNumbering m_line_numbering = nullptr;
    // A paced run on a backend whose sleeps end as soon as an event comes:
    // its waits may sleep past frames that show nothing, and wait for input
    // without a deadline.
    bool m_sleeps_past_frames = false;

    std::function<void()> m_trap_handler;
    bool m_trap_armed = false;
    bool m_trap_pending = false;
    // When the F1 held for the next arming was pressed.
    std::optional<std::int64_t> m_held_f1_us;
    bool m_in_trap_handler = false;
    bool m_waiting_for_keyboard = false;
    bool m_close_requested = false;
    std::optional<StopReason> m_stop_requested;
};

}  // namespace runtime
