#include "trace_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "descriptor.h"
#include "file_identity.h"
#include "whole_file.h"

namespace runtime::io {
namespace {

#ifdef _WIN32
// Windows hands a program no descriptors by name.
int share_held(int) { return -1; }
long long held_start(int fd, long long) { return offset_of(fd); }
#else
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

bool is_regular(int fd, long long& size) {
    struct stat status {};
    auto const regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    size = regular ? status.st_size : 0;
    return regular;
}

}  // namespace

TraceFile::~TraceFile() {
    if (m_fd >= 0) {
        close_descriptor(m_fd);
    }
}

bool TraceFile::open(std::string const& path, FailureReport report) {
    m_path = path;
    m_report = std::move(report);
    // A descriptor the program was handed (/dev/stdout) is written through,
    // after what is there already: the file is shared.
    auto const held = held_descriptor(path);
    m_held = held >= 0;
    m_fd = m_held ? share_held(held) : open_for_writing(path, Opening::Truncated);
    if (m_fd < 0) {
        fail(errno);
        return false;
    }
    long long size = 0;
    m_regular = is_regular(m_fd, size);
    m_start = m_regular && m_held ? held_start(m_fd, size) : 0;
    return true;
}

// At once: the run goes on, and its other messages follow this one.
void TraceFile::fail(int error_number) {
    if (m_error != 0) {
        return;
    }
    m_error = error_number != 0 ? error_number : EIO;
    if (m_report) {
        m_report(error_words(m_error));
    }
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
    auto const target = whole_file_target(m_path);
    if (target.empty()) {
        return {};
    }
    auto const named = file_identity(target, LastLink::Itself);
    auto const open = descriptor_identity(m_fd);
    return named && open && open->exists && same_file(*named, *open) ? target : std::string();
#endif
}

bool TraceFile::close() {
    if (m_fd < 0) {
        return !failed();
    }
    std::string const removable = m_regular && !m_held ? removable_name() : std::string();
    auto const closed = close_descriptor(m_fd);
    m_fd = -1;
    if (closed != 0 && closed != EINTR) {
        fail(closed);
    }
    if (!failed()) {
        return true;
    }
    if (!removable.empty()) {
        remove_file(removable);
    }
    return false;
}

}  // namespace runtime::io
