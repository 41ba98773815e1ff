#pragma once

// Which file a name stands for, so that two names of one file (a link, a
// hard link, "sub/../a", a folder mounted twice) are known as one. A file
// that is there is told by its device and inode, or on Windows by its
// volume's serial number and its file index. One that is not there yet is
// told by its folder's identity and its name there, once the links at its
// end and "." and ".." are followed; the names are compared as the file
// system compares them: on Windows without regard to case. Only a file whose
// folder is not there either is told by its full path.

#include <cstdint>
#include <optional>
#include <string>

namespace runtime::io {

struct FileIdentity {
    bool exists = false;
    // Of the file, or for one not there yet of its folder, when in_folder.
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    // Of a file that is not there yet: its name in its folder, or its full
    // path when its folder is not there either.
    bool in_folder = false;
    std::string normal_path;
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

// A file on a disk as Windows tells it: its volume's serial number and the
// two halves of its 64-bit file index.
FileIdentity disk_file_identity(std::uint32_t volume_serial, std::uint32_t index_high,
                                std::uint32_t index_low);

}  // namespace runtime::io
