/*
 * Settles the factor a new window opens at, from the request and the screen area, leaving the
 * fitting arithmetic to default_scale and fitting_scale.
 */
#include "scale_choice.h"

#include "picture_fit.h"

namespace runtime::desktop {

int choose_scale(int requested, std::optional<ScreenArea> const& area, bool on_screen,
                 std::ostream* notices) {
    // Handled before on_screen is looked at, so a default follows a known area even for a window
    // that is on no screen.
    if (requested <= 0) {
        return area ? default_scale(area->width_px, area->height_px) : 1;
    }
    if (!area || !on_screen) {
        return requested;
    }
    auto const fitting = fitting_scale(requested, area->width_px, area->height_px);
    if (fitting != requested && notices != nullptr) {
        *notices << "locus: --scale " << requested << " does not fit the screen (" << area->width_px
                 << "x" << area->height_px << "); using " << fitting << '\n'
                 << std::flush;
    }
    return fitting;
}

}  // namespace runtime::desktop
