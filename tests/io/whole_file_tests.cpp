// The whole-file writer: a file at the path is the old one or the new one,
// never a mix, an empty or a half file; links are written through, devices
// in place, and a failure leaves no new file behind.

#include "whole_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "child_run.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// The error number that fsync fails with while a FailingFsync is alive; 0
// lets it flush.
int fsync_error = 0;

class FailingFsync {
public:
    explicit FailingFsync(int error_number) { fsync_error = error_number; }
    ~FailingFsync() { fsync_error = 0; }
    FailingFsync(FailingFsync const&) = delete;
    FailingFsync& operator=(FailingFsync const&) = delete;
};

// The error number that the next close fails with (after closing, as a
// deferred write error does), and how many writes an interruption by a
// signal ends first; 0 for none.
int close_error = 0;
int write_interruptions = 0;
// How many writes take nothing and say so (0), as a broken device may.
int writes_of_nothing = 0;

// While set, each flush of a folder records what the file at this path holds
// at that moment.
fs::path const* flushed_folder_watch = nullptr;
std::vector<std::string> content_at_folder_flush;

}  // namespace

// A close that fails as told, after closing as the system's own does.
extern "C" int close(int fd) {
    auto const result = static_cast<int>(::syscall(SYS_close, fd));
    if (close_error != 0 && result == 0) {
        errno = std::exchange(close_error, 0);
        return -1;
    }
    return result;
}

// A write that a signal interrupts as told before it writes anything.
extern "C" ssize_t write(int fd, void const* data, size_t size) {
    if (write_interruptions > 0) {
        --write_interruptions;
        errno = EINTR;
        return -1;
    }
    if (writes_of_nothing > 0) {
        --writes_of_nothing;
        return 0;
    }
    return ::syscall(SYS_write, fd, data, size);
}

// No disk at hand fails a flush on demand, so this test program has an fsync
// of its own: the linker binds the writer's calls to it rather than to the C
// library's. It fails as told, and otherwise makes the system call.
extern "C" int fsync(int fd) {
    if (fsync_error != 0) {
        errno = fsync_error;
        return -1;
    }
    struct stat status {};
    if (flushed_folder_watch != nullptr && ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        std::ifstream file(*flushed_folder_watch, std::ios::binary);
        content_at_folder_flush.emplace_back(std::istreambuf_iterator<char>(file),
                                             std::istreambuf_iterator<char>{});
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

using runtime::io::write_whole_file;
using test::names_in;
using test::read_file;

void put(fs::path const& path, std::string const& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

mode_t mode_of(fs::path const& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status.st_mode & 0777;
}

TEST(WholeFile, a_new_file_gets_the_bytes_and_the_permissions_of_any_new_file) {
    test::TemporaryFolder const folder;
    auto const old_mask = umask(022);
    std::string reason;
    auto const written = write_whole_file((folder / "new.txt").string(), "one\ntwo\n", reason);
    umask(old_mask);
    ASSERT_TRUE(written) << reason;
    EXPECT_EQ(read_file(folder / "new.txt"), "one\ntwo\n");
    EXPECT_EQ(mode_of(folder / "new.txt"), 0644u);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"new.txt"});
}

TEST(WholeFile, a_file_is_replaced_whole_and_keeps_its_permissions) {
    test::TemporaryFolder const folder;
    auto const path = folder / "old.txt";
    put(path, std::string(5000, 'x'));
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string reason;
    ASSERT_TRUE(write_whole_file(path.string(), "short", reason)) << reason;
    EXPECT_EQ(read_file(path), "short") << "nothing of the longer old file is left";
    EXPECT_EQ(mode_of(path), 0640u);
    ASSERT_TRUE(write_whole_file(path.string(), std::string_view{}, reason)) << reason;
    EXPECT_EQ(read_file(path), "") << "empty content is content too";
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"old.txt"});
}

