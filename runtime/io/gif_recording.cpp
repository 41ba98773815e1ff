/*
 * Turns pictures with virtual times into a looping GIF held in memory, by way of giflib. start,
 * frame and stop hand each picture to accept, which keeps the newest one waiting, because its
 * delay is known only once a different picture follows or the recording ends. write_pending then
 * encodes the waiting frame against what the canvas already shows. The first failure stays in
 * m_error, after which accept ignores further pictures and finish gives it as the reason. finish
 * comes last, since it closes the encoder and hands over its bytes.
 */
#include "gif_recording.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "runtime/palette.h"

namespace runtime::io {
namespace {

// Index 16 of the 32 colours of the global colour map stands for "as before".
constexpr int Transparent = 16;
// A GIF colour map has a power of two entries, so sixteen colours and the transparent index, 17 in
// all, need 32. The entries past the palette stay zero.
constexpr int MapSize = 32;
// The delay field of a GIF frame is 16 bits wide; write_pending splits what is longer.
constexpr std::int64_t MaxDelayCs = 65535;

// Rounds to the nearest hundredth, halves upwards: 14999 gives 1 and 15000 gives 2.
std::int64_t hundredths(std::int64_t us) { return (us + 5000) / 10000; }

// An exact palette colour is taken at once. Otherwise the smallest sum of squared channel
// differences wins, so differences of 10, 0 and 5 count as 125. On a tie the lower index stays, as
// the comparison is strict; a best distance of -1 means that no colour has been measured yet.
std::uint8_t index_of(std::uint32_t rgb) {
    auto best = 0;
    auto best_distance = -1L;
    for (int i = 0; i < 16; ++i) {
        auto const colour = Palette[static_cast<std::size_t>(i)];
        if (colour == rgb) {
            return static_cast<std::uint8_t>(i);
        }
        auto distance = 0L;
        for (int shift = 0; shift < 24; shift += 8) {
            auto const d = static_cast<long>((colour >> shift) & 0xff) -
                           static_cast<long>((rgb >> shift) & 0xff);
            distance += d * d;
        }
        if (best_distance < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

// Called by giflib for each piece of output; UserData is the vector given to EGifOpen. Returning
// the full length tells giflib that everything was taken, as a smaller number counts as a write
// error.
int append_output(GifFileType* gif, GifByteType const* data, int length) {
    auto& bytes = *static_cast<std::vector<std::byte>*>(gif->UserData);
    auto const* first = reinterpret_cast<std::byte const*>(data);
    bytes.insert(bytes.end(), first, first + length);
    return length;
}

}  // namespace

// Owns the giflib handle and the output. giflib keeps the address of bytes from open on, so an
// Encoder must not move while the handle is open; the recording holds it by pointer.
struct GifRecording::Encoder {
    std::vector<std::byte> bytes;
    GifFileType* gif = nullptr;
    std::vector<GifPixelType> line;

    // Reached with an open handle when a recording is abandoned or has failed. Closing may still
    // append to bytes, which works because the members outlive the destructor's body.
    ~Encoder() {
        if (gif != nullptr) {
            int error = 0;
            EGifCloseFile(gif, &error);
        }
    }

    std::string failure() const {
        auto const* text = GifErrorString(gif != nullptr ? gif->Error : E_GIF_ERR_NOT_ENOUGH_MEM);
        return std::string("GIF encoding failed: ") + (text != nullptr ? text : "unknown error");
    }

    bool open(int width, int height, std::string& error) {
        int code = 0;
        gif = EGifOpen(&bytes, append_output, &code);
        if (gif == nullptr) {
            auto const* text = GifErrorString(code);
            error = std::string("GIF encoding failed: ") + (text != nullptr ? text : "");
            return false;
        }
        // The loop extension and the frame delays belong to GIF89a. The version has to be set
        // before the screen description, which writes the file's header.
        EGifSetGifVersion(gif, true);
        std::array<GifColorType, MapSize> colours{};
        for (std::size_t i = 0; i < Palette.size(); ++i) {
            colours[i] = {static_cast<GifByteType>(Palette[i] >> 16),
                          static_cast<GifByteType>(Palette[i] >> 8),
                          static_cast<GifByteType>(Palette[i])};
        }
        auto* map = GifMakeMapObject(MapSize, colours.data());
        if (map == nullptr) {
            error = failure();
            return false;
        }
        auto const described = EGifPutScreenDesc(gif, width, height, 8, 0, map);
        // giflib has made its own copy of the map, so this one is freed at once, before the result
        // is checked, and no failure path below can leak it.
        GifFreeMapObject(map);
        // Loop for ever: the NETSCAPE2.0 application extension, count 0.
        static constexpr GifByteType Netscape[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                                   'P', 'E', '2', '.', '0'};
        static constexpr GifByteType Loop[] = {1, 0, 0};
        if (described == GIF_ERROR ||
            EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif, sizeof Netscape, Netscape) == GIF_ERROR ||
            EGifPutExtensionBlock(gif, sizeof Loop, Loop) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif) == GIF_ERROR) {
            error = failure();
            return false;
        }
        return true;
    }

    // One image: the rectangle (x, y, w, h) of `indices` (a picture `stride`
    // pixels wide) at `scale`, where `unchanged` marks the pixels that are
    // left transparent.
    bool put(int delay_cs, int x, int y, int w, int h, int scale, int stride,
             std::vector<std::uint8_t> const& indices, std::vector<std::uint8_t> const* before,
             std::string& error) {
        // The control block applies to the one image that follows it, so it is written before each
        // image description.
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = delay_cs;
        // Without an earlier picture there is nothing to show through, so the first frame passes a
        // null before and stores each pixel's own index.
        control.TransparentColor = before != nullptr ? Transparent : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR ||
            EGifPutImageDesc(gif, x * scale, y * scale, w * scale, h * scale, false, nullptr) ==
                GIF_ERROR) {
            error = failure();
            return false;
        }
        line.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(scale), 0);
        // The rectangle is given in unscaled pixels and enlarged here. With w = 3 and scale = 2, a
        // row becomes 6 pixels and is put twice, which matches the w * scale by h * scale
        // announced in the image description.
        for (int row = y; row < y + h; ++row) {
            auto const at = static_cast<std::size_t>(row) * static_cast<std::size_t>(stride);
            for (int column = 0; column < w; ++column) {
                auto const i = at + static_cast<std::size_t>(x + column);
                auto const value = before != nullptr && (*before)[i] == indices[i]
                                       ? static_cast<GifPixelType>(Transparent)
                                       : static_cast<GifPixelType>(indices[i]);
                std::fill_n(line.begin() + static_cast<std::ptrdiff_t>(column * scale), scale,
                            value);
            }
            for (int copy = 0; copy < scale; ++copy) {
                if (EGifPutLine(gif, line.data(), static_cast<int>(line.size())) == GIF_ERROR) {
                    error = failure();
                    return false;
                }
            }
        }
        return true;
    }

