#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace runtime::win32 {

// The beep through the waveOut API: the Linux window's tone (2 kHz, 100 ms,
// faded), queued on the device and never waited for. Without an audio device
// nothing is opened and every beep is silent.
class WaveBeep {
public:
    // Opens the default device; has_device() tells whether one was there.
    WaveBeep();
    ~WaveBeep();
    WaveBeep(WaveBeep const&) = delete;
    WaveBeep& operator=(WaveBeep const&) = delete;

    bool has_device() const { return m_device != nullptr; }
    // Queues one beep. While as many beeps are queued as the device has
    // buffers for (about a second of sound), a further beep is dropped.
    void play();

private:
    struct Buffers;
    void* m_device = nullptr;
    std::vector<std::int16_t> m_samples;
    std::unique_ptr<Buffers> m_buffers;
};

}  // namespace runtime::win32
