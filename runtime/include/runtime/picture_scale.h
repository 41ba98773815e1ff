#pragma once

// Where the 640x430 picture goes on a screen of any size, and its pixels at
// that size, in integer arithmetic so that every backend shows the same
// device pixels.
//
// The scaling is "sharp bilinear": conceptually the picture is first
// enlarged by the smallest whole factor k that covers the target with
// nearest-neighbour sampling, then reduced to the target by averaging what
// each device pixel covers. Both steps are done at once, axis by axis: a
// device column (row) lies either inside one logical column (row), and then
// it has that column's exact colour, or it straddles the seam between two,
// and then it is their blend, weighted by how much of it each covers. So
// every logical pixel stays a solid block and only the one-pixel seams
// between blocks are blended; at whole factors there are no seams and the
// result is exactly nearest-neighbour. Below 1x a device pixel covers several
// logical ones and gets their average, weighted the same way.
//
// Blends round to nearest, halves up: each channel is
// (sum of value x covered length + total / 2) / total. The columns are
// blended first, into rows of the target's width; the rows are then blended
// from those, rounded again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/rgb_frame.h"

namespace runtime {

// Sharp: the largest rectangle of the picture's proportions that fits.
// Whole: the largest whole factor that fits, with black bars around it.
enum class FitMode { Sharp, Whole };

// A rectangle of device pixels.
struct PictureRect {
    int x_px = 0;
    int y_px = 0;
    int width_px = 0;
    int height_px = 0;

    bool empty() const { return width_px <= 0 || height_px <= 0; }
};

// Where the picture goes in a drawable area, centred, in device pixels.
// Below 1x both modes give the largest size of the picture's proportions
// that fits, never less than one pixel a side. An empty drawable (a
// minimised window) gets an empty rectangle.
PictureRect fit_picture(int drawable_width_px, int drawable_height_px, FitMode mode);

// The largest scaled picture that the scaler makes. A picture to be shown
// larger is scaled to the largest size of its proportions within this
// (exactly 6x), and the backend's final stretch, with linear filtering, does
// the rest. 6x covers every screen up to 3840x2160 without that stretch,
// while the scaled picture stays under 40 MB and the scaler's own rows
// under 7 MB.
constexpr int MaxScaledWidthPx = 3840;
constexpr int MaxScaledHeightPx = 2580;

// The size at which to scale a picture that is shown as fit: fit itself
// where it is within the limit above, else the largest size of the same
// proportions within it. The position is kept.
PictureRect scaled_size(PictureRect const& fit);

// Scales the whole source to width_px x height_px into out, whose rows are
// out_stride_px pixels apart. Does nothing for an empty size or an empty
// source.
void scale_picture(RgbFrame const& source, int width_px, int height_px, std::uint32_t* out,
                   std::size_t out_stride_px);

// Scales a stream of frames to one size, redoing only what changed: it keeps
// the last frame and, for each axis, which logical columns (rows) each
// device column (row) covers, with what weight. A frame where one dot
// changed costs a few blocks of device pixels.
class PictureScaler {
public:
    // Sets the size of the scaled picture, clamped to the limit above in
    // each direction (callers pass scaled_size's). The next update redoes
    // everything.
    void set_size(int width_px, int height_px);
    int width_px() const { return m_width_px; }
    int height_px() const { return m_height_px; }

    // Takes the next frame, and keeps it. Returns the rectangle of the
    // scaled picture that differs from the last one given (all of it after
    // set_size or a frame of another size; empty when nothing changed);
    // write() then gives its pixels.
    PictureRect update(RgbFrame const& frame);
    // Scales the frame kept again after set_size; returns what update would
    // for that frame (all of the scaled picture, or empty when it is up to
    // date or there is no frame).
    PictureRect refresh();
    // The frame kept: the last one given to update, with no pixels before
    // the first.
    RgbFrame const& frame() const { return m_last; }

    // Writes the scaled pixels of rect (within the size) into out, which
    // points at rect's top-left pixel and whose rows are out_stride_px
    // pixels apart. Every pixel of rect is written, so out may be memory
    // whose contents are unknown, such as a locked texture.
    void write(PictureRect const& rect, std::uint32_t* out, std::size_t out_stride_px) const;

    // For each device column (row) of one axis: the first logical one it
    // covers and the covered lengths, in units where a logical pixel is
    // `device` long and a device pixel `source` long.
    struct Axis {
        int source = 0;
        int device = 0;
        std::vector<int> first;
        // Taps of device pixel d: weights[tap_begin[d]] .. weights[tap_begin[d + 1] - 1].
        std::vector<int> tap_begin;
        std::vector<int> weights;
        // The device pixels that logical pixel s touches: from device_begin[s]
        // up to device_end[s], not included.
        std::vector<int> device_begin;
        std::vector<int> device_end;

        void build(int source_px, int device_px);
    };

private:
    friend void scale_picture(RgbFrame const& source, int width_px, int height_px,
                              std::uint32_t* out, std::size_t out_stride_px);
    // Sets the size without the limit.
    void resize(int width_px, int height_px);
    PictureRect scale_all();
    void scale_columns(int first_row, int end_row, int first_column, int end_column);
    // At the frame's own width the frame's rows serve as the blended rows.
    bool same_width() const;
    std::uint32_t const* rows() const;

    int m_width_px = 0;
    int m_height_px = 0;
    Axis m_across;
    Axis m_down;
    RgbFrame m_last;
    bool m_has_frame = false;
    // Whether the rows and tables are those of m_last at the size.
    bool m_scaled = false;
    // Each logical row, its columns already blended to the scaled width
    // (empty at the frame's own width).
    std::vector<std::uint32_t> m_rows;
};

}  // namespace runtime
