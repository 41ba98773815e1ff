#pragma once

// What a run reads whole before it starts, such as a key script's file.

#include <cstddef>
#include <string>

namespace runtime::io {

// Reads all of the file at `path`, or of the standard input for "-", as
// bytes, up to `max_bytes`. On failure returns false with `reason` set to
// why, in words; the caller names the path in its own message. More than
// `max_bytes` is a failure too, told in `reason` as "larger than N MiB" (an
// endless input such as /dev/zero ends there). A terminal's input ends at
// the first end of file typed (Ctrl+D).
bool read_whole_input(std::string const& path, std::size_t max_bytes, std::string& bytes,
                      std::string& reason);

}  // namespace runtime::io
