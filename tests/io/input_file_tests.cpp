// The reader of a key script's file: all of it, or a failure with its reason;
// more than the most it may hold is refused, and a read that a signal
// interrupts goes on. (What the program makes of these is tested from
// outside, in tests/backends/headless.)

#include "input_file.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_files.h"

namespace {

// How many reads a signal interrupts before they read anything, while this
// test sets it; 0 for none.
int read_interruptions = 0;

}  // namespace

// No signal comes on demand in the middle of a read, so this test program has
// a read of its own: the linker binds the reader's calls to it rather than
// to the C library's.
extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    if (read_interruptions > 0) {
        --read_interruptions;
        errno = EINTR;
        return -1;
    }
    return ::syscall(SYS_read, fd, buffer, size);
}

namespace {

namespace fs = std::filesystem;

using runtime::io::read_whole_input;

TEST(InputFile, reads_all_up_to_its_limit_and_goes_on_after_a_signal) {
    test::TemporaryFolder const folder;
    struct Case {
        std::size_t size;
        std::size_t max_bytes;
        int interruptions;
        bool read;
    };
    Case const cases[] = {
        {0, 10, 0, true},          {10, 10, 0, true},          {11, 10, 0, false},
        {200000, 200000, 2, true}, {200001, 200000, 0, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " of at most " + std::to_string(c.max_bytes));
        std::string content(c.size, 'k');
        for (std::size_t i = 0; i < content.size(); i += 7) {
            content[i] = static_cast<char>('0' + i % 10);
        }
        std::ofstream(folder / "keys.txt", std::ios::binary) << content;
        std::string bytes = "left over";
        std::string reason;
        read_interruptions = c.interruptions;
        auto const read =
            read_whole_input((folder / "keys.txt").string(), c.max_bytes, bytes, reason);
        read_interruptions = 0;
        EXPECT_EQ(read, c.read) << reason;
        if (c.read) {
            EXPECT_EQ(bytes, content);
            EXPECT_EQ(reason, "");
        } else {
            EXPECT_EQ(bytes, "");
            EXPECT_TRUE(reason.starts_with("larger than ")) << reason;
        }
    }
}

}  // namespace
