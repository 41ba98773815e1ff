#include "whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "descriptor.h"
#include "runtime/one_line.h"

namespace runtime::io {
namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows in one path.
constexpr int MaxLinksFollowed = 40;

// Names of the new files are kept well under the 255 bytes a name may have.
constexpr std::size_t MaxNameKeptInTemporary = 100;

// The path with every symbolic link at its end followed, the way open(2)
// follows them, to the file that is to be replaced (which need not exist: a
// dangling link leads to the file it names).
//
// A link in /proc (/dev/stdout, /dev/fd/1, /proc/self/fd/1) stands for a file
// that a process has open, which may be shared with others (a shell's
// `>out.txt 2>&1`): `open_file` is set, and the chain ends there, since such
// a file is written through its descriptor or in place, not replaced.
std::optional<fs::path> follow_links(fs::path path, int& error_number, bool& open_file) {
    open_file = false;
    for (int followed = 0; followed <= MaxLinksFollowed; ++followed) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            if (errno == ENOENT) {
                return path;
            }
            error_number = errno;
            return std::nullopt;
        }
        if (!S_ISLNK(status.st_mode)) {
            return path;
        }
        std::error_code ignored;
        auto const folder =
            fs::canonical(path.parent_path().empty() ? "." : path.parent_path(), ignored);
        if (folder == "/proc" || folder.string().starts_with("/proc/")) {
            open_file = true;
            return path;
        }
        std::array<char, 4096> target{};
        auto const length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
            error_number = length < 0 ? errno : ENAMETOOLONG;
            return std::nullopt;
        }
        fs::path const next(std::string(target.data(), static_cast<std::size_t>(length)));
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    error_number = ELOOP;
    return std::nullopt;
}

// Whether the folder is one of this process's descriptor folders in /proc:
// /proc/PID/fd, or /proc/PID/task/TID/fd for a thread's.
bool own_descriptor_folder(std::string_view folder) {
    auto const own = "/proc/" + std::to_string(::getpid()) + "/";
    if (folder.size() < own.size() + 2 || !folder.starts_with(own) || !folder.ends_with("fd")) {
        return false;
    }
    // What lies between "/proc/PID/" and "fd": nothing, or "task/TID/".
    auto const middle = folder.substr(own.size(), folder.size() - own.size() - 2);
    return middle.empty() || (middle.starts_with("task/") && middle.size() > 6 &&
                              middle.find('/', 5) == middle.size() - 1);
}

