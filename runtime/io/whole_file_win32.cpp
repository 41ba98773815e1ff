// Files whole or absent on Windows: the new content goes to a file of its
// own in the same folder, is flushed to the disk and moved over the path
// (MoveFileExW, which replaces the old file in one step). A path that names
// a device (NUL, CON) is written in place; a folder is refused. Reasons are
// given in the words of the C library where it has them, as on Linux, and in
// the system's own words otherwise.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "system_error_text.h"
#include "whole_file.h"
#include "wide_text.h"

namespace runtime::io {

namespace {

std::string reason_of(DWORD code) {
    int error_number = 0;
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: error_number = ENOENT; break;
    // A name with a character Windows takes in no file name (x<y.png).
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME: return "Invalid file name on Windows";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: error_number = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: error_number = ENOSPC; break;
    default: break;
    }
    if (error_number != 0) {
        return std::strerror(error_number);
    }
    return system_error_text(code);
}

class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle() { close(); }
    Handle(Handle const&) = delete;
    Handle& operator=(Handle const&) = delete;
    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle) {
        close();
        m_handle = handle;
    }
    bool close() {
        auto const closed = !valid() || CloseHandle(m_handle) != 0;
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};

bool write_all(HANDLE file, std::span<std::byte const> bytes, DWORD& error) {
    while (!bytes.empty()) {
        auto const chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) {
            error = GetLastError();
            return false;
        }
        bytes = bytes.subspan(written);
    }
    return true;
}

// Names of the new files are kept well under the 255 characters a name may
// have.
constexpr std::size_t MaxNameKeptInTemporary = 100;

// The new file's name beside `target`, as on Linux: ".NAME.PID-NUMBER.tmp",
// with only the start of a long name, never cut inside a character.
std::wstring temporary_beside(std::wstring const& target, std::uint64_t number) {
    auto separator = target.find_last_of(L"\\/");
    if (separator == std::wstring::npos && target.size() >= 2 && target[1] == L':') {
        separator = 1;  // "C:name", in the drive's current folder
    }
    auto const folder =
        separator == std::wstring::npos ? std::wstring() : target.substr(0, separator + 1);
    auto name = separator == std::wstring::npos ? target : target.substr(separator + 1);
    if (name.size() > MaxNameKeptInTemporary) {
        auto kept = MaxNameKeptInTemporary;
        if (name[kept] >= 0xDC00 && name[kept] <= 0xDFFF) {
            --kept;
        }
        name.resize(kept);
    }
    return folder + L"." + name + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(number) + L".tmp";
}

bool replace_whole(std::wstring const& target, std::span<std::byte const> bytes,
                   std::string& reason) {
    static std::uint64_t counter = 0;
    std::wstring temporary;
    Handle file(INVALID_HANDLE_VALUE);
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        temporary = temporary_beside(target, ++counter);
        file.reset(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid() && GetLastError() != ERROR_FILE_EXISTS) {
            reason = reason_of(GetLastError());
            return false;
        }
    }
    if (!file.valid()) {
        reason = reason_of(ERROR_FILE_EXISTS);
        return false;
    }
    DWORD error = 0;
    auto written = write_all(file.get(), bytes, error);
    if (written && !FlushFileBuffers(file.get())) {
        written = false;
        error = GetLastError();
    }
    if (!file.close() && written) {
        written = false;
        error = GetLastError();
    }
    if (written && !MoveFileExW(temporary.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        written = false;
        error = GetLastError();
    }
    if (!written) {
        DeleteFileW(temporary.c_str());
        reason = reason_of(error);
    }
    return written;
}

}  // namespace

bool write_whole_file(std::string const& path, std::span<std::byte const> bytes,
                      std::string& reason) {
    if (path.empty()) {
        reason = std::strerror(ENOENT);
        return false;
    }
    auto const wide = to_wide(path);
    auto const attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = std::strerror(EISDIR);
        return false;
    }
    // A device cannot be replaced; it takes the bytes as they come.
    {
        Handle existing(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
        if (existing.valid() && GetFileType(existing.get()) != FILE_TYPE_DISK) {
            DWORD error = 0;
            if (!write_all(existing.get(), bytes, error)) {
                reason = reason_of(error);
                return false;
            }
            return true;
        }
        if (!existing.valid() && attributes != INVALID_FILE_ATTRIBUTES) {
            // There, but not to be written (read-only, or open elsewhere).
            reason = reason_of(GetLastError());
            return false;
        }
    }
    return replace_whole(wide, bytes, reason);
}

std::string whole_file_target(std::string const& path) { return path; }

int held_descriptor(std::string const&) { return -1; }

}  // namespace runtime::io
