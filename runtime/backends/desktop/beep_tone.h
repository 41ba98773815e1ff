#pragma once

#include <cstdint>
#include <vector>

namespace runtime::desktop {

constexpr double BeepFrequencyHz = 2000.0;
constexpr double BeepToneSeconds = 0.1;
// Raised-cosine fades at both ends of the tone keep the speaker from clicking.
constexpr double BeepFadeSeconds = 0.005;
// Silence after the tone, so that beeps queued back to back stay apart.
constexpr double BeepGapSeconds = 0.05;
// A soft tone: a fifth of full scale.
constexpr double BeepAmplitude = 0.2;

// One beep as signed 16-bit mono samples at the given rate: the faded tone
// followed by the gap. A rate below 1000 Hz gives no samples.
std::vector<std::int16_t> beep_samples(int rate_hz);

}  // namespace runtime::desktop
