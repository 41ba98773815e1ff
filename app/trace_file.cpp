#include "app/trace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "whole_file.h"
#include "wide_text.h"

namespace app {
namespace {

// The few calls on descriptors that differ: on Windows the C library's own,
// in binary mode (a trace's bytes are those of every platform) and with
// UTF-16 names.
#ifdef _WIN32
using runtime::io::to_wide;
int open_trace(std::string const& path) {
    return ::_wopen(to_wide(path).c_str(),
                    _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}
long long write_some(int fd, char const* data, std::size_t size) {
    return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1U << 30)));
}
bool cut_back(int fd, long long length) {
    return ::_chsize_s(fd, length) == 0 && ::_lseeki64(fd, length, SEEK_SET) >= 0;
}
int close_descriptor(int fd) { return ::_close(fd); }
void remove_file(std::string const& path) { ::_wunlink(to_wide(path).c_str()); }
long long offset_of(int fd) { return ::_lseeki64(fd, 0, SEEK_CUR); }
int share_held(int) { return -1; }
long long held_start(int fd, long long) { return offset_of(fd); }
#else
int open_trace(std::string const& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
}
long long write_some(int fd, char const* data, std::size_t size) { return ::write(fd, data, size); }
bool cut_back(int fd, long long length) {
    return ::ftruncate(fd, length) == 0 && ::lseek(fd, length, SEEK_SET) >= 0;
}
int close_descriptor(int fd) { return ::close(fd); }
void remove_file(std::string const& path) { ::unlink(path.c_str()); }
long long offset_of(int fd) { return ::lseek(fd, 0, SEEK_CUR); }
// A descriptor of the trace's own that shares the held one's offset and mode;
// -1, with errno set, when there is none or it is open for reading only.
int share_held(int held) {
    if ((::fcntl(held, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return ::fcntl(held, F_DUPFD_CLOEXEC, 0);
}
// Where the first write through a held descriptor lands: at its offset, or
// at the end of the file when it appends.
long long held_start(int fd, long long size) {
    return (::fcntl(fd, F_GETFL) & O_APPEND) != 0 ? size : offset_of(fd);
}
#endif

}  // namespace

TraceFile::~TraceFile() {
    if (m_fd >= 0) {
        close_descriptor(m_fd);
    }
}

bool TraceFile::open(std::string const& path, std::ostream& errors) {
    m_path = path;
    m_errors = &errors;
    // A descriptor the program was handed (/dev/stdout) is written through,
    // after what is there already: the file is shared.
    auto const held = runtime::io::held_descriptor(path);
    m_held = held >= 0;
    m_fd = m_held ? share_held(held) : open_trace(path);
    if (m_fd < 0) {
        report(errno);
        return false;
    }
    struct stat status {};
    m_regular = ::fstat(m_fd, &status) == 0 && S_ISREG(status.st_mode);
    m_start = m_regular && m_held ? held_start(m_fd, status.st_size) : 0;
    return true;
}

void TraceFile::fail(int error_number) {
    if (m_error != 0) {
        return;
    }
    m_error = error_number != 0 ? error_number : EIO;
    report(m_error);
}

// At once: the run goes on, and its other messages follow this one.
void TraceFile::report(int error_number) const {
    *m_errors << "locus: cannot write " << m_path << ": "
              << std::strerror(error_number != 0 ? error_number : EIO) << '\n'
              << std::flush;
}

std::streamsize TraceFile::xsputn(char const* data, std::streamsize size) {
    if (m_fd < 0 || failed()) {
        return 0;
    }
    std::streamsize done = 0;
    while (done < size) {
        auto const written = write_some(m_fd, data + done, static_cast<std::size_t>(size - done));
        if (written > 0) {
            done += written;
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A full disk may have taken part of the line; the file is cut back
        // to its whole lines, so that a reader never sees half of one. In a
        // shared file only while the part is the last thing in it.
        auto const reason = written < 0 ? errno : EIO;
        auto const whole_lines_end = m_start + m_length;
        if (m_regular && done > 0 && offset_of(m_fd) == whole_lines_end + done) {
            cut_back(m_fd, whole_lines_end);
        }
        fail(reason);
        return 0;
    }
    m_length += size;
    return size;
}

TraceFile::int_type TraceFile::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return failed() ? traits_type::eof() : traits_type::not_eof(c);
    }
    auto const one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
}

// The name by which the open file can be removed: the path itself, or where
// its links lead. Empty when the name no longer leads to this file, or when
// it leads there through /proc (/dev/stdout): such a file was handed to the
// program open, by a shell's `>out.jsonl`, and is not the program's to
// remove.
std::string TraceFile::removable_name() const {
#ifdef _WIN32
    // No links, and no /proc: the name is the file's.
    return m_path;
#else
    struct stat open_file {};
    struct stat named {};
    auto const target = runtime::io::whole_file_target(m_path);
    if (target.empty() || ::fstat(m_fd, &open_file) != 0 || ::lstat(target.c_str(), &named) != 0 ||
        named.st_dev != open_file.st_dev || named.st_ino != open_file.st_ino) {
        return {};
    }
    return target;
#endif
}

bool TraceFile::close() {
    if (m_fd < 0) {
        return !failed();
    }
    std::string const removable = m_regular && !m_held ? removable_name() : std::string();
    auto const closed = close_descriptor(m_fd);
    m_fd = -1;
    if (closed != 0 && errno != EINTR) {
        fail(errno);
    }
    if (!failed()) {
        return true;
    }
    if (!removable.empty()) {
        remove_file(removable);
    }
    return false;
}

}  // namespace app
