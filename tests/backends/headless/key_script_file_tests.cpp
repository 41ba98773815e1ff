// Key scripts read from a file or from the standard input (--keys-file), seen
// from outside: such a script runs as the same script given with --keys, and
// one that is bad or cannot be read stops the run before it starts, with a
// message that says where.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "child_run.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

using test::read_file;

struct Ended {
    int status = -1;
    std::string errors;
};

Ended run_locus(test::ChildRun run, fs::path const& folder) {
    run.program = LOCUS_EXECUTABLE;
    run.directory = folder;
    auto const errors_path = folder / "errors";
    Ended ended;
    ended.status = test::wait_for_child(test::start_child(run, errors_path), LOCUS_EXECUTABLE);
    ended.errors = read_file(errors_path);
    fs::remove(errors_path);
    return ended;
}

void put(fs::path const& path, std::string const& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The same keys over lines (LF and CR LF), from a file and from standard
// input: the same trace and the same text screen as from the command line.
TEST(KeyScriptFile, a_script_over_lines_runs_as_the_same_script_from_the_command_line) {
    test::TemporaryFolder const folder;
    put(folder / "keys.txt", "1 0\n{Enter}\r\n\n{wait 3}\n{F1}{text mid.txt}\n");
    test::ChildRun reference;
    reference.arguments = {
        "--headless", "--seed",        "4", "--keys", "1 0{Enter}{wait 3}{F1}{text mid.txt}",
        "--trace",    "expected.jsonl"};
    ASSERT_EQ(run_locus(reference, folder.path()).status, 0);
    auto const expected_trace = read_file(folder / "expected.jsonl");
    auto const expected_text = read_file(folder / "mid.txt");
    ASSERT_NE(expected_trace.find("\"key\":\"F1\""), std::string::npos) << expected_trace;
    for (auto const* name : {"keys.txt", "-"}) {
        SCOPED_TRACE(name);
        fs::remove(folder / "mid.txt");
        auto const input = open((folder / "keys.txt").c_str(), O_RDONLY);
        ASSERT_GE(input, 0);
        test::ChildRun run;
        run.stdin_fd = input;
        run.arguments = {"--headless", "--seed", "4", "--keys-file", name, "--trace", "t.jsonl"};
        auto const ended = run_locus(run, folder.path());
        close(input);
        EXPECT_EQ(ended.status, 0);
        EXPECT_EQ(ended.errors, "");
        EXPECT_EQ(read_file(folder / "t.jsonl"), expected_trace);
        EXPECT_EQ(read_file(folder / "mid.txt"), expected_text);
    }
}

// What stops the run: a bad item (told by line and column, however far into
// the file it is), a file that cannot be read (told by its reason), and one
// larger than any lesson's script (an endless input too).
TEST(KeyScriptFile, a_bad_or_unreadable_script_stops_the_run_before_it_starts) {
    test::TemporaryFolder const folder;
    constexpr std::size_t MaxBytes = std::size_t{64} << 20;
    struct Case {
        std::string name;     // the option's value
        std::string content;  // of keys.txt
        std::string errors;
        std::string input = "keys.txt";  // the standard input
        std::size_t size = 0;            // keys.txt's size, where it is larger than its content
    };
    std::vector<Case> const cases = {
        {"keys.txt", "1\n  {F2}", "locus: keys.txt:2:3: unknown key script item {F2}\n"},
        {"keys.txt", "1 0{Enter}\r\n{wait\r\n3}",
         "locus: keys.txt:2:1: unclosed { in key script\n"},
        {"keys.txt", "あ{wait 1e9}",
         "locus: keys.txt:1:2: {wait S} needs a number of seconds from 0 to 86400, not "
         "\"1e9\"\n"},
        {"keys.txt", std::string(70000, '\n') + "1{F2}",
         "locus: keys.txt:70001:2: unknown key script item {F2}\n"},
        {"-", "x{shot}", "locus: standard input:1:2: unknown key script item {shot}\n"},
        {"missing.txt", "", "locus: cannot read missing.txt: No such file or directory\n"},
        {"keys.txt/x", "", "locus: cannot read keys.txt/x: Not a directory\n"},
        {".", "", "locus: cannot read .: Is a directory\n"},
        {"-", "", "locus: cannot read standard input: Is a directory\n", "."},
        {"keys.txt", "", "locus: cannot read keys.txt: larger than 64 MiB\n", "keys.txt",
         MaxBytes + 1},
        {"-", "", "locus: cannot read standard input: larger than 64 MiB\n", "keys.txt",
         MaxBytes + 1},
        {"-", "", "locus: cannot read standard input: larger than 64 MiB\n", "/dev/zero"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name + " " + c.content.substr(0, 40) + " " + c.input);
        put(folder / "keys.txt", c.content);
        if (c.size > 0) {
            fs::resize_file(folder / "keys.txt", c.size);
        }
        auto const input = open((folder / c.input).c_str(), O_RDONLY);
        ASSERT_GE(input, 0);
        test::ChildRun run;
        run.stdin_fd = input;
        run.arguments = {"--headless", "--keys-file", c.name, "--trace", "t.jsonl"};
        auto const ended = run_locus(run, folder.path());
        close(input);
        EXPECT_EQ(ended.status, 2);
        EXPECT_EQ(ended.errors, c.errors);
        EXPECT_FALSE(fs::exists(folder / "t.jsonl")) << "the run did not start";
    }
}

// A script of exactly the largest size runs, from a file and from a pipe
// alike (line breaks only, so that its keys take no time).
TEST(KeyScriptFile, a_script_of_the_largest_size_runs) {
    test::TemporaryFolder const folder;
    std::string const end = "1{close}";
    put(folder / "keys.txt", std::string((std::size_t{64} << 20) - end.size(), '\n') + end);
    for (auto const* name : {"keys.txt", "-"}) {
        SCOPED_TRACE(name);
        int pipe_ends[2] = {-1, -1};
        auto const input = std::string(name) == "-" ? -1 : open((folder / name).c_str(), O_RDONLY);
        test::ChildRun run;
        run.stdin_fd = input;
        run.arguments = {"--headless", "--keys-file", name, "--text", "end.txt"};
        if (input < 0) {
            // Through a pipe, whose size is not known before it is read.
            ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
            run.stdin_fd = pipe_ends[0];
        }
        auto const pid = [&] {
            run.program = LOCUS_EXECUTABLE;
            run.directory = folder.path();
            return test::start_child(run, folder / "errors");
        }();
        if (input < 0) {
            close(pipe_ends[0]);
            auto const bytes = read_file(folder / "keys.txt");
            std::string_view rest = bytes;
            // A run that stops reading early fails below, not here.
            auto const old_handler = signal(SIGPIPE, SIG_IGN);
            while (!rest.empty()) {
                auto const written = write(pipe_ends[1], rest.data(), rest.size());
                if (written <= 0) {
                    break;
                }
                rest.remove_prefix(static_cast<std::size_t>(written));
            }
            signal(SIGPIPE, old_handler);
            close(pipe_ends[1]);
        } else {
            close(input);
        }
        EXPECT_EQ(test::wait_for_child(pid, LOCUS_EXECUTABLE), 0);
        EXPECT_EQ(read_file(folder / "errors"), "");
        EXPECT_NE(read_file(folder / "end.txt"), "");
        fs::remove(folder / "end.txt");
    }
}

// A script typed at a terminal ends at the first end of file typed (Ctrl+D
// at the start of a line), as a terminal's reader expects: the run starts
// then, without a second one.
TEST(KeyScriptFile, a_script_typed_at_a_terminal_ends_at_one_ctrl_d) {
    test::TemporaryFolder const folder;
    auto const master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    auto const terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    test::ChildRun run;
    run.program = LOCUS_EXECUTABLE;
    run.directory = folder.path();
    run.stdin_fd = terminal;
    run.arguments = {"--headless", "--keys-file", "-", "--text", "end.txt"};
    auto const pid = test::start_child(run, folder / "errors");
    close(terminal);
    std::string const typed = "1{close}\n\x04";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    // The run ends by itself, or is ended after ten seconds of waiting for
    // a second Ctrl+D that never comes.
    auto ended = false;
    for (int look = 0; look < 1000 && !ended; ++look) {
        pollfd none{-1, 0, 0};
        poll(&none, 0, 10);
        ended = waitpid(pid, nullptr, WNOHANG) == pid;
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(master);
    EXPECT_TRUE(ended) << "the run still waited for the script";
    EXPECT_NE(read_file(folder / "end.txt"), "");
}

}  // namespace
