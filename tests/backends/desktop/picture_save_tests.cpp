// Saving the picture of the moment: the file's name by the local time, the
// pictures folder from the environment and user-dirs.dirs (outside input),
// and files created only where none is.

#include "picture_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "png_reader.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using runtime::desktop::picture_file_name;
using runtime::desktop::pictures_folder;
using runtime::desktop::save_picture;
using runtime::desktop::user_dirs_value;

// std::tm counts years from 1900 and months from 0, so April 2026 is stored as 126 and 3. The
// weekday, the day of the year and the daylight saving flag stay zero, so a name must not depend
// on them.
std::tm moment(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    return local;
}

// Number 1 adds nothing to the name, and a suffix appears from 2 on. Date and time fields are
// padded to two digits, so 9:05:03 becomes 090503, while the number is written without padding.
TEST(PictureSave, names_carry_the_local_time_and_a_number_from_the_second_on) {
    EXPECT_EQ(picture_file_name(moment(2026, 4, 7, 9, 5, 3), 1), "軌跡-20260407-090503.png");
    EXPECT_EQ(picture_file_name(moment(2026, 12, 31, 23, 59, 59), 2), "軌跡-20261231-235959-2.png");
    EXPECT_EQ(picture_file_name(moment(2027, 1, 1, 0, 0, 0), 13), "軌跡-20270101-000000-13.png");
}

TEST(PictureSave, user_dirs_lines_expand_only_home_at_the_start) {
    struct Case {
        char const* line;
        std::optional<std::string> value;
    };
    // A value is taken only when it is quoted and starts with a slash or with $HOME as a whole
    // word, which is why $HOMEX is refused. Backslash escapes are undone, so my\"quoted\\dir in
    // the file becomes my"quoted\dir. Any other dollar sign, a backtick or a bare quote inside the
    // value rejects the whole line instead of being kept as text, since nothing here runs as a
    // shell would.
    Case const cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"", "/home/sensei/Pictures"},
        {"  XDG_PICTURES_DIR = \"$HOME/画像\"  ", "/home/sensei/画像"},
        {"XDG_PICTURES_DIR=\"/srv/授業/pictures\"", "/srv/授業/pictures"},
        {"XDG_PICTURES_DIR=\"$HOME\"", "/home/sensei"},
        {"XDG_PICTURES_DIR=\"$HOME/my\\\"quoted\\\\dir\"", "/home/sensei/my\"quoted\\dir"},
        {"# XDG_PICTURES_DIR=\"$HOME/Pictures\"", std::nullopt},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Documents\"", std::nullopt},
        {"XDG_PICTURES_DIR=\"Pictures\"", std::nullopt},
        {"XDG_PICTURES_DIR=$HOME/Pictures", std::nullopt},
        {"XDG_PICTURES_DIR=\"$HOMEX/Pictures\"", std::nullopt},
        {"XDG_PICTURES_DIR=\"$HOME/$(rm -rf ~)\"", std::nullopt},
        {"XDG_PICTURES_DIR=\"/tmp/`id`\"", std::nullopt},
        {"XDG_PICTURES_DIR=\"/tmp/${USER}\"", std::nullopt},
        {"XDG_PICTURES_DIR=\"/tmp/a\"b\"", std::nullopt},
        {"XDG_PICTURES_DIR=\"", std::nullopt},
        {"XDG_PICTURES_DIRS=\"/tmp\"", std::nullopt},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(user_dirs_value(c.line, "/home/sensei"), c.value) << c.line;
    }
    // With an empty home the same line would otherwise turn into /Pictures at the root of the file
    // system.
    EXPECT_EQ(user_dirs_value("XDG_PICTURES_DIR=\"$HOME/Pictures\"", ""), std::nullopt)
        << "no home to expand";
}

