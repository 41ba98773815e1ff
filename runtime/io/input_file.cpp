#include "input_file.h"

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

#include "descriptor.h"

namespace runtime::io {
namespace {

// The standard input, in binary mode on Windows, or the file, opened for
// reading; -1 with errno set when it cannot be opened.
int open_input(std::string const& path) {
#ifdef _WIN32
    if (path == "-") {
        ::_setmode(0, _O_BINARY);
        return 0;
    }
    return ::_wopen(to_wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    return path == "-" ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
#endif
}

long long read_some(int fd, char* buffer, std::size_t size) {
#ifdef _WIN32
    return ::_read(fd, buffer, static_cast<unsigned>(size));
#else
    return ::read(fd, buffer, size);
#endif
}

std::string larger_than(std::size_t max_bytes) {
    return "larger than " + std::to_string(max_bytes >> 20) + " MiB";
}

// Reads to the end, or to one byte past `max_bytes`: 0, or the error number.
// Each read is the system's own, not the C library's, so that a terminal's
// input ends at the first end of file typed, not at a second one.
int read_to_end(int fd, std::size_t max_bytes, std::string& bytes) {
    constexpr std::size_t ChunkBytes = 65536;
    for (;;) {
        auto const start = bytes.size();
        auto const wanted = std::min(ChunkBytes, max_bytes + 1 - start);
        bytes.resize(start + wanted);
        auto const length = read_some(fd, bytes.data() + start, wanted);
        if (length < 0 && errno == EINTR) {
            bytes.resize(start);
            continue;
        }
        bytes.resize(start + static_cast<std::size_t>(std::max(length, 0LL)));
        if (length < 0) {
            return errno != 0 ? errno : EIO;
        }
        if (length == 0 || bytes.size() > max_bytes) {
            return 0;
        }
    }
}

}  // namespace

bool read_whole_input(std::string const& path, std::size_t max_bytes, std::string& bytes,
                      std::string& reason) {
    bytes.clear();
    errno = 0;
    auto const fd = open_input(path);
    if (fd < 0) {
        reason = error_words(errno);
        return false;
    }
    // A file's size is known before its bytes: one too large is refused
    // before it is read, and one that fits is read into one allocation.
#ifdef _WIN32
    struct _stat64 status {};
    auto const looked = ::_fstat64(fd, &status);
#else
    struct stat status {};
    auto const looked = ::fstat(fd, &status);
#endif
    auto error = 0;
    auto too_large = false;
    if (looked == 0 && (status.st_mode & S_IFMT) == S_IFDIR) {
        error = EISDIR;
    } else if ((status.st_mode & S_IFMT) == S_IFREG && status.st_size > 0) {
        too_large = static_cast<unsigned long long>(status.st_size) > max_bytes;
        if (!too_large) {
            bytes.reserve(static_cast<std::size_t>(status.st_size) + 1);
        }
    }
    if (error == 0 && !too_large) {
        error = read_to_end(fd, max_bytes, bytes);
        too_large = bytes.size() > max_bytes;
    }
    if (fd != 0) {
        close_descriptor(fd);
    }
    if (error == 0 && too_large) {
        bytes.clear();
        bytes.shrink_to_fit();
        reason = larger_than(max_bytes);
        return false;
    }
    if (error != 0) {
        bytes.clear();
        reason = error_words(error);
        return false;
    }
    return true;
}

}  // namespace runtime::io
