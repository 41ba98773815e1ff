// The trace's file: lines reach it whole as they happen; the first failure
// is told once, at once, and ends the trace; a trace that was not written
// whole is not left behind as a regular file.

#include "trace_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/trace.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

using runtime::io::TraceFile;
using test::read_file;
using Reasons = std::vector<std::string>;

// A trace on its file, keeping every reason the file tells, in turn.
struct TraceOnFile {
    Reasons reasons;
    TraceFile file;
    std::ostream stream{&file};
    runtime::Trace trace{&stream};

    bool open(std::string const& path) {
        return file.open(path, [this](std::string const& reason) { reasons.push_back(reason); });
    }
};

// Each "beep" line is 31 bytes: {"t":0.016667,"event":"beep"} and a line end.
void write_beeps(runtime::Trace& trace, int count) {
    for (int i = 1; i <= count; ++i) {
        trace.write(16'667 * i, "beep");
    }
}

TEST(TraceFile, a_trace_written_whole_stays) {
    test::TemporaryFolder const folder;
    auto const path = (folder / "t.jsonl").string();
    TraceOnFile traced;
    ASSERT_TRUE(traced.open(path));
    write_beeps(traced.trace, 2);
    EXPECT_EQ(read_file(path),
              "{\"t\":0.016667,\"event\":\"beep\"}\n{\"t\":0.033334,\"event\":\"beep\"}\n")
        << "each line is in the file as soon as it is written";
    EXPECT_TRUE(traced.file.close());
    EXPECT_EQ(traced.reasons, Reasons{});
    EXPECT_TRUE(fs::exists(path));
}

TEST(TraceFile, a_trace_that_cannot_be_opened_says_why) {
    test::TemporaryFolder const folder;
    auto const path = (folder / "missing" / "t.jsonl").string();
    TraceOnFile traced;
    EXPECT_FALSE(traced.open(path));
    EXPECT_FALSE(traced.file.close());
    EXPECT_EQ(traced.reasons, Reasons{"No such file or directory"}) << "told once";
}

// A disk that fills in the middle of a line (the file size limit stands in
// for it, in a process of its own): the file holds the whole lines before
// it, the failure is reported once, nothing more is written, and at the end
// the file is removed: named directly or through a link (which stays), but
// not when the program was handed it open, as a shell's `>t.jsonl` hands
// over /dev/stdout. A file handed over open keeps what was written to it
// before (`{ echo HEADER; locus ...; } >t.jsonl`, or `>>`), and is cut back
// to it and the trace's whole lines.
TEST(TraceFile, a_disk_that_fills_keeps_whole_lines_until_the_trace_is_removed) {
    struct Case {
        char const* name;
        bool removed;
        char const* header = "";  // written before, through the descriptor handed over
        int append = 0;           // O_APPEND, or 0
        bool rewound = false;     // the descriptor's offset moved back to the start after it
    };
    for (auto const c :
         {Case{"directly", true}, Case{"through a link", true}, Case{"handed over open", false},
          Case{"handed over after a header", false, "HEADER\n"},
          Case{"handed over to append", false, "log\n", O_APPEND},
          // Appending, each write lands at the end wherever the offset is.
          Case{"handed over to append, rewound", false, "log\n", O_APPEND, true}}) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder const folder(c.name);
        auto const file_path = folder / "t.jsonl";
        auto const link = folder / "link";
        fs::create_symlink("t.jsonl", link);
        std::string const header = c.header;
        auto const seen = folder / "seen";
        auto const pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string path = file_path.string();
            if (!c.removed) {
                auto const fd = open(path.c_str(), O_WRONLY | O_CREAT | c.append, 0600);
                if (write(fd, header.data(), header.size()) !=
                    static_cast<ssize_t>(header.size())) {
                    _exit(12);
                }
                if (c.rewound) {
                    lseek(fd, 0, SEEK_SET);
                }
                path = "/dev/fd/" + std::to_string(fd);
            } else if (std::string(c.name) == "through a link") {
                path = link.string();
            }
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            auto const hard = limit.rlim_max;
            limit.rlim_cur = 100 + header.size();  // three lines and part of a fourth
            setrlimit(RLIMIT_FSIZE, &limit);
            TraceOnFile traced;
            if (!traced.open(path)) {
                _exit(10);
            }
            write_beeps(traced.trace, 3);
            auto const enabled_before = traced.trace.enabled();
            write_beeps(traced.trace, 5);
            auto const enabled_after = traced.trace.enabled();
            limit.rlim_cur = hard;
            setrlimit(RLIMIT_FSIZE, &limit);
            std::ofstream(seen) << read_file(file_path);
            auto const closed = traced.file.close();
            auto const reported = traced.reasons == Reasons{"File too large"};
            _exit(enabled_before && !enabled_after && !closed && reported ? 0 : 11);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << "10: not opened; 11: not ended, reported or closed as it should be";
        EXPECT_EQ(read_file(seen), header +
                                       "{\"t\":0.016667,\"event\":\"beep\"}\n"
                                       "{\"t\":0.033334,\"event\":\"beep\"}\n"
                                       "{\"t\":0.050001,\"event\":\"beep\"}\n");
        EXPECT_EQ(fs::exists(file_path), !c.removed);
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

// A pipe whose reader went away: EPIPE is a write error like any other (the
// program ignores SIGPIPE, as this test does while it runs), and a pipe is
// not removed.
TEST(TraceFile, a_reader_that_went_away_ends_the_trace) {
    int ends[2] = {-1, -1};
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    auto const saved = std::signal(SIGPIPE, SIG_IGN);
    auto const path = "/dev/fd/" + std::to_string(ends[1]);
    TraceOnFile traced;
    ASSERT_TRUE(traced.open(path));
    write_beeps(traced.trace, 3);
    EXPECT_FALSE(traced.trace.enabled());
    EXPECT_FALSE(traced.file.close());
    std::signal(SIGPIPE, saved);
    close(ends[1]);
    EXPECT_EQ(traced.reasons, Reasons{"Broken pipe"}) << "told once, at the first failure";
}

}  // namespace