    bool close(std::string& error) {
        int code = 0;
        auto const closed = EGifCloseFile(gif, &code);
        // Cleared whether or not the close succeeded, so that the destructor does not close the
        // handle a second time.
        gif = nullptr;
        if (closed == GIF_ERROR) {
            auto const* text = GifErrorString(code);
            error = std::string("GIF encoding failed: ") + (text != nullptr ? text : "");
            return false;
        }
        return true;
    }
};

bool GifRecording::available() { return true; }

// A scale out of range is brought to the nearest limit: 0 becomes 1 and 40 becomes 16.
GifRecording::GifRecording(int scale) : m_scale(std::clamp(scale, 1, MaxScale)) {}

// Defined here because destroying the unique_ptr needs the complete Encoder, which the header only
// declares.
GifRecording::~GifRecording() = default;

// Maps virtual time to recorded time, without the gaps between segments. After a segment from 1 s
// to 3 s and a new start at 10 s, the virtual time 11 s is recorded as 3 s. A time before the
// segment's start counts as the start.
std::int64_t GifRecording::recorded_at(std::int64_t now_us) const {
    return m_before_segment_us + std::max<std::int64_t>(now_us - m_segment_start_us, 0);
}

void GifRecording::start(RgbFrame const& picture, std::int64_t now_us) {
    if (m_on) {
        return;
    }
    m_on = true;
    m_segment_start_us = now_us;
    accept(picture, m_before_segment_us);
    // The picture that the recording starts with is kept, however soon the
    // next one comes.
    m_pending_starts = m_pending;
}

void GifRecording::frame(RgbFrame const& picture, std::int64_t now_us) {
    if (m_on) {
        accept(picture, recorded_at(now_us));
    }
}

void GifRecording::stop(RgbFrame const& picture, std::int64_t now_us) {
    if (!m_on) {
        return;
    }
    accept(picture, recorded_at(now_us));
    // The right side still uses the old total, so the finished segment is added exactly once. The
    // picture above must be accepted before m_on and the total change hands to the next segment.
    m_before_segment_us = recorded_at(now_us);
    m_on = false;
}

