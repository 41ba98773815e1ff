#include "runtime/screen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

#include "core/compositor.h"
#include "core/frame_clock.h"
#include "core/framebuffer.h"
#include "core/input_queue.h"
#include "core/number_field.h"
#include "core/number_format.h"
#include "core/picture_cache.h"
#include "core/random.h"
#include "core/raster.h"
#include "core/text_layer.h"
#include "core/virtual_clock.h"
#include "runtime/local_time.h"
#include "runtime/utf8.h"

namespace runtime {
namespace {

std::string system_time_of_day() {
    auto const local = local_time(std::time(nullptr));
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%02d:%02d:%02d", local.tm_hour % 100,
                  local.tm_min % 100, local.tm_sec % 100);
    return text.data();
}

ColorIndex to_color(double color) { return static_cast<ColorIndex>(to_integer(color, 0, 15)); }

// Restores a flag on every way out, unwinding included.
class FlagScope {
public:
    FlagScope(bool& flag, bool value) : m_flag(flag), m_saved(flag) { m_flag = value; }
    ~FlagScope() { m_flag = m_saved; }
    FlagScope(FlagScope const&) = delete;
    FlagScope& operator=(FlagScope const&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

std::string_view reason_name(StopReason reason) {
    switch (reason) {
    case StopReason::Program: return "program";
    case StopReason::Close: return "close";
    case StopReason::Script: return "script";
    case StopReason::MaxSeconds: return "max-seconds";
    case StopReason::Fault: return "fault";
    case StopReason::Signal: return "signal";
    }
    return "program";
}

std::string key_name(Key key) {
    switch (key) {
    case KeyEnter: return "Enter";
    case KeyBackspace: return "BS";
    case KeyEscape: return "Esc";
    case KeyTab: return "Tab";
    case KeyF1: return "F1";
    case U' ': return "Space";
    default: return encode_utf8(key);
    }
}

}  // namespace

struct Screen::State {
    State(Backend& backend, ScreenOptions const& options)
        : frames(backend, options.speed, options.paced) {}

