// The runtime core's costs: a poll, the drawing primitives, the text layer and
// composing the picture. Primitives are measured twice: the rasteriser alone,
// and as the program's statement through the Screen, which adds the poll,
// the virtual time of a primitive and, every 1/60 s of it, a frame that
// composes and presents the changed picture.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "core/compositor.h"
#include "core/framebuffer.h"
#include "core/raster.h"
#include "core/text_layer.h"
#include "lesson/counted_loop.h"
#include "null_backend.h"
#include "runtime/rgb_frame.h"
#include "runtime/screen.h"
#include "runtime/utf8.h"

namespace {

using runtime::ColorIndex;
using runtime::Point;

constexpr ColorIndex White = 15;
// Passes of the two-line demonstration's wait, the longest counted wait.
constexpr int WaitPasses = 1'000'000;

runtime::ScreenOptions unpaced_options() {
    runtime::ScreenOptions options;
    options.paced = false;
    options.time_of_day = [] { return std::string("12:34:56"); };
    return options;
}

// Forty full-width characters: a label or a print as wide as the drawing area
// (640 pixels, all 80 text columns).
std::string const& forty_full_width_characters() {
    static std::string const text =
        "２点から等しい距離にある点の集合を調べよう。"
        "距離を入力して下さい。点Ａと点Ｂ";
    return text;
}

// Every cell of the text layer holds half of a full-width character.
void fill_text_layer(runtime::TextLayer& text) {
    auto const characters = runtime::decode_utf8(forty_full_width_characters());
    for (int row = 0; row < text.rows(); ++row) {
        text.locate(0, row);
        text.print(characters);
    }
}

// ---- Polls ----

// The statement boundary when nothing is due: one increment and one compare.
// The frame service every 16667 polls (nothing changed, so nothing is
// composed) is included, amortised.
void BM_poll_nothing_due(benchmark::State& state) {
    bench::NullBackend backend;
    runtime::Screen screen(backend, unpaced_options());
    for (auto _ : state) {
        screen.poll();
    }
    benchmark::DoNotOptimize(screen.now_us());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_poll_nothing_due);

// One pass of the lessons' busy wait (counted_wait: a single-precision
// counter, its compare, and the poll), measured over a 1000000-pass wait,
// the two-line demonstration's step; per_pass is the cost of one pass. The
// wait counts in whole numbers, so its quiet polls run at once.
void run_counted_waits(benchmark::State& state, double start) {
    bench::NullBackend backend;
    runtime::Screen screen(backend, unpaced_options());
    runtime::Single counter;
    for (auto _ : state) {
        lesson::counted_wait(screen, counter, start, WaitPasses);
        benchmark::DoNotOptimize(counter);
    }
    state.counters["per_pass"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * WaitPasses,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_counted_wait_pass(benchmark::State& state) { run_counted_waits(state, 1); }
BENCHMARK(BM_counted_wait_pass)->Unit(benchmark::kMillisecond);

// A wait as long, stepped pass by pass because its sums are not whole (it
// counts from 0.5), as every wait runs whose counter or limit is not a whole
// number below 2^24.
void BM_counted_wait_pass_stepped(benchmark::State& state) { run_counted_waits(state, 0.5); }
BENCHMARK(BM_counted_wait_pass_stepped)->Unit(benchmark::kMillisecond);

// ---- Rasterisers alone ----

// x-major, 600 pixels from x = 20 to x = 619.
void BM_raster_line_600px(benchmark::State& state) {
    runtime::Framebuffer drawing;
    for (auto _ : state) {
        runtime::draw_line(drawing, Point{20, 100}, Point{619, 329}, White);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_raster_line_600px);

// Centred on the drawing area, so the top and bottom of the circle are
// clipped away as the demonstration's large circles are.
void BM_raster_circle_radius_300(benchmark::State& state) {
    runtime::Framebuffer drawing;
    for (auto _ : state) {
        runtime::draw_circle(drawing, Point{320, 215}, 300, White);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_raster_circle_radius_300);

void BM_raster_disc_radius_3(benchmark::State& state) {
    runtime::Framebuffer drawing;
    for (auto _ : state) {
        runtime::fill_disc(drawing, Point{320, 215}, 3, White);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_raster_disc_radius_3);

// Forty full-width glyphs across the whole width, decoded once.
void BM_raster_label_full_width(benchmark::State& state) {
    runtime::Framebuffer drawing;
    auto const text = runtime::decode_utf8(forty_full_width_characters());
    for (auto _ : state) {
        runtime::draw_label(drawing, Point{0, 180}, text, White);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_raster_label_full_width);

// ---- Statements through the Screen ----

void BM_statement_line_600px(benchmark::State& state) {
    bench::NullBackend backend;
    runtime::Screen screen(backend, unpaced_options());
    for (auto _ : state) {
        screen.line(20, 100, 619, 329, White);
    }
}
BENCHMARK(BM_statement_line_600px);

void BM_statement_circle_radius_300(benchmark::State& state) {
    bench::NullBackend backend;
    runtime::Screen screen(backend, unpaced_options());
    for (auto _ : state) {
        screen.circle(320, 215, 300, White);
    }
}
BENCHMARK(BM_statement_circle_radius_300);

void BM_statement_disc_radius_3(benchmark::State& state) {
    bench::NullBackend backend;
    runtime::Screen screen(backend, unpaced_options());
    for (auto _ : state) {
        screen.disc(320, 215, 3, White);
    }
}
BENCHMARK(BM_statement_disc_radius_3);

// Decoding the UTF-8 text is part of the statement.
void BM_statement_label_full_width(benchmark::State& state) {
    bench::NullBackend backend;
    runtime::Screen screen(backend, unpaced_options());
    auto const& text = forty_full_width_characters();
    for (auto _ : state) {
        screen.label(0, 180, text, White);
    }
}
BENCHMARK(BM_statement_label_full_width);

// A LOCATE and a 40-character print filling row 22, as the prompts do.
void BM_statement_locate_print_40_characters(benchmark::State& state) {
    bench::NullBackend backend;
    runtime::Screen screen(backend, unpaced_options());
    auto const& text = forty_full_width_characters();
    for (auto _ : state) {
        screen.locate(0, 22);
        screen.print(text, runtime::PrintEnd::Stay);
    }
}
BENCHMARK(BM_statement_locate_print_40_characters);

// Clears both layers. After the first pass both are empty, which costs the
// same: every pixel and cell is written, and finding the text layer empty
// means scanning all of it.
void BM_statement_cls(benchmark::State& state) {
    bench::NullBackend backend;
    runtime::Screen screen(backend, unpaced_options());
    for (auto _ : state) {
        screen.cls();
    }
}
BENCHMARK(BM_statement_cls);

// ---- Turning the picture into the window's pixels ----

void BM_compose_empty_text_layer(benchmark::State& state) {
    runtime::Framebuffer drawing;
    runtime::draw_circle(drawing, Point{320, 215}, 150, White);
    runtime::TextLayer text;
    runtime::RgbFrame out;
    for (auto _ : state) {
        runtime::compose(drawing, text, std::nullopt, out);
        benchmark::DoNotOptimize(out.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_compose_empty_text_layer);

void BM_compose_full_text_layer(benchmark::State& state) {
    runtime::Framebuffer drawing;
    runtime::draw_circle(drawing, Point{320, 215}, 150, White);
    runtime::TextLayer text;
    fill_text_layer(text);
    runtime::RgbFrame out;
    for (auto _ : state) {
        runtime::compose(drawing, text, runtime::CursorMark{10, 22, 7}, out);
        benchmark::DoNotOptimize(out.pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_compose_full_text_layer);

}  // namespace
