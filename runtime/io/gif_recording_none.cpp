// The Windows build has no GIF encoder (Debian has no giflib for mingw-w64):
// nothing is recorded, and --record is refused before a run starts.
#include <algorithm>

#include "gif_recording.h"

namespace runtime::io {

struct GifRecording::Encoder {};

bool GifRecording::available() { return false; }

GifRecording::GifRecording(int scale) : m_scale(std::clamp(scale, 1, MaxScale)) {}

GifRecording::~GifRecording() = default;

void GifRecording::start(RgbFrame const&, std::int64_t) {}

void GifRecording::frame(RgbFrame const&, std::int64_t) {}

void GifRecording::stop(RgbFrame const&, std::int64_t) {}

bool GifRecording::finish(RgbFrame const&, std::int64_t, std::vector<std::byte>&,
                          std::string& reason) {
    reason = "this build cannot record GIF files";
    return false;
}

}  // namespace runtime::io
