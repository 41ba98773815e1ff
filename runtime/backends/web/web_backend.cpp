#include "web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "picture_rgba.h"
#include "runtime/glyph_parts.h"

namespace runtime::web {
namespace {

// A program that computes without sleeping gives the browser a turn after
// this long, so that the picture is painted and keys come in.
constexpr std::int64_t BusyYieldIntervalUs = 1'000'000 / 60;

// What the page's input queue hands over: nothing, a key, or an ask for
// the picture (画像を保存).
enum class PageInput { None = 0, Key = 1, Picture = 2 };

// The shims into web_backend.js. LocusWeb is its global object; HEAPU8 and
// HEAPF64 are looked up at each call, since a growing memory replaces them.
// The bodies are JavaScript, which clang-format would take for C++ and break
// (=== into == =), so it leaves them alone.
// clang-format off
EM_JS(void, locus_web_present_picture, (std::uint8_t const* rgba, int width, int height), {
    LocusWeb.presentPicture(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});

EM_JS(void, locus_web_present_view,
      (std::uint8_t const* rgba, int fit_x, int fit_y, int fit_width, int fit_height, int width,
       int height, int dirty_x, int dirty_y, int dirty_width, int dirty_height, int new_frame), {
    LocusWeb.presentView(HEAPU8.subarray(rgba, rgba + width * height * 4),
                         { x: fit_x, y: fit_y, width: fit_width, height: fit_height },
                         width, height,
                         { x: dirty_x, y: dirty_y, width: dirty_width, height: dirty_height },
                         new_frame !== 0);
});

// 1 with the stage's size in real pixels and whether whole factors are
// wanted, when they changed since the last call; else 0.
EM_JS(int, locus_web_take_area, (int* size, int* whole), {
    var area = LocusWeb.takeArea();
    if (area === null) return 0;
    HEAP32[size >> 2] = area.widthPx;
    HEAP32[(size >> 2) + 1] = area.heightPx;
    HEAP32[whole >> 2] = area.whole ? 1 : 0;
    return 1;
});

EM_JS(int, locus_web_take_input, (double* value), {
    var item = LocusWeb.takeInput();
    if (item === null) return 0;
    HEAPF64[value >> 3] = item.value;
    return item.kind === 'key' ? 1 : 2;
});

EM_JS(void, locus_web_publish, (double virtual_us), { LocusWeb.publish(virtual_us); });

EM_JS(void, locus_web_say, (char const* row), { LocusWeb.say(UTF8ToString(row)); });

EM_JS(void, locus_web_beep, (int mute), { LocusWeb.beep(mute !== 0); });

EM_JS(void, locus_web_fatal, (char const* caption, char const* message), {
    LocusWeb.fatal(UTF8ToString(caption), UTF8ToString(message));
});

EM_JS(void, locus_web_finish, (int status), { LocusWeb.finish(status); });

EM_JS(void, locus_web_start_error, (char const* message), {
    LocusWeb.startError(UTF8ToString(message));
});

EM_JS(void, locus_web_figure_number, (double number), {
    var label = document.getElementById('locus-figure');
    var value = document.getElementById('locus-figure-number');
    if (label && value) {
        value.textContent = String(number);
        label.hidden = false;
    }
});

EM_JS(void, locus_web_found_point, (double x_px, double y_px), {
    LocusWeb.foundPoint(x_px, y_px);
});

EM_JS(void, locus_web_trace, (char const* line, int kept), {
    LocusWeb.trace(UTF8ToString(line), kept !== 0);
});

// The browser's turns. Each resolves a promise, and Asyncify unwinds the
// program's stack while it is pending.
EM_ASYNC_JS(void, locus_web_sleep, (double milliseconds, int block), {
    await LocusWeb.sleep(milliseconds, block !== 0);
});

EM_ASYNC_JS(void, locus_web_yield, (), { await LocusWeb.yieldToBrowser(); });
// clang-format on

}  // namespace

WebBackend::WebBackend(WebSettings settings)
    : m_settings(std::move(settings)), m_last_yield_us(wall_now_us()) {}

void WebBackend::present(RgbFrame const& frame) {
    m_text_may_have_changed = true;
    take_area();
    // After a new size the scaler redoes everything.
    present_view(m_scaler.update(frame), true);
}

bool WebBackend::take_area() {
    int size[2] = {0, 0};
    int whole = 0;
    if (locus_web_take_area(size, &whole) == 0) {
        return false;
    }
    m_area_width_px = size[0];
    m_area_height_px = size[1];
    m_fit_mode = whole != 0 ? FitMode::Whole : FitMode::Sharp;
    m_fit = fit_picture(m_area_width_px, m_area_height_px, m_fit_mode);
    auto const scaled = scaled_size(m_fit);
    m_scaler.set_size(scaled.width_px, scaled.height_px);
    auto const pixels = static_cast<std::size_t>(std::max(0, m_scaler.width_px())) *
                        static_cast<std::size_t>(std::max(0, m_scaler.height_px()));
    m_view_rgba.assign(pixels * 4, 0);
    return true;
}

void WebBackend::present_view(PictureRect dirty, bool new_frame) {
    auto const width = m_scaler.width_px();
    auto const height = m_scaler.height_px();
    if (!dirty.empty()) {
        m_scaled_rows.resize(static_cast<std::size_t>(dirty.width_px) *
                             static_cast<std::size_t>(dirty.height_px));
        auto const stride = static_cast<std::size_t>(dirty.width_px);
        m_scaler.write(dirty, m_scaled_rows.data(), stride);
        auto const offset =
            (static_cast<std::size_t>(dirty.y_px) * static_cast<std::size_t>(width) +
             static_cast<std::size_t>(dirty.x_px)) *
            4;
        to_rgba(m_scaled_rows.data(), stride, dirty.width_px, dirty.height_px,
                m_view_rgba.data() + offset, static_cast<std::size_t>(width));
    }
    locus_web_present_view(m_view_rgba.data(), m_fit.x_px, m_fit.y_px, m_fit.width_px,
                           m_fit.height_px, width, height, dirty.x_px, dirty.y_px, dirty.width_px,
                           dirty.height_px, new_frame ? 1 : 0);
}

void WebBackend::present_picture() {
    // Before the first frame there is no picture, and the page is told so.
    auto const& frame = m_scaler.frame();
    to_rgba(frame, m_picture_rgba);
    locus_web_present_picture(m_picture_rgba.data(), frame.width, frame.height);
}

void WebBackend::take_page_input(Host& host) {
    for (;;) {
        double value = 0;
        auto const kind = static_cast<PageInput>(locus_web_take_input(&value));
        switch (kind) {
        case PageInput::None: return;
        case PageInput::Key: host.press(static_cast<Key>(value)); break;
        case PageInput::Picture: present_picture(); break;
        }
    }
}

void WebBackend::announce_text(Host const& host) {
    auto const written = host.text_written_dump(m_text_mark);
    m_text_mark = host.text_writes();
    for (auto const& row : m_announcer.changed_rows(host.text_dump(), written)) {
        locus_web_say(row.c_str());
    }
}

void WebBackend::pump_events(Host& host) {
    if (m_text_may_have_changed) {
        m_text_may_have_changed = false;
        announce_text(host);
    }
    if (wall_now_us() - m_last_yield_us >= BusyYieldIntervalUs) {
        locus_web_yield();
        m_last_yield_us = wall_now_us();
    }
    // A new size of the stage scales the frame kept again, once one came.
    if (take_area() && !m_scaler.frame().pixels.empty()) {
        present_view(m_scaler.refresh(), false);
    }
    take_page_input(host);
    locus_web_publish(static_cast<double>(host.virtual_now_us()));
}

void WebBackend::beep() { locus_web_beep(m_settings.mute ? 1 : 0); }

std::int64_t WebBackend::wall_now_us() { return std::llround(emscripten_get_now() * 1000.0); }

void WebBackend::sleep_until_us(std::int64_t wall_deadline_us) {
    auto const remaining_us = wall_deadline_us - wall_now_us();
    if (remaining_us <= 0) {
        return;
    }
    locus_web_sleep(static_cast<double>(remaining_us) / 1000.0, 0);
    m_last_yield_us = wall_now_us();
}

void WebBackend::wait_for_event() {
    locus_web_sleep(0, 1);
    m_last_yield_us = wall_now_us();
}

void WebBackend::report_fatal(std::string_view message) {
    std::string const text(message);
    locus_web_fatal(m_settings.caption.c_str(), text.c_str());
}

void WebBackend::finish(int status) {
    present_picture();
    locus_web_finish(status);
}

PageTraceStream::PageTraceStream(bool kept) : std::ostream(nullptr), m_buffer(kept) {
    rdbuf(&m_buffer);
}

PageTraceStream::LineBuffer::int_type PageTraceStream::LineBuffer::overflow(int_type character) {
    if (traits_type::eq_int_type(character, traits_type::eof())) {
        return traits_type::not_eof(character);
    }
    auto const written = traits_type::to_char_type(character);
    if (written == '\n') {
        locus_web_trace(m_line.c_str(), m_kept ? 1 : 0);
        m_line.clear();
    } else {
        m_line.push_back(written);
    }
    return character;
}

void report_start_error(std::string_view message) {
    std::string const text(message);
    locus_web_start_error(text.c_str());
}

void show_found_point(float x_px, float y_px) { locus_web_found_point(x_px, y_px); }

void show_figure_number(std::uint32_t seed) { locus_web_figure_number(seed); }

}  // namespace runtime::web

// The glyph table's second part, from the page (web_backend.js): the page
// asks for a buffer of the file's size, fills it, and hands it to the table.
// The page calls these between the program's turns.
namespace {
std::vector<std::uint8_t> glyph_part_file;
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE std::uint8_t* locus_web_glyph_part_buffer(int size) {
    glyph_part_file.assign(static_cast<std::size_t>(std::max(size, 0)), 0);
    return glyph_part_file.data();
}

// 1 when the file was a glyph table part and its glyphs were added.
extern "C" EMSCRIPTEN_KEEPALIVE int locus_web_add_glyph_part() {
    auto const added = runtime::add_glyph_part(glyph_part_file);
    glyph_part_file = {};
    return added ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE int locus_web_has_glyph(int code_point) {
    return runtime::has_own_glyph(static_cast<char32_t>(code_point)) ? 1 : 0;
}