    Framebuffer drawing;
    TextLayer text;
    InputQueue keys;
    Random random;
    // Shown while the number input waits for a key.
    std::optional<CursorMark> cursor;
    PictureCache pictures{drawing, text, cursor};
    FrameClock frames;
};

Screen::Screen(Backend& backend, ScreenOptions options)
    : m_backend(backend),
      m_options(std::move(options)),
      m_state(std::make_unique<State>(m_backend, m_options)),
      m_trace(m_options.trace) {
    if (!m_options.time_of_day) {
        m_options.time_of_day = system_time_of_day;
    }
    m_sleeps_past_frames = m_options.paced && m_backend.wakes_for_events();
    // Frame 0 falls at time 0. Unpaced, the first poll presents the black
    // picture. Paced (a window or a page, black until its first frame),
    // frame 0 is held as a frame is for input: shown when the program first
    // waits for the keyboard, which with a lesson's menu takes microseconds,
    // or at frame 1's time at the latest. The menu thus shows at once, not
    // a frame after a black picture.
    if (m_options.paced) {
        m_state->frames.hold();
    }
    update_due();
}

Screen::~Screen() = default;

Framebuffer const& Screen::drawing() const { return m_state->drawing; }
TextLayer const& Screen::text() const { return m_state->text; }

RgbFrame const& Screen::picture() { return m_state->pictures.picture(); }

std::string Screen::text_dump() const { return m_state->text.dump(); }

std::uint64_t Screen::text_writes() const { return m_state->text.writes(); }

std::string Screen::text_written_dump(std::uint64_t since) const {
    return m_state->text.written_dump(since);
}

int Screen::run(std::function<void()> const& program) {
    auto reason = StopReason::Program;
    try {
        program();
    } catch (RunStop const& stop) {
        reason = stop.reason;
    } catch (std::exception const& error) {
        reason = StopReason::Fault;
        auto const line = reported_line();
        m_trace.write(m_now_us, "fault",
                      {{"line", static_cast<std::int64_t>(line)}, {"detail", error.what()}});
        std::array<char, 512> message{};
        std::snprintf(message.data(), message.size(),
                      "続行不可能なエラーが発生しました %s [%u行]\n",
                      m_options.program_name.c_str(), line);
        m_trace.write(m_now_us, "end", {{"reason", reason_name(reason)}});
        m_backend.report_fatal(message.data());
        return 1;
    }
    m_trace.write(m_now_us, "end", {{"reason", reason_name(reason)}});
    return reason == StopReason::MaxSeconds ? 3 : 0;
}

unsigned Screen::reported_line() const {
    auto const line = static_cast<unsigned>(m_where.line());
    return m_line_numbering != nullptr ? m_line_numbering(m_where.file_name(), line) : line;
}

void Screen::update_due() {
    auto const urgent = m_trap_pending || m_close_requested || m_stop_requested.has_value();
    m_due_us = urgent ? m_now_us : m_state->frames.next_due_us();
    if (m_options.max_virtual_us > 0) {
        m_due_us = std::min(m_due_us, m_options.max_virtual_us);
    }
}

void Screen::service() {
    // A primitive or an idle wait moves time by less than a frame, but a long
    // pause inside a trap handler may leave several behind: the clock has the
    // frame shown once and skips the rest.
    auto& frames = m_state->frames;
    if (frames.frame_due(m_now_us, m_waiting_for_keyboard) && frame()) {
        frames.frame_shown(m_now_us);
    }
    if (m_options.max_virtual_us > 0 && m_now_us >= m_options.max_virtual_us && !m_stop_requested) {
        m_stop_requested = StopReason::MaxSeconds;
    }
    if (m_close_requested) {
        m_close_requested = false;
        throw RunStop{StopReason::Close};
    }
    if (m_stop_requested) {
        auto const reason = *m_stop_requested;
        m_stop_requested.reset();
        throw RunStop{reason};
    }
    update_due();
    if (m_trap_pending) {
        run_trap();
    }
}

bool Screen::frame() {
    auto& frames = m_state->frames;
    if (auto const early_us = frames.pace(m_now_us); early_us > 0) {
        // Woken before the deadline. The events are taken now, with a second
        // look, since a key can surface only then (an input method hands it
        // back to be read again). When they were input, the frame is held:
        // shown at its deadline once the program has answered them (printed
        // the pause text, echoed a digit) and waits for the keyboard again,
        // instead of a frame later. Otherwise a wake in the last half frame is
        // as good as on time (a backend may wake at the display's own frame,
        // or on a coarse clock), and an earlier one leaves the frame due, so
        // the next statement boundary sleeps on.
        auto const inputs_before = m_inputs_taken;
        m_backend.pump_events(*this);
        if (m_inputs_taken == inputs_before) {
            m_backend.pump_events(*this);
        }
        if (m_inputs_taken != inputs_before) {
            frames.hold();
            return false;
        }
        if (!frames.on_time(early_us)) {
            return false;
        }
    }
    if (m_backend.shows_frames()) {
        auto& pictures = m_state->pictures;
        auto const& picture = pictures.picture();
        if (!pictures.presented()) {
            m_backend.present(picture);
            pictures.mark_presented();
        }
    }
    m_backend.pump_events(*this);
    return true;
}

void Screen::run_trap() {
    m_trap_pending = false;
    update_due();
    if (!m_trap_armed || m_in_trap_handler || !m_trap_handler) {
        return;
    }
    FlagScope const in_handler(m_in_trap_handler, true);
    // A copy: the handler may register itself again while it runs.
    auto const handler = m_trap_handler;
    handler();
}

void Screen::press(Key key) {
    ++m_inputs_taken;
    m_trace.write(m_now_us, "key", {{"key", key_name(key)}});
    if (key == KeyF1) {
        // Inside the handler F1 is dropped, so a pause never queues another.
        // While the trap is disarmed it is held for the next arming (a step's
        // drawing disarms it only briefly), the latest press counting; but at
        // a prompt that waits for the keyboard with the trap disarmed it does
        // nothing, however soon the trap is armed after the answer. An F1
        // that comes after keys not yet read (typed quickly, taken at the
        // same frame) comes after the answer, not at the prompt: it is held,
        // and dropped when the program waits for the keyboard again.
        if (m_in_trap_handler) {
            return;
        }
        if (m_trap_armed) {
            m_trap_pending = true;
            update_due();
        } else if (!m_waiting_for_keyboard || !m_state->keys.empty()) {
            m_held_f1_us = m_now_us;
        }
        return;
    }
    if (key > 0x10FFFF || (key >= 0xD800 && key <= 0xDFFF)) {
        return;
    }
    m_state->keys.push(key);
}

void Screen::request_close() {
    ++m_inputs_taken;
    m_close_requested = true;
    update_due();
}

void Screen::request_stop(StopReason reason) {
    ++m_inputs_taken;
    m_stop_requested = reason;
    update_due();
}

bool Screen::key_queue_empty() const { return m_state->keys.empty(); }

void Screen::wait_for_keyboard() {
    FlagScope const waiting(m_waiting_for_keyboard, true);
    // The program is at a prompt: an F1 held from before is not for it.
    m_held_f1_us.reset();
    m_backend.pump_events(*this);
    if (m_state->keys.empty() && !m_trap_pending) {
        // Nothing to read: idle to the next frame, which sleeps on the wall
        // clock. When nothing but input can be due, the backend sleeps until
        // an event comes instead, and virtual time runs to the frame at which
        // the frame-by-frame sleep would have taken it.
        auto& frames = m_state->frames;
        auto idle_until_us = frames.idle_until_us();
        if (only_input_due()) {
            m_backend.wait_for_event();
            idle_until_us = frames.idle_through(frames.read_wall());
        }
        m_now_us = std::max(m_now_us, idle_until_us);
    }
    update_due();
    service();
}

bool Screen::only_input_due() {
    auto& frames = m_state->frames;
    if (!m_sleeps_past_frames || frames.held() || m_close_requested || m_stop_requested ||
        m_options.max_virtual_us > 0 || m_backend.input_due_us()) {
        return false;
    }
    return nothing_to_show();
}

bool Screen::nothing_to_show() {
    if (!m_backend.shows_frames()) {
        return true;
    }
    auto& pictures = m_state->pictures;
    pictures.picture();
    return pictures.presented();
}

std::int64_t Screen::quiet_polls_past_frames(std::int64_t passes) {
    auto& frames = m_state->frames;
    auto quiet = m_due_us - m_now_us - 1;
    if (!frames.held() && m_due_us == frames.next_due_us() && m_options.max_virtual_us == 0 &&
        nothing_to_show()) {
        // The passes' polls run to m_now_us + passes; input that the backend
        // holds for a moment before that is taken at its frame.
        auto until_us = m_now_us + passes;
        if (auto const input_us = m_backend.input_due_us()) {
            until_us = std::min(until_us, *input_us);
        }
        auto const resume_us = frames.sleep_over_frames(until_us);
        if (resume_us > m_due_us) {
            update_due();
            quiet = resume_us - m_now_us - 1;
        }
    }
    m_now_us += quiet;
    return quiet;
}

std::optional<Key> Screen::next_key() {
    if (m_state->keys.empty()) {
        wait_for_keyboard();
    }
    if (m_state->keys.empty()) {
        return std::nullopt;
    }
    return m_state->keys.pop();
}

void Screen::after_primitive() {
    m_now_us += PrimitiveCostUs;
    if (m_now_us >= m_due_us) {
        service();
    }
}

void Screen::set_window(float x1, float y1, float x2, float y2, Where where) {
    poll(where);
    // The drawing area maps one logical unit to one pixel; no other mapping
    // is offered.
    if (x1 != 0.0f || y1 != 0.0f || x2 != static_cast<float>(ScreenWidthPx - 1) ||
        y2 != static_cast<float>(ScreenHeightPx - 1)) {
        throw Fault("unsupported drawing window");
    }
}

void Screen::cls(Where where) {
    poll(where);
    m_state->drawing.clear();
    m_state->text.clear();
}

void Screen::line(float x1, float y1, float x2, float y2, double color, DrawMode mode,
                  Where where) {
    poll(where);
    auto const ink = mode == DrawMode::Erase ? ColorIndex{0} : to_color(color);
    draw_line(m_state->drawing, {x1, y1}, {x2, y2}, ink);
    after_primitive();
}

void Screen::box(float x1, float y1, float x2, float y2, double color, Where where) {
    poll(where);
    fill_box(m_state->drawing, {x1, y1}, {x2, y2}, to_color(color));
    after_primitive();
}

void Screen::circle(float x, float y, float radius, double color, Where where) {
    poll(where);
    draw_circle(m_state->drawing, {x, y}, radius, to_color(color));
    after_primitive();
}

void Screen::disc(float x, float y, float radius, double color, Where where) {
    poll(where);
    fill_disc(m_state->drawing, {x, y}, radius, to_color(color));
    after_primitive();
}

void Screen::label(float x, float y, std::string_view text, double color, Where where) {
    poll(where);
    draw_label(m_state->drawing, {x, y}, decode_utf8(text), to_color(color));
    after_primitive();
}

void Screen::locate(int column, int row, Where where) {
    poll(where);
    m_state->text.locate(column, row);
}

void Screen::color(double color, Where where) {
    poll(where);
    m_state->text.set_color(to_color(color));
}

void Screen::print(std::string_view text, PrintEnd end, Where where) {
    poll(where);
    m_state->text.print(decode_utf8(text));
    if (end == PrintEnd::LineEnd) {
        m_state->text.new_line();
    }
}

void Screen::print_using(std::string_view format, std::initializer_list<float> values,
                         Where where) {
    poll(where);
    m_state->text.print(decode_utf8(format_using(format, values)));
}

std::string Screen::input_chars(int count, Where where) {
    poll(where);
    std::string result;
    while (count > 0) {
        if (auto const key = next_key()) {
            result += encode_utf8(*key);
            --count;
        }
    }
    return result;
}

std::string Screen::inkey(Where where) {
    poll(where);
    if (auto const key = next_key()) {
        return encode_utf8(*key);
    }
    return {};
}

float Screen::input_number(std::string_view prompt, Where where) {
    poll(where);
    auto& text = m_state->text;
    text.print(decode_utf8(prompt));
    text.print(U"? ");
    NumberField field(text);

    auto& cursor = m_state->cursor;
    struct CursorScope {
        std::optional<CursorMark>& mark;
        ~CursorScope() { mark.reset(); }
    } const hide_cursor_on_exit{cursor};

    for (;;) {
        cursor = field.cursor();
        if (auto const key = next_key()) {
            if (auto const value = field.take(*key)) {
                return *value;
            }
        }
    }
}

bool Screen::equals(std::string const& variable, std::string_view literal, Where where) {
    poll(where);
    return variable == literal;
}

void Screen::on_key_gosub(std::function<void()> handler, Where where) {
    poll(where);
    m_trap_handler = std::move(handler);
}

void Screen::key_on(Where where) {
    poll(where);
    m_trap_armed = true;
    // A held F1 fires at the next poll, as one pressed now would; one held
    // too long is dropped.
    if (m_held_f1_us) {
        auto const held_us = m_now_us - *m_held_f1_us;
        m_held_f1_us.reset();
        if (held_us <= HeldF1Us && !m_in_trap_handler) {
            m_trap_pending = true;
            update_due();
        }
    }
}

void Screen::key_off(Where where) {
    poll(where);
    m_trap_armed = false;
}

void Screen::beep(Where where) {
    poll(where);
    m_trace.write(m_now_us, "beep");
    m_backend.beep();
}

void Screen::end(Where where) {
    poll(where);
    throw RunStop{StopReason::Program};
}

std::string Screen::time_text(Where where) {
    poll(where);
    return m_options.time_of_day();
}

void Screen::randomize(double seed, Where where) {
    poll(where);
    auto const value = to_integer(seed, -2147483648LL, 4294967295LL);
    m_state->random.seed(m_options.seed ? *m_options.seed
                                        : static_cast<std::uint32_t>(value & 0xffffffffLL));
}

float Screen::rnd(Where where) {
    poll(where);
    return m_state->random.next();
}

void Screen::trace(std::string_view event, std::initializer_list<TraceField> fields) {
    m_trace.write(m_now_us, event, fields);
}

}  // namespace runtime
