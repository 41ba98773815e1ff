/*
 * Saves a picture as a new PNG file in the user's pictures folder and words the notice about it.
 * save_picture_now gets the folder from pictures_folder and passes it with the local time to
 * save_picture, which encodes the picture, checks the folder and tries numbered names until one is
 * free. A failure travels as a reason text in SavedPicture, and save_notice turns the outcome into
 * a caption, short words and, on failure, a line of text. Windows is asked for the folder
 * directly; elsewhere it comes from environment variables and the user-dirs.dirs file.
 */
#include "picture_save.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#endif

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "new_file.h"
#include "picture_files.h"
#include "runtime/local_time.h"
#include "runtime/one_line.h"
#include "wide_text.h"

namespace runtime::desktop {
namespace {

// More pictures than this in one second is not a person pressing a key.
constexpr int MaxNumberInSecond = 999;

#ifndef _WIN32
// Windows takes its folder from the system, not from paths to check.
bool is_absolute(std::string const& path) { return !path.empty() && path.front() == '/'; }
#endif

std::string trimmed(std::string_view text) {
    auto const first = text.find_first_not_of(" \t\r\n");
    // A blank text has no first character to keep, and substr at npos would throw.
    if (first == std::string_view::npos) {
        return {};
    }
    auto const last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

#ifdef _WIN32

// 0 for a folder, ENOTDIR for something else, or why it cannot be looked at;
// a path past what Windows takes without the \\?\ prefix is too long.
int folder_error(std::string const& path) {
    auto const wide = io::to_wide(path);
    // MAX_PATH counts the terminating null, so a path of exactly that length is already too long.
    if (wide.size() >= MAX_PATH) {
        return ENAMETOOLONG;
    }
    struct _stat64 status {};
    if (_wstat64(wide.c_str(), &status) != 0) {
        return errno;
    }
    return (status.st_mode & _S_IFDIR) != 0 ? 0 : ENOTDIR;
}

#else

// 0 for a folder, ENOTDIR for something else, or why it cannot be looked at.
int folder_error(std::string const& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return errno;
    }
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

#endif

}  // namespace

// std::tm counts years from 1900 and months from 0, hence the additions. Number 1 adds no suffix;
// with number 2 a name ending in -090702.png ends in -090702-2.png instead.
std::string picture_file_name(std::tm const& local, int number) {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    auto name = std::string("軌跡-") + text.data();
    if (number > 1) {
        name += "-" + std::to_string(number);
    }
    return name + ".png";
}

// Reads one line of user-dirs.dirs without running a shell. With home /home/u, the line
// XDG_PICTURES_DIR="$HOME/Pics" gives /home/u/Pics. Other keys, unquoted values and paths that
// start with neither a slash nor $HOME give nothing.
std::optional<std::string> user_dirs_value(std::string_view line, std::string const& home) {
    auto const text = trimmed(line);
    constexpr std::string_view Key = "XDG_PICTURES_DIR";
    if (!std::string_view(text).starts_with(Key)) {
        return std::nullopt;
    }
    auto const rest = trimmed(std::string_view(text).substr(Key.size()));
    if (rest.size() < 3 || rest.front() != '=') {
        return std::nullopt;
    }
    auto const quoted = trimmed(std::string_view(rest).substr(1));
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') {
        return std::nullopt;
    }
    std::string_view body(quoted.data() + 1, quoted.size() - 2);
    std::string value;
    constexpr std::string_view Home = "$HOME";
    // $HOME must be the whole value or be followed by a slash, so $HOMEWORK is not mistaken for
    // it.
    if (body.starts_with(Home) && (body.size() == Home.size() || body[Home.size()] == '/')) {
        if (home.empty()) {
            return std::nullopt;
        }
        value = home;
        body.remove_prefix(Home.size());
    } else if (!body.starts_with("/")) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < body.size(); ++i) {
        auto c = body[i];
        // A backslash makes the next character literal, so \$ gives a plain dollar sign, and one
        // at the very end refuses the line. An unescaped $, backtick or quote would need a shell
        // to interpret it, so it refuses the line too.
        if (c == '\\') {
            if (i + 1 == body.size()) {
                return std::nullopt;
            }
            c = body[++i];
        } else if (c == '$' || c == '`' || c == '"') {
            return std::nullopt;
        }
        if (c == '\0') {
            return std::nullopt;
        }
        value += c;
    }
    return value;
}

