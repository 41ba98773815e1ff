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
std::wstring full_path_of(std::string const& path) {
    auto const wide = to_wide(path);
    auto const length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length > 0) {
        std::wstring full(length, L'\0');
        auto const written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
        if (written > 0 && written < length) {
            full.resize(written);
            return full;
        }
    }
    return wide;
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
    return disk_file_identity(information.dwVolumeSerialNumber, information.nFileIndexHigh,
                              information.nFileIndexLow);
}

// What a name that is there stands for, a folder too; nothing when it cannot
// be opened or is no file on a disk.
std::optional<FileIdentity> existing_identity(std::wstring const& path) {
    auto* const file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    auto identity = handle_identity(file);
    CloseHandle(file);
    return identity;
}

// A file not there yet, by its folder and its name as Windows makes the full
// path; a "\\?\" name's folder is the same folder as without the prefix.
FileIdentity new_file_identity(std::string const& path) {
    auto const full = full_path_of(path);
    auto const separator = full.find_last_of(L"\\/");
    FileIdentity identity;
    if (separator != std::wstring::npos && separator + 1 < full.size()) {
        auto folder = full.substr(0, separator + 1);
        if (auto const found = existing_identity(folder); found && found->exists) {
            identity.device = found->device;
            identity.index = found->index;
            identity.in_folder = true;
            identity.normal_path = to_utf8(full.substr(separator + 1));
            return identity;
        }
    }
    identity.normal_path = to_utf8(full);
    return identity;
}

#else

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

// A file not there yet, by the folder and the name that the links at the
// end of its path lead to.
FileIdentity new_file_identity(std::string const& path) {
    auto target = whole_file_target(path);
    if (target.empty()) {
        target = path;
    }
    fs::path const target_path(target);
    auto const name = target_path.filename();
    auto const folder =
        target_path.parent_path().empty() ? fs::path(".") : target_path.parent_path();
    FileIdentity identity;
    struct stat status {};
    if (!name.empty() && name != "." && name != ".." && ::stat(folder.c_str(), &status) == 0 &&
        S_ISDIR(status.st_mode)) {
        identity.device = status.st_dev;
        identity.index = status.st_ino;
        identity.in_folder = true;
        identity.normal_path = name.string();
        return identity;
    }
    std::error_code error;
    auto normal = fs::weakly_canonical(fs::absolute(target_path, error), error);
    if (error) {
        normal = fs::absolute(target_path, error).lexically_normal();
    }
    identity.normal_path = normal.string();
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
    return new_file_identity(path);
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
    if (a.exists != b.exists || a.in_folder != b.in_folder) {
        return false;
    }
    if (a.exists) {
        return a.device == b.device && a.index == b.index;
    }
    return (!a.in_folder || (a.device == b.device && a.index == b.index)) &&
           same_name(a.normal_path, b.normal_path);
}

FileIdentity disk_file_identity(std::uint32_t volume_serial, std::uint32_t index_high,
                                std::uint32_t index_low) {
    FileIdentity identity;
    identity.exists = true;
    identity.device = volume_serial;
    identity.index = (std::uint64_t{index_high} << 32) | index_low;
    return identity;
}

}  // namespace runtime::io