// Links relative to their own folder, a chain of them, and one that leads
// nowhere yet: each time the file at the end is written and every link stays.
TEST(WholeFile, symbolic_links_are_written_through_and_stay) {
    test::TemporaryFolder const folder;
    fs::create_directory(folder / "real");
    fs::create_directory(folder / "links");
    put(folder / "real" / "target.png", "old");
    fs::create_symlink("../real/target.png", folder / "links" / "first");
    fs::create_symlink("first", folder / "links" / "second");
    fs::create_symlink("../real/later.png", folder / "links" / "dangling");
    struct Case {
        char const* link;
        char const* target;
    };
    for (auto const& c : {Case{"first", "target.png"}, Case{"second", "target.png"},
                          Case{"dangling", "later.png"}}) {
        SCOPED_TRACE(c.link);
        auto const link = folder / "links" / c.link;
        std::string reason;
        ASSERT_TRUE(write_whole_file(link.string(), std::string("new by ") + c.link, reason))
            << reason;
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(read_file(folder / "real" / c.target), std::string("new by ") + c.link);
    }
    EXPECT_EQ(names_in(folder / "real"), (std::vector<std::string>{"later.png", "target.png"}));
    EXPECT_EQ(names_in(folder / "links"),
              (std::vector<std::string>{"dangling", "first", "second"}));
}

TEST(WholeFile, what_cannot_be_written_fails_with_its_reason_and_leaves_nothing) {
    test::TemporaryFolder const folder;
    put(folder / "file", "kept");
    fs::create_symlink("loop", folder / "loop");
    struct Case {
        fs::path path;
        std::string reason;
    };
    std::vector<Case> const cases = {
        {folder.path(), "Is a directory"},
        {folder / "missing" / "x.png", "No such file or directory"},
        {folder / "file" / "x.png", "Not a directory"},
        {folder / "loop", "Too many levels of symbolic links"},
        {"", "No such file or directory"},
        {"/dev/full", "No space left on device"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        std::string reason;
        EXPECT_FALSE(write_whole_file(c.path.string(), "bytes", reason));
        EXPECT_EQ(reason, c.reason);
    }
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"file", "loop"}));
    EXPECT_EQ(read_file(folder / "file"), "kept");
    EXPECT_TRUE(fs::is_character_file("/dev/full")) << "a device is written to, never replaced";
}

// The new content reaches the disk before its name does: a flush that fails
// leaves the old file and says why. A file system that cannot flush at all
// (EINVAL) or is read-only to flushes (EROFS) takes the file as it is.
TEST(WholeFile, a_flush_to_the_disk_that_fails_keeps_the_old_file_and_says_why) {
    struct Case {
        int error_number;
        bool written;
        std::string reason;
    };
    Case const cases[] = {
        {EIO, false, "Input/output error"},
        {ENOSPC, false, "No space left on device"},
        {EINVAL, true, ""},
        {EROFS, true, ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.error_number);
        test::TemporaryFolder const folder;
        auto const path = folder / "picture.png";
        put(path, "the old picture");
        std::string reason;
        bool written = false;
        {
            FailingFsync const failing(c.error_number);
            written = write_whole_file(path.string(), "the new picture", reason);
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(read_file(path), c.written ? "the new picture" : "the old picture");
        EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"picture.png"});
    }
}