// The descriptor number that a name in a descriptor folder stands for, or -1.
int descriptor_number(std::string const& name) {
    int number = 0;
    if (name.empty() || name.size() > 9) {
        return -1;
    }
    for (auto const c : name) {
        if (c < '0' || c > '9') {
            return -1;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

// Writes through a descriptor the process holds, where its offset is and in
// its mode: the file is shared, and what others wrote before stays.
bool write_through(int fd, std::span<std::byte const> bytes, std::string& reason) {
    if (auto const error = write_all(fd, bytes); error != 0) {
        reason = error_words(error);
        return false;
    }
    return true;
}

// Writes into what the path names as it is: a device or a FIFO.
bool write_in_place(std::string const& path, std::span<std::byte const> bytes,
                    std::string& reason) {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        reason = error_words(errno);
        return false;
    }
    if (auto const error = write_all(file.get(), bytes); error != 0) {
        reason = error_words(error);
        return false;
    }
    if (auto const error = file.release_and_close(); error != 0) {
        reason = error_words(error);
        return false;
    }
    return true;
}

// Creates a new, empty file next to `target`, with a name no other file has.
// A run that is killed may leave one behind; it starts with a dot and ends in
// ".tmp", so it neither hides nor takes the place of a real file.
int create_temporary(fs::path const& target, fs::path& temporary) {
    static std::uint64_t counter = 0;
    auto const folder = target.parent_path();
    auto const name = target.filename().string().substr(0, MaxNameKeptInTemporary);
    auto const now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::array<char, 64> suffix{};
        std::snprintf(suffix.data(), suffix.size(), ".%ld-%llx.tmp", static_cast<long>(::getpid()),
                      static_cast<unsigned long long>(now ^ (++counter * 0x9e3779b97f4a7c15ULL)));
        temporary = folder / ("." + name + suffix.data());
        auto const fd = open_for_writing(temporary.string(), Opening::New);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Flushes the folder's entry for the renamed file to the disk. A folder that
// cannot be flushed is no error: the file itself is whole either way.
void flush_folder(fs::path const& folder) {
    auto const name = folder.empty() ? fs::path(".") : folder;
    Descriptor directory(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        ::fsync(directory.get());
    }
}

bool replace_whole(fs::path const& target, struct stat const* existing,
                   std::span<std::byte const> bytes, std::string& reason) {
    fs::path temporary;
    Descriptor file(create_temporary(target, temporary));
    if (file.get() < 0) {
        // For a file that is there, the file itself is not at fault: the
        // folder takes no new file beside it.
        reason = error_words(errno);
        if (existing != nullptr) {
            auto const folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
            reason = "cannot create a temporary file in " + runtime::one_line(folder.string()) +
                     ": " + reason;
        }
        return false;
    }
    auto fail = [&](int error_number) {
        reason = error_words(error_number);
        remove_file(temporary.string());
        return false;
    };
    if (existing != nullptr) {
        // The new file takes the old one's owner, where that may be given,
        // and its permissions.
        if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
            [[maybe_unused]] auto const ignored =
                ::fchown(file.get(), existing->st_uid, existing->st_gid);
        }
        if (::fchmod(file.get(), existing->st_mode & 0777) != 0) {
            return fail(errno);
        }
    }
    if (auto const error = write_all(file.get(), bytes); error != 0) {
        return fail(error);
    }
    // The content reaches the disk before the name does, so that even a
    // power cut cannot leave the name on an empty file.
    if (auto const error = flush_to_disk(file.get()); error != 0) {
        return fail(error);
    }
    if (auto const error = file.release_and_close(); error != 0) {
        return fail(error);
    }
    // A folder may let a file be made but not moved over one of another
    // owner's (a sticky folder such as /tmp): that is the reason, not the
    // file itself.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        fail(errno);
        reason = "cannot move the temporary file into its place: " + reason;
        return false;
    }
    flush_folder(target.parent_path());
    return true;
}

}  // namespace

bool write_whole_file(std::string const& path, std::span<std::byte const> bytes,
                      std::string& reason) {
    if (path.empty()) {
        reason = error_words(ENOENT);
        return false;
    }
    if (auto const held = held_descriptor(path); held >= 0) {
        return write_through(held, bytes, reason);
    }
    struct stat status {};
    auto const exists = ::stat(path.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) {
        reason = error_words(errno);
        return false;
    }
    if (exists && S_ISDIR(status.st_mode)) {
        reason = error_words(EISDIR);
        return false;
    }
    if (exists && !S_ISREG(status.st_mode)) {
        return write_in_place(path, bytes, reason);
    }
    int error_number = 0;
    auto open_file = false;
    auto const target = follow_links(path, error_number, open_file);
    if (!target) {
        reason = error_words(error_number);
        return false;
    }
    if (exists && open_file) {
        return write_in_place(path, bytes, reason);
    }
    // A file that may not be written is not replaced either.
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        reason = error_words(errno);
        return false;
    }
    return replace_whole(*target, exists ? &status : nullptr, bytes, reason);
}

std::string whole_file_target(std::string const& path) {
    int error_number = 0;
    auto open_file = false;
    auto const target = follow_links(path, error_number, open_file);
    return target ? target->string() : std::string();
}

int held_descriptor(std::string const& path) {
    int error_number = 0;
    auto open_file = false;
    auto const target = follow_links(path, error_number, open_file);
    if (!target || !open_file) {
        return -1;
    }
    std::error_code error;
    auto const folder = fs::canonical(target->parent_path(), error);
    if (error || !own_descriptor_folder(folder.string())) {
        return -1;
    }
    auto const fd = descriptor_number(target->filename().string());
    return fd >= 0 && ::fcntl(fd, F_GETFD) != -1 ? fd : -1;
}

}  // namespace runtime::io
