// Which file a name stands for: names of one file are one however they get
// there (a hard link, a symbolic link, "." and ".."), even before the file
// is there; different files are not; a device or a FIFO is no file of its
// own; and an open descriptor is the file it was opened on.

#include "file_identity.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "test_files.h"

namespace {

namespace fs = std::filesystem;

using runtime::io::descriptor_identity;
using runtime::io::file_identity;
using runtime::io::LastLink;

// The folder every case looks at: two files, a hard and a symbolic link to
// the first, a link that leads to a file not there yet, a folder and a FIFO.
class FileIdentity : public testing::Test {
protected:
    FileIdentity() {
        std::ofstream(folder / "existing") << "x";
        std::ofstream(folder / "other") << "x";
        fs::create_hard_link(folder / "existing", folder / "hard");
        fs::create_symlink("existing", folder / "soft");
        fs::create_symlink("later", folder / "dangling");
        fs::create_directory(folder / "sub");
        fs::create_directory_symlink("sub", folder / "soft_sub");
        EXPECT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    }
    std::string at(std::string const& name) const { return (folder / name).string(); }

    test::TemporaryFolder const folder;
};

TEST_F(FileIdentity, names_of_one_file_are_one_and_names_of_two_are_two) {
    struct Case {
        char const* a;
        char const* b;
        bool same;
    };
    Case const cases[] = {
        {"existing", "existing", true},
        {"existing", "hard", true},
        {"existing", "soft", true},
        {"existing", "sub/../existing", true},
        {"sub", "sub/.", true},
        {"existing", "other", false},
        {"existing", "missing", false},
        {"existing", "sub", false},
        // Not there yet: by the path they would have.
        {"later", "later", true},
        {"later", "./later", true},
        {"later", "sub/../later", true},
        {"later", "dangling", true},
        {"later", "Later", false},
        {"later", "sub/later", false},
        {"later", "sub/../sub/../later", true},
        {"sub/later", "soft_sub/later", true},
        {"sub/later", "soft_sub/Later", false},
        {"missing/later", "missing/../later", false},
        {"missing/later", "./missing/later", true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " and " + c.b);
        auto const a = file_identity(at(c.a));
        auto const b = file_identity(at(c.b));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(runtime::io::same_file(*a, *b), c.same);
        EXPECT_EQ(runtime::io::same_file(*b, *a), c.same);
    }
    EXPECT_FALSE(fs::exists(folder / "later")) << "looking creates nothing";
}

// A folder mounted at a second place (a bind mount) is one folder: a new
// file's two names there are one file. In a mount namespace of its own, in a
// child process, where the system lets the test make one.
TEST_F(FileIdentity, a_new_file_in_a_folder_mounted_twice_is_one_file) {
    fs::create_directory(folder / "a");
    fs::create_directory(folder / "b");
    auto const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The namespace's mounts are made private, so that the bind mount
        // stays in it: all of them, or, where "/" is no mount point (a
        // chroot), the test's folder bound on itself.
        auto const own_folder = folder.path().string();
        auto const private_mounts = [&own_folder] {
            return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ||
                   (mount(own_folder.c_str(), own_folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                    mount(nullptr, own_folder.c_str(), nullptr, MS_PRIVATE, nullptr) == 0);
        };
        if (unshare(CLONE_NEWNS) != 0 || !private_mounts() ||
            mount(at("a").c_str(), at("b").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            _exit(77);
        }
        auto const a = file_identity(at("a/run.out"));
        auto const b = file_identity(at("b/run.out"));
        auto const other = file_identity(at("b/other.out"));
        _exit(a && b && other && runtime::io::same_file(*a, *b) &&
                      !runtime::io::same_file(*a, *other)
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "cannot make a mount namespace here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the two names of run.out are one file";
}

// Windows tells a file by its volume and a 64-bit index in two halves: files
// whose indexes differ in either half, or whose volumes differ, are two.
TEST(DiskFileIdentity, every_bit_of_the_index_and_the_volume_tells_files_apart) {
    using runtime::io::disk_file_identity;
    auto const file = disk_file_identity(7, 1, 5);
    struct Case {
        runtime::io::FileIdentity other;
        bool same;
    };
    Case const cases[] = {
        {disk_file_identity(7, 1, 5), true},
        {disk_file_identity(7, 0, 5), false},
        {disk_file_identity(7, 0x80000001, 5), false},
        {disk_file_identity(7, 1, 0x80000005), false},
        {disk_file_identity(8, 1, 5), false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.other.index);
        EXPECT_EQ(runtime::io::same_file(file, c.other), c.same);
    }
    EXPECT_EQ(file.index, (std::uint64_t{1} << 32) | 5);
}

// Identities as they are compared: a file that is there by its device and
// index; one not there yet by its folder's device and index and its name
// there, or by its full path where the folder is not there either; never a
// file that is there with one that is not, nor a name in a folder with a
// full path.
TEST(SameFile, compares_every_part_of_an_identity) {
    using runtime::io::FileIdentity;
    auto const existing = [](std::uint64_t device, std::uint64_t index) {
        FileIdentity identity;
        identity.exists = true;
        identity.device = device;
        identity.index = index;
        return identity;
    };
    auto const in_folder = [](std::uint64_t device, std::uint64_t index, std::string name) {
        FileIdentity identity;
        identity.device = device;
        identity.index = index;
        identity.in_folder = true;
        identity.normal_path = std::move(name);
        return identity;
    };
    auto const by_path = [](std::string path) {
        FileIdentity identity;
        identity.normal_path = std::move(path);
        return identity;
    };
    struct Case {
        char const* name;
        FileIdentity a;
        FileIdentity b;
        bool same;
    };
    Case const cases[] = {
        {"one file", existing(1, 5), existing(1, 5), true},
        {"another index", existing(1, 5), existing(1, 6), false},
        {"another device", existing(1, 5), existing(2, 5), false},
        {"one new name", in_folder(1, 5, "a"), in_folder(1, 5, "a"), true},
        {"another name", in_folder(1, 5, "a"), in_folder(1, 5, "b"), false},
        {"another folder", in_folder(1, 5, "a"), in_folder(1, 6, "a"), false},
        {"a folder on another device", in_folder(1, 5, "a"), in_folder(2, 5, "a"), false},
        {"one full path", by_path("/x/a"), by_path("/x/a"), true},
        {"a name and a path", in_folder(0, 0, "a"), by_path("a"), false},
        {"there and not", existing(1, 5), in_folder(1, 5, ""), false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runtime::io::same_file(c.a, c.b), c.same);
        EXPECT_EQ(runtime::io::same_file(c.b, c.a), c.same);
    }
}

TEST_F(FileIdentity, a_device_a_fifo_and_a_link_itself_are_no_file_of_their_own) {
    struct Case {
        std::string path;
        LastLink last_link;
        bool file;
    };
    Case const cases[] = {
        {"/dev/null", LastLink::Followed, false}, {at("fifo"), LastLink::Followed, false},
        {at("soft"), LastLink::Itself, false},    {at("soft"), LastLink::Followed, true},
        {at("existing"), LastLink::Itself, true}, {at("sub"), LastLink::Followed, true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(file_identity(c.path, c.last_link).has_value(), c.file);
    }
}

TEST_F(FileIdentity, an_open_descriptor_is_the_file_it_was_opened_on) {
    auto const fd = open(at("existing").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    auto const open_file = descriptor_identity(fd);
    auto const named = file_identity(at("hard"));
    auto const other = file_identity(at("other"));
    ASSERT_TRUE(open_file && named && other);
    EXPECT_TRUE(runtime::io::same_file(*open_file, *named));
    EXPECT_FALSE(runtime::io::same_file(*open_file, *other));
    // Once the name is taken by another file, it no longer names this one.
    fs::rename(folder / "other", folder / "existing");
    auto const renamed = file_identity(at("existing"), LastLink::Itself);
    ASSERT_TRUE(renamed);
    EXPECT_FALSE(runtime::io::same_file(*open_file, *renamed));
    close(fd);

    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_FALSE(descriptor_identity(ends[1])) << "a pipe is a stream";
    close(ends[0]);
    close(ends[1]);
    EXPECT_FALSE(descriptor_identity(ends[1])) << "a closed descriptor is nothing";
}

}  // namespace
