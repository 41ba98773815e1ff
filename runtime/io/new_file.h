#pragma once

// Files made new, never over another: a picture saved by a key press takes
// the first of its names that no file has, so nothing anyone keeps in the
// folder is ever replaced. The file is created only where nothing is (not
// even a symbolic link, which could lead anywhere), written whole and
// flushed to the disk, and removed again when it cannot be written whole.
// A new file gets the permissions that the umask leaves of rw-rw-rw-.

#include <cstddef>
#include <span>
#include <string>

namespace runtime::io {

enum class NewFile {
    Written,
    Taken,   // something is at the path already, and is left as it is
    Failed,  // with the reason; nothing is left at the path
};

// Writes `bytes` as the content of a new file at `path`. On failure the
// reason is set to why, in words ("No space left on device"); the caller
// names the path in its own message.
NewFile write_new_file(std::string const& path, std::span<std::byte const> bytes,
                       std::string& reason);

}  // namespace runtime::io
