#pragma once

#include <ostream>

#include "app/lesson_run.h"
#include "app/options.h"

namespace app {

// Runs the lesson without a window: types the key script, writes the pictures
// it asks for, and returns the exit status (0 done, 1 fault or a file that
// could not be written, 2 a bad key script or two outputs on one file, 3 the
// virtual time limit).
int run_headless(Options const& options, std::ostream& errors);
// The same run with another program on its screen.
int run_headless(Options const& options, std::ostream& errors, ProgramMaker const& make);

}  // namespace app