// Compares the picture with the one shown last and decides whether the waiting frame is written or
// replaced. Times are recorded times, not virtual ones.
void GifRecording::accept(RgbFrame const& picture, std::int64_t at_us) {
    if (!m_error.empty()) {
        return;
    }
    auto const count = static_cast<std::size_t>(std::max(picture.width, 0)) *
                       static_cast<std::size_t>(std::max(picture.height, 0));
    // An empty m_shown marks the very first picture, which fixes the size for the whole file and
    // opens the encoder. Nothing is encoded yet; the picture only starts to wait.
    if (m_shown.empty()) {
        if (count == 0 || picture.pixels.size() < count) {
            m_error = "no picture to record";
            return;
        }
        m_width = picture.width;
        m_height = picture.height;
        m_encoder = std::make_unique<Encoder>();
        if (!m_encoder->open(m_width * m_scale, m_height * m_scale, m_error)) {
            return;
        }
        m_shown.assign(picture.pixels.begin(),
                       picture.pixels.begin() + static_cast<std::ptrdiff_t>(count));
        m_indices.resize(count);
        std::transform(m_shown.begin(), m_shown.end(), m_indices.begin(), index_of);
        m_pending = true;
        m_pending_from_us = at_us;
        return;
    }
    if (picture.width != m_width || picture.height != m_height || picture.pixels.size() < count) {
        m_error = "the picture changed its size";
        return;
    }
    // The same picture again simply lasts longer: the waiting frame keeps its start, and its delay
    // grows until something differs.
    if (std::equal(m_shown.begin(), m_shown.end(), picture.pixels.begin())) {
        return;
    }
    if (m_pending) {
        // With changes at 0, 16667, 33333 and 50000 us, the rounded times are 0, 2, 3 and 5. The
        // first frame is written with delay 2. The second would last only 1, so the third takes
        // its place and keeps the start at 16667, and is then written with delay 3.
        if (m_pending_starts || hundredths(at_us) - hundredths(m_pending_from_us) >= MinDelayCs) {
            if (!write_pending(at_us)) {
                return;
            }
            m_pending_from_us = at_us;
        }
    } else {
        m_pending_from_us = at_us;
    }
    // Must follow write_pending, which encodes the waiting frame from m_indices. Only changed
    // pixels are looked up again, which spares the palette search for the rest.
    for (std::size_t i = 0; i < count; ++i) {
        if (m_shown[i] != picture.pixels[i]) {
            m_shown[i] = picture.pixels[i];
            m_indices[i] = index_of(picture.pixels[i]);
        }
    }
    m_pending = true;
}

// Encodes m_indices as a frame that lasts from m_pending_from_us to the given end, then brings
// m_written up to date with the canvas. On failure the reason is in m_error.
bool GifRecording::write_pending(std::int64_t end_recorded_us) {
    auto delay =
        std::max<std::int64_t>(hundredths(end_recorded_us) - hundredths(m_pending_from_us), 0);
    m_pending = false;
    m_pending_starts = false;
    auto& encoder = *m_encoder;
    if (m_written.empty()) {
        if (!encoder.put(static_cast<int>(std::min(delay, MaxDelayCs)), 0, 0, m_width, m_height,
                         m_scale, m_width, m_indices, nullptr, m_error)) {
            return false;
        }
        m_written = m_indices;
    } else {
        // The box starts inside out, so the first differing pixel sets all four sides and right
        // stays -1 when none differs. Differences at (3, 2) and (5, 4) give left 3, top 2 and a
        // size of 3 by 3.
        auto left = m_width;
        auto right = -1;
        auto top = m_height;
        auto bottom = -1;
        for (int y = 0; y < m_height; ++y) {
            auto const at = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
            for (int x = 0; x < m_width; ++x) {
                if (m_indices[at + static_cast<std::size_t>(x)] !=
                    m_written[at + static_cast<std::size_t>(x)]) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        if (right < 0) {
            // Back to the picture as written: one pixel as before.
            left = right = top = bottom = 0;
        }
        if (!encoder.put(static_cast<int>(std::min(delay, MaxDelayCs)), left, top, right - left + 1,
                         bottom - top + 1, m_scale, m_width, m_indices, &m_written, m_error)) {
            return false;
        }
        // Outside the box the two pictures are already equal, so copying the box makes m_written
        // match m_indices everywhere.
        for (int y = top; y <= bottom; ++y) {
            auto const at = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                            static_cast<std::size_t>(left);
            std::copy_n(m_indices.begin() + static_cast<std::ptrdiff_t>(at), right - left + 1,
                        m_written.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    // A delay longer than GIF can say goes on in frames that change nothing.
    for (delay -= std::min(delay, MaxDelayCs); delay > 0; delay -= std::min(delay, MaxDelayCs)) {
        // A delay of 70000 hundredths is written as 65535 above and 4465 here. Passing m_written
        // as both pictures makes the single pixel transparent.
        if (!encoder.put(static_cast<int>(std::min(delay, MaxDelayCs)), 0, 0, 1, 1, 1, m_width,
                         m_written, &m_written, m_error)) {
            return false;
        }
    }
    return true;
}

bool GifRecording::finish(RgbFrame const& picture, std::int64_t now_us,
                          std::vector<std::byte>& file, std::string& reason) {
    stop(picture, now_us);
    // Holds when start was never called: any accepted picture would be waiting or written by now.
    if (m_error.empty() && !m_pending && m_written.empty()) {
        m_error = "nothing was recorded";
    }
    if (m_error.empty() && m_pending) {
        // The last picture lasts until the end of the recorded time, which stop has just brought
        // up to date. A failure shows in m_error, which is tested next.
        write_pending(m_before_segment_us);
    }
    if (m_error.empty() && m_encoder->close(m_error)) {
        // Taken only after the close, which appends the end of the GIF to bytes.
        file = std::move(m_encoder->bytes);
    }
    m_encoder.reset();
    reason = m_error;
    return m_error.empty();
}

}  // namespace runtime::io
