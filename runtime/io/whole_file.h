#pragma once

// Files that are whole or absent. A picture, a text screen or a recording is
// made in memory and handed over here in one piece: it is written to a new
// file in the same folder as its path, flushed to the disk and renamed into
// place, so a run that is killed at any moment (even by SIGKILL) or that
// fails part way leaves at the path either the file that was there before or
// the new one, never an empty or a half file.
//
// A symbolic link as the path is written through: the file it leads to is
// replaced and the link stays. A name that leads to a descriptor the process
// holds (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N) is written
// through that descriptor, at its offset and in its mode (append included),
// and never truncated: it may be a file that a shell shares with the
// commands before and after this one. A path that names something other than
// a regular file or a folder (a device such as /dev/null, a FIFO, a
// terminal) is written to in place, since it cannot be replaced; a folder is
// refused.
// A file that is replaced keeps its permissions; a new one gets those that
// the umask leaves of rw-rw-rw-, as any new file would.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "runtime/one_line.h"

namespace runtime::io {

// Writes `bytes` as the whole content of the file at `path`. On failure
// returns false with `reason` set to why, in words (such as "No space left on
// device"); the caller names the path in its own message. Where the fault
// lies with the new file beside it, not with the file at the path, the
// reason says so ("cannot create a temporary file in FOLDER: Permission
// denied"). Nothing of the new content is left at the path after a failure,
// and the file that was there before is untouched (a device or FIFO may have
// taken part of it).
bool write_whole_file(std::string const& path, std::span<std::byte const> bytes,
                      std::string& reason);
inline bool write_whole_file(std::string const& path, std::string_view bytes, std::string& reason) {
    return write_whole_file(path, std::as_bytes(std::span<char const>(bytes.data(), bytes.size())),
                            reason);
}

// How a file that could not be written is told, by every part that writes
// one: "cannot write PATH: REASON", the reason as the writers give it and
// the path on the message's one line.
inline std::string cannot_write(std::string const& path, std::string const& reason) {
    return "cannot write " + runtime::one_line(path) + ": " + reason;
}

// The file that a write to `path` replaces: the path with the symbolic links
// at its end followed (to a file that need not exist yet, for a link that
// leads nowhere so far). Empty when the links cannot be followed.
std::string whole_file_target(std::string const& path);

// The descriptor of this process that `path` leads to (/dev/stdout gives 1,
// /dev/fd/3 gives 3), or -1 when it leads to none, and always on Windows,
// which has no such names.
int held_descriptor(std::string const& path);

}  // namespace runtime::io
