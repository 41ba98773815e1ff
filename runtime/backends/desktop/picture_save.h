#pragma once

// Saving the picture of the moment as a PNG in the user's pictures folder,
// for Print Screen and F12 in the window, on every desktop backend.
//
// The folder, on Linux and the other free desktops, is the XDG pictures
// directory: $XDG_PICTURES_DIR when it is set to an absolute path, else the
// XDG_PICTURES_DIR line of user-dirs.dirs in $XDG_CONFIG_HOME (or
// ~/.config), else ~/Pictures. On Windows it is the user's Pictures folder.
// The folder is never created: a missing one is reported.
//
// A picture is named 軌跡-YYYYMMDD-HHMMSS.png by the local time; a second
// one in the same second gets -2, a third -3, and so on. A file is created
// only where none is (never over another), written whole, and removed again
// when it cannot be written whole.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/rgb_frame.h"

namespace runtime::desktop {

// The file name of the `number`-th picture saved in the second `local`
// (number 1 has no suffix).
std::string picture_file_name(std::tm const& local, int number);

// The value of an XDG_PICTURES_DIR line of user-dirs.dirs, "$HOME/..." or an
// absolute path in double quotes, with $HOME at its start the only thing
// expanded and a backslash taking the next character as it is. Nothing for a
// line that is not such an assignment, for a relative path or for one with
// any other $ in it.
std::optional<std::string> user_dirs_value(std::string_view line, std::string const& home);

// Reads an environment variable; nothing when it is not set.
using Environment = std::function<std::optional<std::string>(char const* name)>;
std::optional<std::string> process_environment(char const* name);

// Where the pictures go, or nothing (with the reason) when there is no home
// folder to find it from.
std::optional<std::string> pictures_folder(Environment const& environment, std::string& reason);

struct SavedPicture {
    bool saved = false;
    std::string path;    // the file written, when saved
    std::string reason;  // why not, in words, when not saved
};

// Saves the picture in the folder under the first free name for `local`.
SavedPicture save_picture(RgbFrame const& picture, std::string const& folder, std::tm const& local);

// The whole key: the folder from the environment, the local time now.
SavedPicture save_picture_now(RgbFrame const& picture);

// How long the window's caption tells of a save.
inline constexpr std::int64_t SaveNoticeUs = 2'000'000;

// What the window says of a save: its caption for the next SaveNoticeUs
// ("CAPTION ― 保存しました", or 保存できませんでした), and, when the picture
// could not be saved, one line for the notices stream (empty otherwise);
// words is the notice alone, which a full-screen window shows in its margin.
struct SaveNotice {
    std::string caption;
    std::string line;
    std::string words;
};
SaveNotice save_notice(std::string const& caption, SavedPicture const& saved);

}  // namespace runtime::desktop
