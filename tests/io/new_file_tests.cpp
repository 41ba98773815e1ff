// The new-file writer: a file is made only where nothing is (a link, even
// one that leads nowhere, counts as something), what is there is left as it
// is, and a file that cannot be made or written whole is not left behind.

#include "new_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "child_run.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

using runtime::io::NewFile;
using test::names_in;
using test::read_file;

std::span<std::byte const> bytes_of(std::string const& text) {
    return std::as_bytes(std::span<char const>(text.data(), text.size()));
}

TEST(NewFile, a_file_is_made_only_where_nothing_is) {
    test::TemporaryFolder const folder;
    std::ofstream(folder / "kept") << "not ours";
    fs::create_symlink("kept", folder / "link");
    fs::create_symlink("nowhere", folder / "dangling");
    fs::create_directory(folder / "sub");
    struct Case {
        char const* name;
        NewFile result;
        char const* content;  // what the file at the name holds afterwards, if one is there
    };
    Case const cases[] = {
        {"new.png", NewFile::Written, "picture"},
        {"kept", NewFile::Taken, "not ours"},
        {"link", NewFile::Taken, "not ours"},
        {"dangling", NewFile::Taken, ""},
        {"sub", NewFile::Taken, ""},
    };
    auto const mask = umask(022);
    umask(mask);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_EQ(
            runtime::io::write_new_file((folder / c.name).string(), bytes_of("picture"), reason),
            c.result);
        EXPECT_EQ(reason, "");
        auto const path = folder / c.name;
        EXPECT_EQ(fs::is_regular_file(path) ? read_file(path) : std::string(), c.content);
    }
    EXPECT_FALSE(fs::exists(folder / "nowhere")) << "a link is not written through";
    struct stat status {};
    ASSERT_EQ(stat((folder / "new.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << "the permissions of any new file";
}

TEST(NewFile, a_file_that_cannot_be_made_says_why_and_leaves_nothing) {
    test::TemporaryFolder const folder;
    std::ofstream(folder / "a-file") << "x";
    struct Case {
        fs::path path;
        char const* reason;
    };
    Case const cases[] = {
        {folder / "missing" / "new.png", "No such file or directory"},
        {folder / "a-file" / "new.png", "Not a directory"},
        {folder / std::string(300, 'n'), "File name too long"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path.string().substr(0, 80));
        std::string reason;
        EXPECT_EQ(runtime::io::write_new_file(c.path.string(), bytes_of("picture"), reason),
                  NewFile::Failed);
        EXPECT_EQ(reason, c.reason);
    }
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"a-file"});
}

// A disk that fills part way (the file size limit stands in for it, in a
// process of its own): the part that was written is removed again.
TEST(NewFile, a_disk_that_fills_part_way_leaves_no_file) {
    test::TemporaryFolder const folder;
    auto const path = folder / "new.png";
    EXPECT_TRUE(test::passes_with_file_size_limit(1000, [&] {
        std::string reason;
        auto const written =
            runtime::io::write_new_file(path.string(), bytes_of(std::string(4000, 'n')), reason);
        return written == NewFile::Failed && reason == "File too large";
    })) << "the write failed as too large";
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{});
}

}  // namespace
