#pragma once

// Where the pupils' page that a class serves is, relative to the program:
//   PROGRAM_DIR/site                  the Windows zip (locus.exe beside site/)
//   PROGRAM_DIR/../share/locus/site   an install (/usr/bin/locus and
//                                     /usr/share/locus/site)
//   PROGRAM_DIR/../../web/site        a build of the source tree
//                                     (build/PRESET/app/locus beside the web
//                                     preset's build/web/site)
// the first that holds index.html and locus.wasm.

#include <filesystem>
#include <vector>

namespace classroom {

std::vector<std::filesystem::path> site_candidates(std::filesystem::path const& program);

// The first candidate that holds the page, or an empty path.
std::filesystem::path site_beside(std::filesystem::path const& program);

// The running program's own file (empty where the system does not say).
std::filesystem::path running_program();

}  // namespace classroom
