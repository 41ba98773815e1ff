#pragma once

namespace runtime::sdl2 {

// Where the 640x430 picture goes in a drawable area, in real pixels.
struct PictureRect {
    int x_px = 0;
    int y_px = 0;
    int width_px = 0;
    int height_px = 0;
    // True when the picture is shown below its own size and must be sampled
    // smoothly; whole factors use nearest-neighbour sampling.
    bool smooth = false;
};

// The picture centred at the largest whole factor that fits the drawable,
// with black bars around it. A drawable smaller than the picture gets the
// largest size of the picture's proportions that fits. An empty drawable (a
// minimised window) gets an empty rectangle.
PictureRect fit_picture(int drawable_width_px, int drawable_height_px);

// The default whole factor for a new window: the largest whose window fits
// in 90% of the display's usable area, and at least 1.
int default_scale(int usable_width_px, int usable_height_px);

}  // namespace runtime::sdl2
