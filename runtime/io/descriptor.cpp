/*
 * Wraps a few file calls of the C library, with one set of definitions for Windows and one for
 * POSIX systems. Below the platform split, write_all builds on write_some and needs no platform
 * code of its own. Failures are passed on as errno values or through errno itself, so a caller
 * that needs errno must read it before another call can change it.
 */
#include "descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>

#include "wide_text.h"
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace runtime::io {
namespace {

// One write hands the system at most this much, which any int holds.
constexpr std::size_t MaxWriteBytes = std::size_t{1} << 30;

}  // namespace

std::string error_words(int error_number) {
    return std::strerror(error_number != 0 ? error_number : EIO);
}

Descriptor::~Descriptor() {
    // A negative number stands for no descriptor, as after a failed open or an earlier release,
    // and nothing is closed then.
    if (m_fd >= 0) {
        release_and_close();
    }
}

int Descriptor::release_and_close() {
    auto const fd = m_fd;
    // Cleared before the close, so that the destructor cannot close the same number again, which
    // by then may belong to another file. This holds even when the close reports an error.
    m_fd = -1;
    return close_descriptor(fd);
}

#ifdef _WIN32

int open_for_writing(std::string const& path, Opening opening) {
    auto const creation = opening == Opening::New ? _O_CREAT | _O_EXCL : _O_CREAT | _O_TRUNC;
    return ::_wopen(to_wide(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT | creation,
                    _S_IREAD | _S_IWRITE);
}

long long write_some(int fd, void const* data, std::size_t size) {
    return ::_write(fd, data, static_cast<unsigned>(std::min(size, MaxWriteBytes)));
}

int close_descriptor(int fd) { return ::_close(fd) == 0 ? 0 : errno; }

int flush_to_disk(int fd) { return ::_commit(fd) == 0 ? 0 : errno; }

long long offset_of(int fd) { return ::_lseeki64(fd, 0, SEEK_CUR); }

bool cut_back(int fd, long long length) {
    // Changing the length does not move the position, so without the seek the next write would
    // land past the new end and leave a gap.
    return ::_chsize_s(fd, length) == 0 && ::_lseeki64(fd, length, SEEK_SET) >= 0;
}

void remove_file(std::string const& path) { ::_wunlink(to_wide(path).c_str()); }

#else

int open_for_writing(std::string const& path, Opening opening) {
    auto const creation = opening == Opening::New ? O_CREAT | O_EXCL : O_CREAT | O_TRUNC;
    // With O_NOCTTY, a path that names a terminal does not make it the controlling terminal of the
    // process.
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | creation, 0666);
}

long long write_some(int fd, void const* data, std::size_t size) {
    return ::write(fd, data, std::min(size, MaxWriteBytes));
}

int close_descriptor(int fd) { return ::close(fd) == 0 ? 0 : errno; }

int flush_to_disk(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
}

long long offset_of(int fd) { return ::lseek(fd, 0, SEEK_CUR); }

bool cut_back(int fd, long long length) {
    return ::ftruncate(fd, length) == 0 && ::lseek(fd, length, SEEK_SET) >= 0;
}

void remove_file(std::string const& path) { ::unlink(path.c_str()); }

#endif

int write_all(int fd, std::span<std::byte const> bytes) {
    while (!bytes.empty()) {
        auto const written = write_some(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            // A zero here would read as success to the caller, so an error without a number
            // becomes EIO.
            return errno != 0 ? errno : EIO;
        }
        // No progress and no error would otherwise repeat this loop for ever.
        if (written == 0) {
            return EIO;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace runtime::io