// A device is written where it is. A file behind a descriptor that the
// process holds (a shell's `>out.txt 2>&1` behind /dev/stdout) is written
// through that descriptor: at its offset, or at the end for one opened to
// append, after what is there, and never truncated; the file keeps its inode,
// so whoever else writes to it still does. One open for reading only is not
// written at all.
TEST(WholeFile, a_device_and_a_held_descriptor_are_written_in_place) {
    std::string reason;
    EXPECT_TRUE(write_whole_file("/dev/null", "bytes", reason)) << reason;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    test::TemporaryFolder const folder;
    auto const path = folder / "out.txt";
    struct Case {
        int flags;
        char const* name;  // with N for the descriptor's number
        bool written;
        std::string reason;
        std::string after;  // the file's content after the write, then "end"
        int number = -1;    // the descriptor's number, where it is chosen
    };
    std::vector<Case> const cases = {
        // At the offset 5, over "old " and with what lies beyond kept.
        {O_WRONLY, "/dev/fd/N", true, "", "head:new:endtent"},
        {O_WRONLY | O_APPEND, "/proc/self/fd/N", true, "", "head:old contentnew:end"},
        {O_RDWR, "/proc/thread-self/fd/N", true, "", "head:new:endtent"},
        {O_RDONLY, "/dev/fd/N", false, "Bad file descriptor", "head:old contentend"},
        // Numbers with every digit, the 9 too.
        {O_WRONLY, "/dev/fd/N", true, "", "head:new:endtent", 9},
        {O_WRONLY, "/dev/fd/N", true, "", "head:new:endtent", 19},
        {O_WRONLY | O_APPEND, "/proc/self/fd/N", true, "", "head:old contentnew:end", 90},
    };
    for (auto const& c : cases) {
        put(path, "head:old content");
        auto fd = open(path.c_str(), c.flags);
        ASSERT_GE(fd, 0);
        if (c.number >= 0) {
            ASSERT_EQ(fcntl(c.number, F_GETFD), -1) << c.number << " is free";
            ASSERT_EQ(dup2(fd, c.number), c.number);
            close(fd);
            fd = c.number;
        }
        if ((c.flags & O_APPEND) == 0) {
            ASSERT_EQ(lseek(fd, 5, SEEK_SET), 5);
        }
        std::string name = c.name;
        name.replace(name.find('N'), 1, std::to_string(fd));
        SCOPED_TRACE(name);
        struct stat before {};
        fstat(fd, &before);
        EXPECT_EQ(write_whole_file(name, "new:", reason), c.written);
        EXPECT_EQ(reason, c.reason);
        reason.clear();
        // What the holder writes next comes after.
        if (c.written) {
            ASSERT_EQ(write(fd, "end", 3), 3);
        } else {
            std::ofstream(path, std::ios::binary | std::ios::app) << "end";
        }
        close(fd);
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a new one";
        EXPECT_EQ(read_file(path), c.after);
    }
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"out.txt"});
}

// Writes "new" to the path in a child process, as the user nobody when this
// runs as root (folder and file permissions do not bind root): 0 when the
// write fails with exactly the reason given, 1 otherwise, and
// CouldNotBecomeNobody when root could not become nobody.
constexpr int CouldNotBecomeNobody = 2;
int write_in_a_child(fs::path const& path, std::string const& reason_expected) {
    auto const pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "cannot fork";
        return 1;
    }
    if (pid == 0) {
        constexpr uid_t Nobody = 65534;
        if (geteuid() == 0 && (setgid(Nobody) != 0 || setuid(Nobody) != 0)) {
            _exit(CouldNotBecomeNobody);
        }
        std::string reason;
        auto const written = write_whole_file(path.string(), "new", reason);
        _exit(!written && reason == reason_expected ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        ADD_FAILURE() << "the child did not end by itself";
        return 1;
    }
    return WEXITSTATUS(status);
}

// As a user who may not write the file (root may write any, so the test
// takes the user nobody in a process of its own when it runs as root).
TEST(WholeFile, a_file_that_may_not_be_written_is_not_replaced) {
    test::TemporaryFolder const folder;
    fs::permissions(folder.path(), fs::perms::all);
    auto const path = folder / "read-only";
    put(path, "kept");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto const status = write_in_a_child(path, "Permission denied");
    if (status == CouldNotBecomeNobody) {
        GTEST_SKIP() << "could not become the user nobody";
    }
    EXPECT_EQ(status, 0) << "refused, for want of permission";
    EXPECT_EQ(read_file(path), "kept");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"read-only"});
}

