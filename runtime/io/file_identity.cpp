#include "file_identity.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

#include <filesystem>
#include <system_error>

#include "whole_file.h"
#include "wide_text.h"

namespace runtime::io {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32

// As Windows itself makes it: "." and ".." taken, "/" as "\\", the dots and
// spaces at the end of a name dropped.
std::string normal_path_of(std::string const& path) {
    auto const wide = to_wide(path);
    auto const length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length > 0) {
        std::wstring full(length, L'\0');
        auto const written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
        if (written > 0 && written < length) {
            full.resize(written);
            return to_utf8(full);
        }
    }
    return path;
}

// Letter case makes no difference, as the file system compares names
// (ordinally, ignoring case).
bool same_name(std::string const& a, std::string const& b) {
    auto const wide_a = to_wide(a);
    auto const wide_b = to_wide(b);
    return CompareStringOrdinal(wide_a.c_str(), static_cast<int>(wide_a.size()), wide_b.c_str(),
                                static_cast<int>(wide_b.size()), TRUE) == CSTR_EQUAL;
}

// Windows has no inode numbers in stat: the volume and the file index tell a
// file. Nothing for what is not on a disk.
std::optional<FileIdentity> handle_identity(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information)) {
        return std::nullopt;
    }
    FileIdentity identity;
    identity.exists = true;
    identity.device = information.dwVolumeSerialNumber;
    identity.index = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    return identity;
}

#else

std::string normal_path_of(std::string const& path) {
    auto target = whole_file_target(path);
    if (target.empty()) {
        target = path;
    }
    std::error_code error;
    auto normal = fs::weakly_canonical(fs::absolute(target, error), error);
    if (error) {
        normal = fs::absolute(target, error).lexically_normal();
    }
    return normal.string();
}

bool same_name(std::string const& a, std::string const& b) { return a == b; }

std::optional<FileIdentity> status_identity(struct stat const& status) {
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    FileIdentity identity;
    identity.exists = true;
    identity.device = status.st_dev;
    identity.index = status.st_ino;
    return identity;
}

#endif

}  // namespace

std::optional<FileIdentity> file_identity(std::string const& path, LastLink last_link) {
#ifdef _WIN32
    (void)last_link;
    auto* const file = CreateFileW(to_wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        auto identity = handle_identity(file);
        CloseHandle(file);
        return identity;
    }
#else
    struct stat status {};
    auto const found = last_link == LastLink::Followed ? ::stat(path.c_str(), &status)
                                                       : ::lstat(path.c_str(), &status);
    if (found == 0) {
        return status_identity(status);
    }
#endif
    FileIdentity identity;
    identity.normal_path = normal_path_of(path);
    return identity;
}

std::optional<FileIdentity> descriptor_identity(int fd) {
#ifdef _WIN32
    auto const handle = ::_get_osfhandle(fd);
    if (handle == -1) {
        return std::nullopt;
    }
    return handle_identity(reinterpret_cast<HANDLE>(handle));
#else
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return std::nullopt;
    }
    return status_identity(status);
#endif
}

bool same_file(FileIdentity const& a, FileIdentity const& b) {
    if (a.exists != b.exists) {
        return false;
    }
    return a.exists ? a.device == b.device && a.index == b.index
                    : same_name(a.normal_path, b.normal_path);
}

}  // namespace runtime::io
