#include "beep_tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

TEST(BeepTone, is_a_soft_faded_two_kilohertz_tone_followed_by_silence) {
    constexpr int RateHz = 48000;
    auto const samples = runtime::desktop::beep_samples(RateHz);
    auto const tone =
        static_cast<std::size_t>(std::lround(runtime::desktop::BeepToneSeconds * RateHz));
    auto const gap =
        static_cast<std::size_t>(std::lround(runtime::desktop::BeepGapSeconds * RateHz));
    ASSERT_EQ(samples.size(), tone + gap);

    // The tone starts and ends at silence; the fade keeps the first and last
    // millisecond well below the full level.
    EXPECT_EQ(samples.front(), 0);
    EXPECT_EQ(samples[tone - 1], 0);
    auto peak = [&](std::size_t from, std::size_t to) {
        int result = 0;
        for (auto i = from; i < to; ++i) {
            result = std::max(result, std::abs(int{samples[i]}));
        }
        return result;
    };
    auto const full = peak(tone / 4, tone * 3 / 4);
    EXPECT_LE(full, 32767 * runtime::desktop::BeepAmplitude + 1);
    EXPECT_GE(full, 32767 * runtime::desktop::BeepAmplitude * 0.95);
    EXPECT_LT(peak(0, RateHz / 1000), full / 2);
    EXPECT_LT(peak(tone - RateHz / 1000, tone), full / 2);
    // Silence after the tone, so queued beeps stay apart.
    EXPECT_EQ(peak(tone, samples.size()), 0);

    // Two sign changes per period: 2 kHz over 0.1 s.
    int sign_changes = 0;
    for (std::size_t i = 1; i < tone; ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0)) {
            ++sign_changes;
        }
    }
    EXPECT_NEAR(sign_changes,
                2 * runtime::desktop::BeepFrequencyHz * runtime::desktop::BeepToneSeconds, 2);

    // Another device rate gives the same tone in time, not in samples.
    EXPECT_EQ(runtime::desktop::beep_samples(44100).size(), 4410u + 2205u);
    EXPECT_TRUE(runtime::desktop::beep_samples(0).empty());
}

}  // namespace