// A file that may be written, in a folder that takes no new file: the
// reason is the temporary file that the folder refused, not the file itself.
// As the user nobody, as above, when the test runs as root.
TEST(WholeFile, a_folder_that_takes_no_new_file_is_named_as_the_reason) {
    test::TemporaryFolder const folder;
    auto const locked = folder / "locked";
    fs::create_directory(locked);
    auto const path = locked / "picture.png";
    put(path, "kept");
    fs::permissions(path, fs::perms::all);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    fs::permissions(folder.path(), fs::perms::all);
    auto const status = write_in_a_child(
        path, "cannot create a temporary file in " + locked.string() + ": Permission denied");
    if (status == CouldNotBecomeNobody) {
        GTEST_SKIP() << "could not become the user nobody";
    }
    EXPECT_EQ(status, 0) << "the temporary file is named as the reason";
    fs::permissions(locked, fs::perms::all);
    EXPECT_EQ(read_file(path), "kept");
    EXPECT_EQ(names_in(locked), std::vector<std::string>{"picture.png"});
}

// In a sticky folder (as /tmp is) a file of another owner that anyone may
// write cannot be replaced: the message says that the temporary file could
// not be moved into its place. Only root can make such a file for the user
// nobody.
TEST(WholeFile, a_file_that_cannot_be_replaced_in_a_sticky_folder_says_so) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs a file of another user than the writer";
    }
    test::TemporaryFolder const folder;
    fs::permissions(folder.path(), fs::perms::all | fs::perms::sticky_bit);
    auto const path = folder / "shared.txt";
    put(path, "kept");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read |
                              fs::perms::others_write);
    auto const status = write_in_a_child(
        path, "cannot move the temporary file into its place: Operation not permitted");
    if (status == CouldNotBecomeNobody) {
        GTEST_SKIP() << "could not become the user nobody";
    }
    EXPECT_EQ(status, 0) << "the move into place is named as the reason";
    EXPECT_EQ(read_file(path), "kept");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"shared.txt"});
}

// A disk that fills part way (the file size limit stands in for it, in a
// process of its own): the old file stays as it was and no new one is left.
TEST(WholeFile, a_disk_that_fills_part_way_keeps_the_old_file) {
    test::TemporaryFolder const folder;
    auto const path = folder / "picture.png";
    put(path, "the old picture");
    EXPECT_TRUE(test::passes_with_file_size_limit(1000, [&] {
        std::string reason;
        auto const written = write_whole_file(path.string(), std::string(4000, 'n'), reason);
        return !written && reason == "File too large";
    })) << "the write failed as too large";
    EXPECT_EQ(read_file(path), "the old picture");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"picture.png"});
}

// A close can report a write that failed late (as NFS does): the new file is
// not renamed into place, the old one stays and the reason is told.
TEST(WholeFile, a_close_that_fails_keeps_the_old_file_and_says_why) {
    test::TemporaryFolder const folder;
    auto const path = folder / "picture.png";
    put(path, "the old picture");
    std::string reason;
    close_error = EIO;
    auto const written = write_whole_file(path.string(), "the new picture", reason);
    close_error = 0;
    EXPECT_FALSE(written);
    EXPECT_EQ(reason, "Input/output error");
    EXPECT_EQ(read_file(path), "the old picture");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"picture.png"});
}

// The folder is flushed once the new name is in it, so that the rename too
// outlives a power cut.
TEST(WholeFile, the_folder_is_flushed_after_the_new_file_is_in_place) {
    test::TemporaryFolder const folder;
    auto const path = folder / "picture.png";
    put(path, "old");
    content_at_folder_flush.clear();
    flushed_folder_watch = &path;
    std::string reason;
    auto const written = write_whole_file(path.string(), "new", reason);
    flushed_folder_watch = nullptr;
    ASSERT_TRUE(written) << reason;
    EXPECT_EQ(content_at_folder_flush, std::vector<std::string>{"new"});
}

