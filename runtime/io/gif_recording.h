#pragma once

// An animated GIF of a run, made in memory as the frames come.
//
// The picture is recorded in the lesson's sixteen colours (the global
// palette), each frame as the rectangle of pixels that changed since the one
// before, the pixels in it that did not change left transparent, and nothing
// disposed, so what is not stored carries over. The animation loops.
//
// Each frame is shown for its own virtual duration. GIF counts hundredths of
// a second: a frame's delay is the difference of its end and its start, each
// rounded to the hundredth, so the rounding is carried and the delays add up
// to the recorded time to the hundredth. A frame that would be shown for less
// than MinDelayCs is not stored on its own: the picture after it takes its
// place from its start (players show shorter delays as a tenth of a second,
// which would slow the animation down several times). The pictures at a
// start and at the end are always stored.
//
// Recording runs from start() to stop() and may start again; the time in
// between is left out.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/rgb_frame.h"

namespace runtime::io {

class GifRecording {
public:
    static constexpr int MinDelayCs = 2;
    static constexpr int MaxScale = 16;

    // Whether this build can record: the Windows build has no GIF encoder.
    static bool available();

    // `scale`: each pixel as an N by N square, 1 to MaxScale.
    explicit GifRecording(int scale = 1);
    ~GifRecording();
    GifRecording(GifRecording const&) = delete;
    GifRecording& operator=(GifRecording const&) = delete;

    bool recording() const { return m_on; }
    // Starts recording with `picture` as it is at virtual time `now_us`.
    void start(RgbFrame const& picture, std::int64_t now_us);
    // The picture shown from virtual time `now_us` on; nothing when it is
    // the picture recorded last, or when not recording.
    void frame(RgbFrame const& picture, std::int64_t now_us);
    // Stops recording at virtual time `now_us`, with `picture` as it is then
    // as the last one.
    void stop(RgbFrame const& picture, std::int64_t now_us);

    // Ends the recording at virtual time `now_us` with `picture` as the last
    // one (when still recording) and gives the whole file. False with the
    // reason in words when nothing was recorded or encoding failed.
    bool finish(RgbFrame const& picture, std::int64_t now_us, std::vector<std::byte>& file,
                std::string& reason);

private:
    struct Encoder;

    std::int64_t recorded_at(std::int64_t now_us) const;
    void accept(RgbFrame const& picture, std::int64_t recorded_us);
    bool write_pending(std::int64_t end_recorded_us);

    int m_scale;
    int m_width = 0;
    int m_height = 0;
    bool m_on = false;
    std::int64_t m_segment_start_us = 0;   // virtual time of the last start()
    std::int64_t m_before_segment_us = 0;  // recorded time before it
    // The picture shown last, in colours and in palette indices, and the
    // indices as the frames written so far leave the GIF's canvas (empty
    // before the first frame is written).
    std::vector<std::uint32_t> m_shown;
    std::vector<std::uint8_t> m_indices;
    std::vector<std::uint8_t> m_written;
    // The frame waiting for its delay: shown from this recorded time on.
    bool m_pending = false;
    bool m_pending_starts = false;  // the picture of a start(), never replaced
    std::int64_t m_pending_from_us = 0;
    std::unique_ptr<Encoder> m_encoder;
    std::string m_error;
};

}  // namespace runtime::io
