// The picture scaler at the sizes of a full HD screen in full screen: a whole
// frame scaled (a resize, a cleared screen) and a frame where one dot
// changed (most frames of an animation), including finding what changed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "runtime/picture_scale.h"

namespace {

runtime::RgbFrame noise_frame() {
    runtime::RgbFrame frame;
    std::mt19937 random(1);
    for (auto& pixel : frame.pixels) {
        pixel = random() & 0xffffffU;
    }
    return frame;
}

void BM_ScaleWholeFrameFullHd(benchmark::State& state) {
    auto const frame = noise_frame();
    auto const fit = runtime::fit_picture(1920, 1080, runtime::FitMode::Sharp);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(fit.width_px) * fit.height_px);
    for (auto _ : state) {
        runtime::scale_picture(frame, fit.width_px, fit.height_px, out.data(),
                               static_cast<std::size_t>(fit.width_px));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ScaleWholeFrameFullHd)->Unit(benchmark::kMillisecond);

void BM_ScaleOneDotChangedFullHd(benchmark::State& state) {
    auto frame = noise_frame();
    auto const fit = runtime::fit_picture(1920, 1080, runtime::FitMode::Sharp);
    runtime::PictureScaler scaler;
    scaler.set_size(fit.width_px, fit.height_px);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(fit.width_px) * fit.height_px);
    scaler.update(frame);
    std::size_t dot = 0;
    for (auto _ : state) {
        dot = (dot + 7919) % frame.pixels.size();
        frame.pixels[dot] ^= 0x808080U;
        auto const rect = scaler.update(frame);
        scaler.write(rect,
                     out.data() + static_cast<std::size_t>(rect.y_px) * fit.width_px + rect.x_px,
                     static_cast<std::size_t>(fit.width_px));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ScaleOneDotChangedFullHd)->Unit(benchmark::kMicrosecond);

}  // namespace
