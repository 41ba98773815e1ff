#pragma once

// Which file a name stands for, so that two names of one file (a link, a
// hard link, "sub/../a") are known as one. A file that is there is told by
// its device and inode, or on Windows by its volume's serial number and its
// file index. One that is not there yet is told by the full path it would
// have once the links at its end and "." and ".." are followed; on Windows,
// whose names are the same in any letter case, by the full path Windows
// makes of it, compared without regard to case.

#include <cstdint>
#include <optional>
#include <string>

namespace runtime::io {

struct FileIdentity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    std::string normal_path;  // of a file that is not there yet
};

// Whether a symbolic link at the end of a path is followed to its file, or
// taken as the file itself. Windows has no links to tell.
enum class LastLink { Followed, Itself };

// The identity of what `path` names; nothing when it is a stream (a device,
// a pipe, a socket, or a link itself), which is no file of its own.
std::optional<FileIdentity> file_identity(std::string const& path,
                                          LastLink last_link = LastLink::Followed);

// The identity of the file open as the C library's descriptor `fd`; nothing
// for a stream, or when it cannot be looked at.
std::optional<FileIdentity> descriptor_identity(int fd);

bool same_file(FileIdentity const& a, FileIdentity const& b);

}  // namespace runtime::io