TEST(PictureSave, the_folder_comes_from_the_variable_then_user_dirs_then_home) {
    test::TemporaryFolder folder;
    auto const home = folder.path().string();
    fs::create_directories(folder / ".config");
    fs::create_directories(folder / "config");
    // The two files name different folders, so each result below shows which file was read. Both
    // streams are temporaries that close at the end of their statement, so the text is on disk
    // before the first lookup.
    std::ofstream(folder / ".config" / "user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
           "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    std::ofstream(folder / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"/srv/pictures\"\n";
    struct Case {
        char const* name;
        std::map<std::string, std::string> variables;
        std::optional<std::string> folder;
    };
    // Each case drops or changes one source so that the next one has to answer. A relative
    // variable falls through to user-dirs.dirs just as a missing one does. The home in the case
    // without user-dirs.dirs does not exist, yet its Pictures path is still returned: finding the
    // folder's name does not check that the folder is there.
    Case const cases[] = {
        {"the variable", {{"HOME", home}, {"XDG_PICTURES_DIR", "/media/usb"}}, "/media/usb"},
        {"a relative variable is not used",
         {{"HOME", home}, {"XDG_PICTURES_DIR", "pictures"}},
         home + "/Bilder"},
        {"user-dirs.dirs in ~/.config", {{"HOME", home}}, home + "/Bilder"},
        {"user-dirs.dirs in XDG_CONFIG_HOME",
         {{"HOME", home}, {"XDG_CONFIG_HOME", home + "/config"}},
         "/srv/pictures"},
        {"no user-dirs.dirs", {{"HOME", home + "/nowhere"}}, home + "/nowhere/Pictures"},
        {"no home", {}, std::nullopt},
    };
    for (auto const& c : cases) {
        std::string reason;
        // The variables come from the case's own map through this function, so the environment of
        // the machine running the test cannot change the result.
        auto const found = pictures_folder(
            [&](char const* name) -> std::optional<std::string> {
                auto const value = c.variables.find(name);
                if (value == c.variables.end()) {
                    return std::nullopt;
                }
                return value->second;
            },
            reason);
        EXPECT_EQ(found, c.folder) << c.name;
        // A reason is given exactly when no folder is found; a successful lookup leaves the string
        // empty.
        EXPECT_EQ(reason.empty(), found.has_value()) << c.name;
    }
}

// The pixel list must hold width times height entries, here 3 x 2 = 6. The colour is the only
// difference between two such pictures, which lets a test tell which of them ended up in a file.
runtime::RgbFrame small_picture(std::uint32_t colour) {
    runtime::RgbFrame picture;
    picture.width = 3;
    picture.height = 2;
    picture.pixels = {0, colour, 0, colour, 0, 0xFFFFFF};
    return picture;
}

// The same moment is used for both saves, so only the number can keep the names apart. The first
// save takes the plain name; the second finds that name used, then finds number 2 used by the
// other file, and settles on 3.
TEST(PictureSave, a_second_save_in_the_same_second_gets_the_next_number) {
    test::TemporaryFolder folder;
    auto const when = moment(2026, 4, 7, 9, 5, 3);
    // Someone else's file of that name stays as it is.
    std::ofstream(folder / "軌跡-20260407-090503-2.png") << "not ours";
    auto const first = save_picture(small_picture(0xAA0000), folder.path().string(), when);
    auto const second = save_picture(small_picture(0x00AA00), folder.path().string(), when);
    ASSERT_TRUE(first.saved) << first.reason;
    ASSERT_TRUE(second.saved) << second.reason;
    EXPECT_EQ(fs::path(first.path).filename(), "軌跡-20260407-090503.png");
    EXPECT_EQ(fs::path(second.path).filename(), "軌跡-20260407-090503-3.png");
    EXPECT_EQ(test::read_file(folder / "軌跡-20260407-090503-2.png"), "not ours");
    // Reading the file back shows that the second name holds the second picture, with its pixels
    // unchanged by the trip through PNG.
    auto const read = test::read_png(second.path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pixels, small_picture(0x00AA00).pixels);
}

TEST(PictureSave, a_missing_or_unwritable_folder_is_reported_and_nothing_written) {
    test::TemporaryFolder folder;
    std::ofstream(folder / "a-file") << "x";
    auto const when = moment(2026, 4, 7, 9, 5, 3);
    struct Case {
        std::string folder;
        std::string reason;
    };
    // The reasons are compared word for word, so each kind of failure must keep its own text. A
    // path that goes through a regular file, as a-file/below does, counts as not a folder rather
    // than as missing.
    std::vector<Case> const cases = {
        {(folder / "missing").string(), "no such folder"},
        {(folder / "a-file").string(), "not a folder"},
        {(folder / "a-file" / "below").string(), "not a folder"},
        // Too long is not missing: a name longer than a folder may hold, and
        // a path longer than the system takes.
        {(folder / std::string(300, 'n')).string(), "File name too long"},
        {folder.path().string() + std::string(3000, '/') + std::string(2000, '.'),
         "File name too long"},
    };
    for (auto const& c : cases) {
        // The longest path here runs to over 5000 characters, so only its start goes into the
        // failure message.
        SCOPED_TRACE(c.folder.substr(0, 80));
        auto const saved = save_picture(small_picture(1), c.folder, when);
        EXPECT_FALSE(saved.saved);
        EXPECT_EQ(saved.reason, c.reason);
    }
    // On Linux /dev/full is a device and not a folder, so nothing can be created below it. Only
    // the refusal is checked, not its wording.
    auto const full = save_picture(small_picture(1), "/dev/full", when);
    EXPECT_FALSE(full.saved);
    // The earlier save into the missing folder must not have created it on the way.
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

}  // namespace

namespace {

// The caption changes for both outcomes, but the line is filled only for a failure. It carries its
// own newline, so whoever prints it adds none, and it names the folder from path together with the
// reason.
TEST(PictureSave, the_window_tells_a_save_in_its_caption_and_a_failure_in_one_line) {
    runtime::desktop::SavedPicture saved;
    saved.saved = true;
    saved.path = "/p/軌跡-20261222-130000.png";
    auto const told = runtime::desktop::save_notice("軌跡", saved);
    EXPECT_EQ(told.caption, "軌跡 ― 保存しました");
    EXPECT_EQ(told.line, "");

    runtime::desktop::SavedPicture failed;
    failed.path = "/no/such";
    failed.reason = "no such folder";
    auto const refused = runtime::desktop::save_notice("軌跡", failed);
    EXPECT_EQ(refused.caption, "軌跡 ― 保存できませんでした");
    EXPECT_EQ(refused.line, "locus: cannot save the picture in /no/such: no such folder\n");
}

}  // namespace
