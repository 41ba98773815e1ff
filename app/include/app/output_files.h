#pragma once

// The files a headless run writes: the trace, the last picture, the last text
// screen and the key script's shots and text screens. Two of them on one file
// would spoil each other (a picture renamed over the trace while it is being
// written, a text screen over the picture), so such a run is refused before
// it starts. The key script's file is read before the run, but an output on
// it would overwrite the script, so it is counted with them.

#include <ostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "key_script.h"

namespace app {

struct OutputFile {
    std::string name;  // as the user wrote it: "--shot a.png", "{text t.txt}"
    std::string path;
    // The key script may write one file several times, each time whole.
    bool from_script = false;
    // The key script's own file, which the run reads, or with "-" for a path
    // the standard input, whatever file that is.
    bool key_script_file = false;
};

std::vector<OutputFile> output_files(Options const& options,
                                     runtime::headless::KeyScript const& script);

// A message naming two outputs that are one file, or empty. Files are one
// as file_identity.h tells them; devices, pipes and sockets take any number
// of outputs.
std::string outputs_sharing_a_file(std::vector<OutputFile> const& outputs);

// Tells, at once and on a line of its own, of an output that could not be
// written (of any run's trace too): "locus: cannot write PATH: REASON".
void tell_not_written(std::ostream& errors, std::string const& path, std::string const& reason);

}  // namespace app
