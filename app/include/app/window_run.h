#pragma once

#include <functional>
#include <memory>
#include <ostream>

#include "app/lesson_run.h"
#include "app/options.h"
#include "lesson/program_identity.h"

namespace runtime {
class Backend;
}
#ifdef _WIN32
namespace runtime::win32 {
class Win32Backend;
}
#else
namespace runtime::sdl2 {
class SdlBackend;
}
#endif

namespace app {

// The window of this platform: the Win32 one on Windows, SDL2's elsewhere.
#ifdef _WIN32
using WindowBackend = runtime::win32::Win32Backend;
#else
using WindowBackend = runtime::sdl2::SdlBackend;
#endif

// The window's caption, which also titles the fatal error box.
inline constexpr char const* WindowCaption = lesson::ProgramCaption;

// Options that only a headless run takes: false, after saying so.
bool refuse_headless_options(Options const& options, std::ostream& errors);

// Runs the lesson in a window and returns the exit status: 0 when the program
// ended or the window was closed, 1 for a fault (after the error box), when
// no window could be opened or when the trace could not be written, 2 for
// options that need --headless.
int run_window(Options const& options, std::ostream& errors);

// For tests: the wrapper gets the open window and returns the backend the
// core talks to, which forwards to the window.
using WindowWrapper = std::function<std::unique_ptr<runtime::Backend>(WindowBackend& window)>;
int run_window(Options const& options, std::ostream& errors, WindowWrapper const& wrap);
// The same run with another program in the window.
int run_window(Options const& options, std::ostream& errors, WindowWrapper const& wrap,
               ProgramMaker const& make);

}  // namespace app
