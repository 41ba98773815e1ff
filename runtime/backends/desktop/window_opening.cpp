/*
 * Writes a fatal message to the log, if there is one, and returns a copy.
 */
#include "window_opening.h"

namespace runtime::desktop {

std::string log_fatal_report(std::ostream* fatal_log, std::string_view message) {
    std::string text(message);
    if (fatal_log != nullptr) {
        *fatal_log << text << std::flush;
    }
    return text;
}

}  // namespace runtime::desktop
