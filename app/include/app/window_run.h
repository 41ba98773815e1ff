#pragma once

#include <functional>
#include <memory>
#include <ostream>

#include "app/options.h"
#include "lesson/program_identity.h"

namespace runtime {
class Backend;
}
namespace runtime::sdl2 {
class SdlBackend;
}

namespace app {

// The window's caption, which also titles the fatal error box.
inline constexpr char const* WindowCaption = lesson::ProgramCaption;

// Runs the lesson in a window and returns the exit status: 0 when the program
// ended or the window was closed, 1 for a fault (after the error box), when
// no window could be opened or when the trace could not be written, 2 for
// options that need --headless.
int run_window(Options const& options, std::ostream& errors);

// For tests: the wrapper gets the open window and returns the backend the
// core talks to, which forwards to the window.
using WindowWrapper =
    std::function<std::unique_ptr<runtime::Backend>(runtime::sdl2::SdlBackend& window)>;
int run_window(Options const& options, std::ostream& errors, WindowWrapper const& wrap);

}  // namespace app
