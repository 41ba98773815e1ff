#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/backend.h"
#include "web/key_feed.h"

namespace runtime::web {

struct WebSettings {
    // Titles the fatal error dialog, as the caption titles the window's box.
    std::string caption;
    // No sound at all; beeps are still counted.
    bool mute = false;
    // Test builds only: typing this key raises a fault that nothing handles,
    // so that the fatal error report can be seen as a pupil would see it.
    std::optional<Key> fault_key;
};

// The lesson in a browser page, compiled to WebAssembly. Its browser half is
// web_backend.js (linked as a pre-js): the canvas, the keyboard, Web Audio,
// the dialog and full screen. The program's blocking flow runs unchanged
// under Asyncify: sleep_until_us gives the browser its turn until the
// deadline, so that the browser's animation frames pace the virtual clock,
// and pump_events gives it one whenever the program has computed for longer
// than a display frame without sleeping, so that the page stays alive however
// fast the lesson runs. Everything here happens on the page's one thread,
// between the browser's turns.
class WebBackend final : public Backend {
public:
    explicit WebBackend(WebSettings settings);

    // Draws the frame into the canvas.
    void present(RgbFrame const& frame) override;
    // Takes what the page typed and hands it to the host; then tells the page
    // whether the program waits for a key with nothing left to read.
    void pump_events(Host& host) override;
    void beep() override;
    // The page's clock (performance.now) in microseconds.
    std::int64_t wall_now_us() override;
    // Returns at the browser's animation frame nearest the deadline (at most
    // half a frame early), at the deadline when no frame comes first, or as
    // soon as a key arrives.
    void sleep_until_us(std::int64_t wall_deadline_us) override;
    // Opens the page's error dialog with the message, titled with the caption.
    void report_fatal(std::string_view message) override;

    // Tells the page that the run is over, with its exit status.
    void finish(int status);

private:
    void take_page_input(Host& host);

    WebSettings m_settings;
    KeyFeed m_feed;
    std::vector<std::uint8_t> m_rgba;
    std::int64_t m_last_yield_us = 0;
};

// Trace lines for the page (window.locusState().trace), one per line written.
class PageTraceStream final : public std::ostream {
public:
    PageTraceStream();

private:
    class LineBuffer final : public std::streambuf {
    protected:
        int_type overflow(int_type character) override;

    private:
        std::string m_line;
    };
    LineBuffer m_buffer;
};

// Tells the page that the lesson could not start, and why.
void report_start_error(std::string_view message);

}  // namespace runtime::web
