#include "beep_tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace runtime::desktop {

std::vector<std::int16_t> beep_samples(int rate_hz) {
    if (rate_hz < 1000) {
        return {};
    }
    auto const rate = static_cast<double>(rate_hz);
    auto const tone_samples = static_cast<std::size_t>(std::lround(BeepToneSeconds * rate));
    auto const gap_samples = static_cast<std::size_t>(std::lround(BeepGapSeconds * rate));
    auto const fade_samples = static_cast<double>(std::lround(BeepFadeSeconds * rate));

    std::vector<std::int16_t> samples(tone_samples + gap_samples, 0);
    for (std::size_t i = 0; i < tone_samples; ++i) {
        auto const index = static_cast<double>(i);
        // The envelope rises over the first fade and falls over the last, so
        // the first and the last sample of the tone are silent.
        auto const from_edge =
            std::min(index, static_cast<double>(tone_samples - 1) - index) / fade_samples;
        auto const envelope =
            from_edge >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * from_edge);
        auto const wave = std::sin(2.0 * std::numbers::pi * BeepFrequencyHz * index / rate);
        samples[i] =
            static_cast<std::int16_t>(std::lround(32767.0 * BeepAmplitude * envelope * wave));
    }
    return samples;
}

}  // namespace runtime::desktop
