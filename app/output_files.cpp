#include "app/output_files.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <variant>

#include "whole_file.h"
#include "wide_text.h"

namespace app {
namespace {

namespace fs = std::filesystem;

struct Identity {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string normal_path;  // for a file that does not exist yet
};

// The full path of a file that does not exist yet, in the form that two
// names of one file share.
std::string normal_path_of(std::string const& path) {
#ifdef _WIN32
    // As Windows itself makes it: "." and ".." taken, "/" as "\\", the
    // dots and spaces at the end of a name dropped.
    auto const wide = runtime::io::to_wide(path);
    auto const length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length > 0) {
        std::wstring full(length, L'\0');
        auto const written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
        if (written > 0 && written < length) {
            full.resize(written);
            return runtime::io::to_utf8(full);
        }
    }
    return path;
#else
    auto target = runtime::io::whole_file_target(path);
    if (target.empty()) {
        target = path;
    }
    std::error_code error;
    auto normal = fs::weakly_canonical(fs::absolute(target, error), error);
    if (error) {
        normal = fs::absolute(target, error).lexically_normal();
    }
    return normal.string();
#endif
}

// Whether two full paths name one file: on Windows letter case makes no
// difference, as the file system compares names (ordinally, ignoring case).
bool same_name(std::string const& a, std::string const& b) {
#ifdef _WIN32
    auto const wide_a = runtime::io::to_wide(a);
    auto const wide_b = runtime::io::to_wide(b);
    return CompareStringOrdinal(wide_a.c_str(), static_cast<int>(wide_a.size()), wide_b.c_str(),
                                static_cast<int>(wide_b.size()), TRUE) == CSTR_EQUAL;
#else
    return a == b;
#endif
}

bool same_file(Identity const& a, Identity const& b) {
    if (a.exists != b.exists) {
        return false;
    }
    return a.exists ? a.device == b.device && a.inode == b.inode
                    : same_name(a.normal_path, b.normal_path);
}

// Nothing when the path names a stream (a device, a pipe, a socket), which
// takes what each output writes as it comes.
std::optional<Identity> identity_of(std::string const& path) {
    Identity identity;
#ifdef _WIN32
    // Windows has no inode numbers in stat: the volume and the file index
    // tell a file.
    auto* const file = CreateFileW(runtime::io::to_wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information{};
        auto const on_disk =
            GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information);
        CloseHandle(file);
        if (!on_disk) {
            return std::nullopt;
        }
        identity.exists = true;
        identity.device = information.dwVolumeSerialNumber;
        identity.inode =
            (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
        return identity;
    }
#else
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
            return std::nullopt;
        }
        identity.exists = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        return identity;
    }
#endif
    identity.normal_path = normal_path_of(path);
    return identity;
}

}  // namespace

std::vector<OutputFile> output_files(Options const& options,
                                     runtime::headless::KeyScript const& script) {
    std::vector<OutputFile> outputs;
    if (!options.trace_path.empty()) {
        outputs.push_back({"--trace " + options.trace_path, options.trace_path, false});
    }
    if (!options.shot_path.empty()) {
        outputs.push_back({"--shot " + options.shot_path, options.shot_path, false});
    }
    if (!options.text_path.empty()) {
        outputs.push_back({"--text " + options.text_path, options.text_path, false});
    }
    if (!options.record_path.empty()) {
        outputs.push_back({"--record " + options.record_path, options.record_path, false});
    }
    for (auto const& item : script.items) {
        if (auto const* shot = std::get_if<runtime::headless::ScriptShot>(&item)) {
            outputs.push_back({"{shot " + shot->path + "}", shot->path, true});
        } else if (auto const* text = std::get_if<runtime::headless::ScriptText>(&item)) {
            outputs.push_back({"{text " + text->path + "}", text->path, true});
        }
    }
    return outputs;
}

std::string outputs_sharing_a_file(std::vector<OutputFile> const& outputs) {
    std::vector<std::optional<Identity>> identities;
    identities.reserve(outputs.size());
    for (auto const& output : outputs) {
        identities.push_back(identity_of(output.path));
    }
    // Each pair once, with one of them from the options (a script may hold
    // thousands of shots).
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].from_script) {
            continue;
        }
        for (std::size_t j = 0; j < outputs.size(); ++j) {
            if (j == i || (j < i && !outputs[j].from_script)) {
                continue;
            }
            if (identities[i] && identities[j] && same_file(*identities[i], *identities[j])) {
                auto const first = std::min(i, j);
                auto const second = std::max(i, j);
                return outputs[first].name + " and " + outputs[second].name + " are the same file";
            }
        }
    }
    return {};
}

}  // namespace app
