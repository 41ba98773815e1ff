/*
 * Queues one precomputed tone on the waveOut device through a fixed set of headers; with no
 * callback asked for, a later play() reclaims a header once its WHDR_DONE flag shows that the
 * device has finished with it.
 */
#include "wave_beep.h"

// clang-format off
#include <windows.h>
#include <mmsystem.h>
// clang-format on

#include "beep_tone.h"

namespace runtime::win32 {
namespace {

constexpr int RateHz = 48000;
// One beep with its gap is 150 ms: six of them are about a second.
constexpr std::size_t QueuedBeeps = 6;

}  // namespace

struct WaveBeep::Buffers {
    std::array<WAVEHDR, QueuedBeeps> headers{};
    // True from a successful waveOutPrepareHeader until the matching unprepare; play() looks at
    // WHDR_DONE only while it is set.
    std::array<bool, QueuedBeeps> prepared{};
};

WaveBeep::WaveBeep() : m_samples(desktop::beep_samples(RateHz)), m_buffers(new Buffers) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = RateHz;
    format.wBitsPerSample = 16;
    // Bytes per sample frame: 1 channel * 16 bits / 8 = 2, so the byte rate below is 48000 * 2 =
    // 96000.
    format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR) {
        m_device = device;
    }
}

WaveBeep::~WaveBeep() {
    if (m_device == nullptr) {
        return;
    }
    auto* const device = static_cast<HWAVEOUT>(m_device);
    // Stops playback and marks every queued buffer done; without it, unpreparing a header still
    // queued and closing the device would both fail.
    waveOutReset(device);
    for (std::size_t i = 0; i < QueuedBeeps; ++i) {
        if (m_buffers->prepared[i]) {
            waveOutUnprepareHeader(device, &m_buffers->headers[i], sizeof(WAVEHDR));
        }
    }
    waveOutClose(device);
}

void WaveBeep::play() {
    if (m_device == nullptr || m_samples.empty()) {
        return;
    }
    auto* const device = static_cast<HWAVEOUT>(m_device);
    for (std::size_t i = 0; i < QueuedBeeps; ++i) {
        auto& header = m_buffers->headers[i];
        if (m_buffers->prepared[i]) {
            if ((header.dwFlags & WHDR_DONE) == 0) {
                continue;  // still playing
            }
            waveOutUnprepareHeader(device, &header, sizeof(WAVEHDR));
            m_buffers->prepared[i] = false;
        }
        header = WAVEHDR{};
        // Every buffer plays the same samples, which the device only reads.
        header.lpData = reinterpret_cast<LPSTR>(m_samples.data());
        header.dwBufferLength = static_cast<DWORD>(m_samples.size() * sizeof(std::int16_t));
        // On failure this beep is dropped and the slot stays unprepared, so the next call can try
        // it again.
        if (waveOutPrepareHeader(device, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
            return;
        }
        m_buffers->prepared[i] = true;
        waveOutWrite(device, &header, sizeof(WAVEHDR));
        return;
    }
}

}  // namespace runtime::win32
