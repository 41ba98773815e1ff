#pragma once

// The C library's file descriptors, on Linux and on Windows (whose C library
// has them too, with UTF-16 names): the few calls that differ, for the files
// that are created new (a saved picture, the new file beside a replaced
// one) or written as the run goes (the trace). On Windows every descriptor
// is in binary mode, so that a file's bytes are those of every platform.

#include <cstddef>
#include <span>
#include <string>

namespace runtime::io {

// An error number in words, as the C library says it ("No space left on
// device"); 0 stands for EIO, an error that gave no number.
std::string error_words(int error_number);

// A descriptor that is closed when the object goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    ~Descriptor();
    int get() const { return m_fd; }
    // Closes now: 0, or the error number.
    int release_and_close();

private:
    int m_fd;
};

enum class Opening {
    New,        // only where nothing is, not even a link
    Truncated,  // made, or emptied when it is there
};

// Opens the file for writing alone, not to be inherited by a child process,
// with the permissions that the umask leaves of rw-rw-rw- when it is made;
// -1 with errno set on failure.
int open_for_writing(std::string const& path, Opening opening);

// Closes the descriptor: 0, or the error number (a close can report a write
// error that was deferred).
int close_descriptor(int fd);

// Writes once, as much as the system takes (at most 1 GiB): the number of
// bytes written, or -1 with errno set.
long long write_some(int fd, void const* data, std::size_t size);

// Writes everything, going on after a short write or a signal: 0, or the
// error number of the first failure.
int write_all(int fd, std::span<std::byte const> bytes);

// Flushes the file's content to the disk: 0, or the error number. A file
// system that cannot flush at all (EINVAL) or is read-only is no error:
// there the content is as safe as it gets.
int flush_to_disk(int fd);

// Where the next write lands, or -1.
long long offset_of(int fd);

// Cuts the file back to `length` bytes and goes on writing there.
bool cut_back(int fd, long long length);

// Removes the file's name; nothing when it cannot.
void remove_file(std::string const& path);

}  // namespace runtime::io
