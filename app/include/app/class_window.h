#pragma once

#include <ostream>

#include "app/options.h"
#include "app/window_run.h"

namespace app {

// The class: makes the class code, starts the class service, prints the
// pupils' link on out, and shows the class view in a window until it is
// closed; then prints the class's last line on out. Returns 0 when the
// window was closed, 1 when the class could not be served, a file not
// written or a fault, 2 for options that need --headless.
int run_class_window(Options const& options, std::ostream& out, std::ostream& errors);
// For tests: the window wrapped as run_window wraps it.
int run_class_window(Options const& options, std::ostream& out, std::ostream& errors,
                     WindowWrapper const& wrap);

}  // namespace app
