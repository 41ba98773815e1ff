#include "web/web_backend.h"

#include <emscripten.h>

#include <cmath>

#include "runtime/fault.h"
#include "web/picture_rgba.h"

namespace runtime::web {
namespace {

// A program that computes without sleeping gives the browser a turn after
// this long, so that the picture is painted and keys come in.
constexpr std::int64_t BusyYieldIntervalUs = 1'000'000 / 60;

// What the page's input queue hands over: nothing, a key, or a wait.
enum class PageInput { None = 0, Key = 1, Wait = 2 };

// The shims into web_backend.js. LocusWeb is its global object; HEAPU8 and
// HEAPF64 are looked up at each call, since a growing memory replaces them.
// The bodies are JavaScript, which clang-format would take for C++ and break
// (=== into == =), so it leaves them alone.
// clang-format off
EM_JS(void, locus_web_present, (std::uint8_t const* rgba, int width, int height), {
    LocusWeb.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});

EM_JS(int, locus_web_take_input, (double* value), {
    var item = LocusWeb.takeInput();
    if (item === null) return 0;
    HEAPF64[value >> 3] = item.value;
    return item.kind === 'key' ? 1 : 2;
});

EM_JS(void, locus_web_publish, (int ready, double virtual_us), {
    LocusWeb.publish(ready !== 0, virtual_us);
});

EM_JS(void, locus_web_beep, (int mute), { LocusWeb.beep(mute !== 0); });

EM_JS(void, locus_web_fatal, (char const* caption, char const* message), {
    LocusWeb.fatal(UTF8ToString(caption), UTF8ToString(message));
});

EM_JS(void, locus_web_finish, (int status), { LocusWeb.finish(status); });

EM_JS(void, locus_web_start_error, (char const* message), {
    LocusWeb.startError(UTF8ToString(message));
});

EM_JS(void, locus_web_trace, (char const* line), { LocusWeb.trace(UTF8ToString(line)); });

// The browser's turns. Each resolves a promise, and Asyncify unwinds the
// program's stack while it is pending.
EM_ASYNC_JS(void, locus_web_sleep, (double milliseconds), {
    await LocusWeb.sleep(milliseconds);
});

EM_ASYNC_JS(void, locus_web_yield, (), { await LocusWeb.yieldToBrowser(); });
// clang-format on

}  // namespace

WebBackend::WebBackend(WebSettings settings)
    : m_settings(std::move(settings)), m_last_yield_us(wall_now_us()) {}

void WebBackend::present(RgbFrame const& frame) {
    to_rgba(frame, m_rgba);
    locus_web_present(m_rgba.data(), frame.width, frame.height);
}

void WebBackend::take_page_input(Host& host) {
    for (;;) {
        double value = 0;
        auto const kind = static_cast<PageInput>(locus_web_take_input(&value));
        if (kind == PageInput::None) {
            return;
        }
        if (kind == PageInput::Wait) {
            m_feed.push_wait(std::llround(value));
            continue;
        }
        auto const key = static_cast<Key>(value);
        if (m_settings.fault_key && key == *m_settings.fault_key) {
            // What was typed before it arrives first.
            m_feed.deliver(host);
            throw Fault("fault requested by LOCUS_TEST_FAULT_AT_KEY");
        }
        m_feed.push_key(key);
    }
}

void WebBackend::pump_events(Host& host) {
    if (wall_now_us() - m_last_yield_us >= BusyYieldIntervalUs) {
        locus_web_yield();
        m_last_yield_us = wall_now_us();
    }
    take_page_input(host);
    m_feed.deliver(host);
    auto const ready = host.waiting_for_keyboard() && host.key_queue_empty() && m_feed.empty();
    locus_web_publish(ready ? 1 : 0, static_cast<double>(host.virtual_now_us()));
}

void WebBackend::beep() { locus_web_beep(m_settings.mute ? 1 : 0); }

std::int64_t WebBackend::wall_now_us() { return std::llround(emscripten_get_now() * 1000.0); }

void WebBackend::sleep_until_us(std::int64_t wall_deadline_us) {
    auto const remaining_us = wall_deadline_us - wall_now_us();
    if (remaining_us > 0) {
        locus_web_sleep(static_cast<double>(remaining_us) / 1000.0);
        m_last_yield_us = wall_now_us();
    }
}

void WebBackend::report_fatal(std::string_view message) {
    std::string const text(message);
    locus_web_fatal(m_settings.caption.c_str(), text.c_str());
}

void WebBackend::finish(int status) { locus_web_finish(status); }

PageTraceStream::PageTraceStream() : std::ostream(nullptr) { rdbuf(&m_buffer); }

PageTraceStream::LineBuffer::int_type PageTraceStream::LineBuffer::overflow(int_type character) {
    if (traits_type::eq_int_type(character, traits_type::eof())) {
        return traits_type::not_eof(character);
    }
    auto const written = traits_type::to_char_type(character);
    if (written == '\n') {
        locus_web_trace(m_line.c_str());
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

}  // namespace runtime::web
