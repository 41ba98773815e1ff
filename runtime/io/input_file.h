#pragma once

// What a run reads whole before it starts, such as a key script's file.

#include <string>

namespace runtime::io {

// Reads all of the file at `path`, or of the standard input for "-", as
// bytes. On failure returns false with `reason` set to why, in words; the
// caller names the path in its own message.
bool read_whole_input(std::string const& path, std::string& bytes, std::string& reason);

}  // namespace runtime::io
