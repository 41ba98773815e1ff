#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/backend.h"
#include "runtime/picture_scale.h"
#include "text_announcer.h"

namespace runtime::web {

struct WebSettings {
    // Titles the fatal error dialog, as the caption titles the window's box.
    std::string caption;
    // No sound at all; beeps are still counted.
    bool mute = false;
};

// The lesson in a browser page, compiled to WebAssembly. Its browser half is
// web_backend.js (linked as a pre-js): the canvas, the keyboard, Web Audio,
// the dialog and full screen. The program's blocking flow runs unchanged
// under Asyncify: sleep_until_us gives the browser its turn until the
// deadline, so that the browser's animation frames pace the virtual clock,
// and pump_events gives it one whenever the program has computed for longer
// than a display frame without sleeping, so that the page stays alive however
// fast the lesson runs. Every sleep ends as soon as something is typed, the
// stage changes or the page asks for the picture, so the core sleeps past frames that show nothing,
// and at a prompt with nothing due but input it waits with no deadline at all: the page then has no
// timer and no animation frame. Everything here happens on the page's one thread, between the
// browser's turns, so nothing can arrive between a pump and the sleep after it.
//
// The picture is shown in real pixels: the backend fits it into the page's
// stage (sharp fill, or whole factors after F9) and scales it itself, and the
// page's view canvas shows those pixels one for one. The 640x430 picture
// itself goes to a hidden canvas of its own only when the page asks for it
// (画像を保存), and once more when the run is over.
class WebBackend final : public Backend {
public:
    explicit WebBackend(WebSettings settings);

    // Draws what changed of the frame, scaled, into the view.
    void present(RgbFrame const& frame) override;
    // Takes what the page typed and hands it to the host, and answers the
    // page's asks for the picture. After a present it first tells the page's
    // screen reader region the text rows that changed (the core pumps right
    // after each present, and only the host has the text).
    void pump_events(Host& host) override;
    void beep() override;
    // The page's clock (performance.now) in microseconds.
    std::int64_t wall_now_us() override;
    // Returns at the browser's animation frame nearest the deadline (at most
    // half a frame early), at the deadline when no frame comes first, or as
    // soon as a key arrives, the stage changes or the page asks for the
    // picture.
    void sleep_until_us(std::int64_t wall_deadline_us) override;
    bool wakes_for_events() const override { return true; }
    // Gives the browser its turn with no timer and no animation frame, until
    // a key arrives, the stage changes or the page asks for the picture. The
    // page counts as ready for a key
    // while it waits here (window.locusState().ready).
    void wait_for_event() override;
    // Opens the page's error dialog with the message, titled with the caption.
    void report_fatal(std::string_view message) override;

    // Tells the page that the run is over, with its exit status, and leaves
    // the last picture on its hidden canvas.
    void finish(int status);

private:
    void take_page_input(Host& host);
    // Sends the rows of the text layer that changed since the last time.
    void announce_text(Host const& host);
    // Fits the view to the stage when the page says it changed.
    bool take_area();
    // Shows the rectangle of the scaled picture that changed in the view;
    // new_frame when it comes with a frame presented.
    void present_view(PictureRect dirty, bool new_frame);
    // Draws the last frame shown into the page's hidden 640x430 canvas.
    void present_picture();

    WebSettings m_settings;
    std::int64_t m_last_yield_us = 0;

    // The stage in real pixels, where the picture goes in it, and the
    // scaled picture as the view canvas takes it.
    int m_area_width_px = 0;
    int m_area_height_px = 0;
    FitMode m_fit_mode = FitMode::Sharp;
    PictureRect m_fit;
    // The last frame shown, which it keeps, scaled to the view's size.
    PictureScaler m_scaler;
    std::vector<std::uint8_t> m_picture_rgba;
    TextAnnouncer m_announcer;
    // The text layer's writes at the last look (Host::text_writes).
    std::uint64_t m_text_mark = 0;
    bool m_text_may_have_changed = false;
    std::vector<std::uint32_t> m_scaled_rows;
    std::vector<std::uint8_t> m_view_rgba;
};

// Trace lines for the page, one per line written: the page describes the
// figure from them, and keeps them (window.locusState().trace) when `kept`.
class PageTraceStream final : public std::ostream {
public:
    explicit PageTraceStream(bool kept);

private:
    class LineBuffer final : public std::streambuf {
    public:
        explicit LineBuffer(bool kept) : m_kept(kept) {}

    protected:
        int_type overflow(int_type character) override;

    private:
        bool m_kept;
        std::string m_line;
    };
    LineBuffer m_buffer;
};

// Tells the page that the lesson could not start, and why.
void report_start_error(std::string_view message);

// Tells the page of a point of the locus found, where the picture shows it
// (its tones play the points found so far).
void show_found_point(float x_px, float y_px);

// Shows the figure's number (the seed the page was opened with) in the
// page's toolbar, outside the picture, so that a class working on one
// figure can read it out and compare.
void show_figure_number(std::uint32_t seed);

}  // namespace runtime::web