// An unset variable gives nothing, while one that is set but empty gives an empty string.
std::optional<std::string> process_environment(char const* name) {
#ifdef _WIN32
    auto const* value = _wgetenv(io::to_wide(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return io::to_utf8(value);
#else
    auto const* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
#endif
}

// Outside Windows the first source that yields a path wins: an absolute XDG_PICTURES_DIR, then
// user-dirs.dirs, then Pictures under HOME. The path is not checked for existence here;
// save_picture does that. reason is written only when no folder is returned.
std::optional<std::string> pictures_folder(Environment const& environment, std::string& reason) {
#ifdef _WIN32
    (void)environment;
    PWSTR path = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &path) == S_OK && path != nullptr) {
        auto folder = io::to_utf8(path);
        CoTaskMemFree(path);
        return folder;
    }
    // The buffer is the caller's to free even when the call fails, and CoTaskMemFree accepts null.
    CoTaskMemFree(path);
    reason = "no Pictures folder";
    return std::nullopt;
#else
    if (auto const set = environment("XDG_PICTURES_DIR"); set && is_absolute(*set)) {
        return *set;
    }
    auto const home = environment("HOME").value_or("");
    auto config = environment("XDG_CONFIG_HOME").value_or("");
    // A relative XDG_CONFIG_HOME is treated like an unset one. With HOME empty as well, config
    // stays empty and the file is not looked for.
    if (!is_absolute(config)) {
        config = home.empty() ? "" : home + "/.config";
    }
    if (!config.empty()) {
        std::ifstream dirs(config + "/user-dirs.dirs");
        std::optional<std::string> found;
        for (std::string line; std::getline(dirs, line);) {
            // The last assignment counts, as it would in the shell.
            if (auto value = user_dirs_value(line, home)) {
                found = std::move(value);
            }
        }
        if (found) {
            return found;
        }
    }
    if (!is_absolute(home)) {
        reason = "HOME is not set";
        return std::nullopt;
    }
    return home + "/Pictures";
#endif
}

SavedPicture save_picture(RgbFrame const& picture, std::string const& folder,
                          std::tm const& local) {
    SavedPicture result;
    std::vector<std::byte> png;
    if (!io::encode_png_picture(picture, png)) {
        result.reason = "PNG encoding failed";
        return result;
    }
    // A folder that is missing is told so; one that cannot be looked at for
    // another reason (a path too long, no permission) by that reason.
    if (auto const error = folder_error(folder); error != 0) {
        result.reason = error == ENOENT    ? "no such folder"
                        : error == ENOTDIR ? "not a folder"
                                           : std::strerror(error);
        return result;
    }
    auto const separator = folder.ends_with('/') ? "" : "/";
    for (int number = 1; number <= MaxNumberInSecond; ++number) {
        auto const path = folder + separator + picture_file_name(local, number);
        auto const written = io::write_new_file(path, png, result.reason);
        // Only a taken name moves on to the next number, so a second save within the same second
        // gets the suffix -2. Success or another failure ends the search at once.
        if (written == io::NewFile::Taken) {
            continue;
        }
        result.saved = written == io::NewFile::Written;
        if (result.saved) {
            result.path = path;
        }
        return result;
    }
    result.reason = "too many pictures in one second";
    return result;
}

SavedPicture save_picture_now(RgbFrame const& picture) {
    std::string reason;
    auto const folder = pictures_folder(process_environment, reason);
    if (!folder) {
        return {false, {}, reason};
    }
    auto result = save_picture(picture, *folder, local_time(std::time(nullptr)));
    // On failure path names the folder instead of a file, because save_notice puts it in its line.
    if (!result.saved) {
        result.path = *folder;
    }
    return result;
}

// line stays empty after a successful save, and CaptionNotice::begin relies on that to print
// failures only.
SaveNotice save_notice(std::string const& caption, SavedPicture const& saved) {
    SaveNotice notice;
    notice.words = saved.saved ? "保存しました" : "保存できませんでした";
    notice.caption = caption + " ― " + notice.words;
    if (!saved.saved) {
        notice.line = "locus: cannot save the picture in " + runtime::one_line(saved.path) + ": " +
                      saved.reason + "\n";
    }
    return notice;
}

}  // namespace runtime::desktop