// A signal that interrupts a write before it writes anything is no error:
// the write goes on, to the file, to a held descriptor and to a device alike.
TEST(WholeFile, a_write_interrupted_by_a_signal_goes_on) {
    test::TemporaryFolder const folder;
    auto const path = folder / "out.txt";
    put(path, "old");
    std::string reason;
    write_interruptions = 3;
    EXPECT_TRUE(write_whole_file(path.string(), "new", reason)) << reason;
    EXPECT_EQ(write_interruptions, 0);
    EXPECT_EQ(read_file(path), "new");
    auto const fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    write_interruptions = 2;
    EXPECT_TRUE(write_whole_file("/dev/fd/" + std::to_string(fd), "+held", reason)) << reason;
    close(fd);
    write_interruptions = 2;
    EXPECT_TRUE(write_whole_file("/dev/null", "x", reason)) << reason;
    write_interruptions = 0;
    EXPECT_EQ(read_file(path), "new+held");
}

// Names as long as a file system takes (255 bytes, such as 80 kanji and
// ".png"): the new file beside one keeps only the start of its name, so that
// its own name is no longer than that.
TEST(WholeFile, a_name_of_the_longest_length_is_written) {
    test::TemporaryFolder const folder;
    std::string name;
    for (int i = 0; i < 83; ++i) {
        name += "漢";
    }
    name += "x.png";
    ASSERT_EQ(name.size(), 254u);
    auto const path = folder / name;
    std::string reason;
    ASSERT_TRUE(write_whole_file(path.string(), "new", reason)) << reason;
    ASSERT_TRUE(write_whole_file(path.string(), "again", reason)) << reason;
    EXPECT_EQ(read_file(path), "again");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{name});
}

// A file of another user that root rewrites stays that user's, with its
// permissions: a teacher's pictures rewritten by a run under sudo are still
// theirs.
TEST(WholeFile, a_file_rewritten_by_root_keeps_its_owner) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs a file of another user than the writer";
    }
    test::TemporaryFolder const folder;
    auto const path = folder / "picture.png";
    put(path, "old");
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    std::string reason;
    ASSERT_TRUE(write_whole_file(path.string(), "new", reason)) << reason;
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(status.st_mode & 0777, 0604u);
    EXPECT_EQ(read_file(path), "new");
}

// A write that takes nothing would be tried for ever: it is an error, and the
// old file stays.
TEST(WholeFile, a_write_that_takes_nothing_is_an_error) {
    test::TemporaryFolder const folder;
    auto const path = folder / "out.txt";
    put(path, "old");
    std::string reason;
    writes_of_nothing = 1;
    auto const written = write_whole_file(path.string(), "new", reason);
    writes_of_nothing = 0;
    EXPECT_FALSE(written);
    EXPECT_EQ(reason, "Input/output error");
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"out.txt"});
}

// Another process's descriptor (/proc/PID/fd/N) cannot be written through,
// and its name in /proc cannot be replaced: the file it leads to is written
// in place, as a device is, and keeps its inode.
TEST(WholeFile, another_process_s_descriptor_is_written_in_place) {
    test::TemporaryFolder const folder;
    auto const path = folder / "shared.txt";
    put(path, "old content");
    int ready[2] = {-1, -1};
    int done[2] = {-1, -1};
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    auto const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        auto const fd = open(path.c_str(), O_WRONLY);
        std::string const number = std::to_string(fd);
        [[maybe_unused]] auto const said = ::write(ready[1], number.data(), number.size());
        ::close(ready[1]);
        char byte = 0;
        [[maybe_unused]] auto const heard = ::read(done[0], &byte, 1);
        _exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char number[16] = {};
    ASSERT_GT(::read(ready[0], number, sizeof number - 1), 0);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    std::string reason;
    auto const name = "/proc/" + std::to_string(child) + "/fd/" + number;
    auto const written = write_whole_file(name, "new", reason);
    ::close(done[1]);
    ::close(ready[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(written) << reason;
    EXPECT_EQ(read_file(path), "new");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"shared.txt"});
}

}  // namespace
