// The files a run writes, and the status it ends with, seen from outside:
// outputs that would share a file are refused before the run starts; a
// picture is never left empty or half written, even by a run killed at any
// moment; a reader that goes away is a write error, not a fatal signal;
// the help and the version report a failed write.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/output_files.h"
#include "child_run.h"
#include "key_script.h"
#include "picture_files.h"
#include "png_reader.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

using test::read_file;

void put_before(fs::path const& path, std::string const& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// ---- Outputs on one file ----

std::string sharing(app::Options const& options) {
    auto const script = runtime::headless::parse_key_script(options.keys);
    EXPECT_EQ(script.error, "");
    return app::outputs_sharing_a_file(app::output_files(options, script.script));
}

// Which names are one file is file identity's to tell (tests/io); here, that
// the outputs are paired by it, each pair with one from the options, and
// named in the order the user gave them.
TEST(OutputFiles, two_outputs_on_one_file_are_found_by_what_the_file_is) {
    test::TemporaryFolder const folder;
    auto const f = [&](char const* name) { return (folder / name).string(); };
    std::ofstream(folder / "existing") << "x";
    fs::create_hard_link(folder / "existing", folder / "hard");
    struct Case {
        std::string trace, shot, text, keys;
        std::string shared;  // the message, or empty
    };
    std::vector<Case> const cases = {
        {f("a"), f("a"), "", "",
         "--trace " + f("a") + " and --shot " + f("a") + " are the same file"},
        {f("existing"), f("hard"), "", "",
         "--trace " + f("existing") + " and --shot " + f("hard") + " are the same file"},
        {f("t"), "", "", "1{text " + f("./t") + "}",
         "--trace " + f("t") + " and {text " + f("./t") + "} are the same file"},
        {"", f("s.png"), "", "{shot " + f("s.png") + "}",
         "--shot " + f("s.png") + " and {shot " + f("s.png") + "} are the same file"},
        // The key script may write one file again and again, each time whole.
        {f("t"), f("s.png"), f("s.txt"), "{shot " + f("k.png") + "}1{shot " + f("k.png") + "}", ""},
        {f("t"), f("T"), f("sub/t"), "{text " + f("t2") + "}", ""},
        // A device takes any number of outputs.
        {"/dev/null", "/dev/null", "/dev/null", "{shot /dev/null}", ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.trace + " " + c.shot + " " + c.text + " " + c.keys);
        app::Options options;
        options.headless = true;
        options.trace_path = c.trace;
        options.shot_path = c.shot;
        options.text_path = c.text;
        options.keys = c.keys;
        EXPECT_EQ(sharing(options), c.shared);
    }
}

// ---- Runs of the program as a process ----

using test::ChildRun;

// Starts locus as a shell would: with SIGPIPE at its default.
pid_t start(ChildRun run, fs::path const& errors_path) {
    run.program = LOCUS_EXECUTABLE;
    run.default_sigpipe = true;
    return test::start_child(run, errors_path);
}

// The exit status, or 128 and the signal, as a shell reports it.
int wait_for(pid_t pid) { return test::wait_for_child(pid, LOCUS_EXECUTABLE); }

struct Ended {
    int status = -1;
    std::string errors;
};

Ended run_locus(ChildRun const& run) {
    test::TemporaryFolder const errors_folder("stderr");
    Ended ended;
    ended.status = wait_for(start(run, errors_folder / "errors"));
    ended.errors = read_file(errors_folder / "errors");
    return ended;
}

TEST(OutputFiles, outputs_on_one_file_stop_the_run_before_it_starts) {
    test::TemporaryFolder const folder;
    ChildRun run;
    run.directory = folder.path();
    run.arguments = {"--headless", "--keys", "1{shot ./same}", "--trace", "same"};
    auto const ended = run_locus(run);
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.errors, "locus: --trace same and {shot ./same} are the same file\n");
    EXPECT_FALSE(fs::exists(folder / "same")) << "nothing was written";
}

// The key script's file is read before the run starts, but an output on it
// would overwrite the script: the run is refused and the script stays, by
// its own name, by another, or as the standard input.
TEST(OutputFiles, an_output_on_the_key_script_file_stops_the_run_before_it_starts) {
    test::TemporaryFolder const folder;
    std::string const script = "1{shot k.png}\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string errors;
    };
    std::vector<Case> const cases = {
        {{"--keys-file", "k.txt", "--trace", "k.txt"},
         "locus: --keys-file k.txt and --trace k.txt are the same file\n"},
        {{"--keys-file", "k.txt", "--text", "./k.txt"},
         "locus: --keys-file k.txt and --text ./k.txt are the same file\n"},
        {{"--keys-file", "k.txt", "--shot", "link"},
         "locus: --keys-file k.txt and --shot link are the same file\n"},
        {{"--keys-file", "-", "--trace", "k.txt"},
         "locus: --keys-file - and --trace k.txt are the same file\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.arguments[1] + " " + c.arguments[3]);
        put_before(folder / "k.txt", script);
        fs::remove(folder / "link");
        fs::create_symlink("k.txt", folder / "link");
        auto const input = open((folder / "k.txt").c_str(), O_RDONLY);
        ASSERT_GE(input, 0);
        ChildRun run;
        run.directory = folder.path();
        run.stdin_fd = input;
        run.arguments = {"--headless"};
        run.arguments.insert(run.arguments.end(), c.arguments.begin(), c.arguments.end());
        auto const ended = run_locus(run);
        close(input);
        EXPECT_EQ(ended.status, 2);
        EXPECT_EQ(ended.errors, c.errors);
        EXPECT_EQ(read_file(folder / "k.txt"), script);
        EXPECT_FALSE(fs::exists(folder / "k.png")) << "the run did not start";
    }
}

// A shot in the script on the script's own file is refused as well.
TEST(OutputFiles, a_shot_on_the_key_script_file_stops_the_run_before_it_starts) {
    test::TemporaryFolder const folder;
    put_before(folder / "k.txt", "1{shot k.txt}");
    ChildRun run;
    run.directory = folder.path();
    run.arguments = {"--headless", "--keys-file", "k.txt"};
    auto const ended = run_locus(run);
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.errors, "locus: --keys-file k.txt and {shot k.txt} are the same file\n");
    EXPECT_EQ(read_file(folder / "k.txt"), "1{shot k.txt}");
}

TEST(OutputFiles, a_recording_on_the_trace_file_stops_the_run_before_it_starts) {
    test::TemporaryFolder const folder;
    ChildRun run;
    run.directory = folder.path();
    run.arguments = {"--headless", "--keys", "1", "--trace", "same.gif", "--record", "./same.gif"};
    auto const ended = run_locus(run);
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.errors, "locus: --trace same.gif and --record ./same.gif are the same file\n");
    EXPECT_FALSE(fs::exists(folder / "same.gif")) << "nothing was written";
}

// A pipe without a reader, from the start, so the first write fails.
struct ReaderlessPipe {
    int write_end = -1;
    ReaderlessPipe() {
        int ends[2] = {-1, -1};
        if (pipe(ends) == 0) {
            close(ends[0]);
            write_end = ends[1];
        }
    }
    ~ReaderlessPipe() {
        if (write_end >= 0) {
            close(write_end);
        }
    }
};

TEST(OutputFiles, help_and_version_that_cannot_be_written_end_with_status_1) {
    ReaderlessPipe const pipe;
    ASSERT_GE(pipe.write_end, 0);
    auto const full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    struct Case {
        char const* option;
        int stdout_fd;
        int status;
        char const* errors;
    };
    for (auto const& c : {
             Case{"--help", full, 1,
                  "locus: cannot write standard output: No space left on device\n"},
             Case{"--version", full, 1,
                  "locus: cannot write standard output: No space left on device\n"},
             Case{"--version", pipe.write_end, 1,
                  "locus: cannot write standard output: Broken pipe\n"},
             Case{"--help", -1, 0, ""},
         }) {
        SCOPED_TRACE(std::string(c.option) + " " + std::to_string(c.stdout_fd));
        ChildRun run;
        run.arguments = {c.option};
        run.stdout_fd = c.stdout_fd;
        auto const ended = run_locus(run);
        EXPECT_EQ(ended.status, c.status);
        EXPECT_EQ(ended.errors, c.errors);
    }
    close(full);
}

// The reader of the trace goes away (`--trace /dev/stdout | head -c 10`):
// the run reports the write error and ends with status 1, not killed by
// SIGPIPE, and still writes the picture.
TEST(OutputFiles, a_trace_whose_reader_went_away_is_a_write_error) {
    test::TemporaryFolder const folder;
    ReaderlessPipe const pipe;
    ASSERT_GE(pipe.write_end, 0);
    ChildRun run;
    run.directory = folder.path();
    run.arguments = {"--headless", "--seed",      "1",      "--keys", "1",
                     "--trace",    "/dev/stdout", "--shot", "s.png"};
    run.stdout_fd = pipe.write_end;
    auto const ended = run_locus(run);
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.errors, "locus: cannot write /dev/stdout: Broken pipe\n");
    EXPECT_TRUE(test::read_png(folder / "s.png").has_value());
}

// How a shell hands the program its standard output.
enum class Redirection { Truncate, Append, BothStreams, Pipe };

struct SharedOutput {
    Redirection redirection;
    char const* shell;  // for the messages: what the shell was told
    char const* before;
    char const* name;  // the name the option is given
};

// Everything written to the read end of a pipe until no one holds its write
// end.
std::string read_all(int fd) {
    std::string bytes;
    char buffer[65536];
    for (ssize_t length = 0; (length = read(fd, buffer, sizeof buffer)) != 0;) {
        if (length < 0 && errno == EINTR) {
            continue;
        }
        if (length < 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(length));
    }
    return bytes;
}

// `{ echo HEADER; locus ... --shot /dev/stdout; echo FOOTER; } > out`, and
// the same with >>, 2>&1 and a pipe, for each output: what the shell wrote
// before stays, the output follows it, and what the shell writes after comes
// after the output, as the file's offset says.
TEST(OutputFiles, an_output_through_a_shared_standard_output_goes_after_what_is_there) {
    test::TemporaryFolder const folder;
    char const* const outputs[] = {"--shot", "--text", "--trace", "--record"};
    SharedOutput const redirections[] = {
        {Redirection::Truncate, ">", "HEADER\n", "/dev/stdout"},
        {Redirection::Append, ">>", "log\n", "/dev/fd/1"},
        {Redirection::BothStreams, "> 2>&1", "HEADER\n", "/dev/stderr"},
        {Redirection::Truncate, ">", "HEADER\n", "/proc/self/fd/1"},
        {Redirection::Pipe, "|", "", "/dev/stdout"},
    };
    for (auto const* option : outputs) {
        ChildRun reference;
        reference.directory = folder.path();
        reference.arguments = {"--headless", "--seed", "1", "--keys", "1", option, "reference"};
        ASSERT_EQ(run_locus(reference).status, 0) << option;
        auto const expected = read_file(folder / "reference");
        ASSERT_FALSE(expected.empty()) << option;
        for (auto const& r : redirections) {
            SCOPED_TRACE(std::string(option) + " " + r.name + " " + r.shell);
            ChildRun run;
            run.directory = folder.path();
            run.arguments = {"--headless", "--seed", "1", "--keys", "1", option, r.name};
            run.errors_to_stdout = r.redirection == Redirection::BothStreams;
            std::string const before = r.before;
            auto const out_path = folder / "out";
            if (r.redirection == Redirection::Pipe) {
                int ends[2] = {-1, -1};
                ASSERT_EQ(pipe(ends), 0);
                run.stdout_fd = ends[1];
                auto const pid = start(run, folder / "errors");
                close(ends[1]);
                auto const piped = read_all(ends[0]);
                close(ends[0]);
                EXPECT_EQ(wait_for(pid), 0) << read_file(folder / "errors");
                EXPECT_EQ(piped, expected);
                continue;
            }
            put_before(out_path, r.redirection == Redirection::Append ? before : "");
            auto const flags =
                r.redirection == Redirection::Append ? O_WRONLY | O_APPEND : O_WRONLY | O_TRUNC;
            auto const out = open(out_path.c_str(), flags);
            ASSERT_GE(out, 0);
            if (r.redirection != Redirection::Append) {
                ASSERT_EQ(write(out, before.data(), before.size()),
                          static_cast<ssize_t>(before.size()));
            }
            run.stdout_fd = out;
            auto const ended = run_locus(run);
            ASSERT_EQ(write(out, "FOOTER\n", 7), 7);
            close(out);
            EXPECT_EQ(ended.status, 0) << read_file(out_path).substr(0, 200);
            EXPECT_EQ(ended.errors, "");
            auto const written = read_file(out_path);
            EXPECT_TRUE(written == before + expected + "FOOTER\n")
                << "the file holds " << written.size() << " bytes, not " << before.size() << " + "
                << expected.size() << " + 7; it starts with \"" << written.substr(0, 24) << "\"";
        }
    }
}

// Waits for the next changes in the watched folder; false when none came in
// the time given.
bool wait_for_changes(int watch, int& changes_left) {
    alignas(inotify_event) char buffer[4096];
    while (changes_left > 0) {
        pollfd ready{watch, POLLIN, 0};
        if (poll(&ready, 1, 10'000) != 1) {
            return false;
        }
        auto const length = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < length;) {
            auto const* event = reinterpret_cast<inotify_event const*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            --changes_left;
        }
    }
    return true;
}

// A run that writes one picture again and again is killed (SIGKILL) at 30
// moments spread over its writes, each a number of the folder's changes
// (a file made, written, closed, renamed) after the first: the picture's
// file is each time the one that was there before, or the new picture, whole.
TEST(OutputFiles, a_run_killed_while_it_writes_pictures_leaves_each_one_whole) {
    test::TemporaryFolder const folder;
    auto const shot = folder / "shot.png";
    auto const reference = folder / "reference.png";
    // The picture that is there before: a small one of its own.
    runtime::RgbFrame old_picture;
    old_picture.width = 2;
    old_picture.height = 1;
    old_picture.pixels = {0xff0000, 0x00ff00};
    std::string error;
    ASSERT_TRUE(runtime::io::write_png(reference.string(), old_picture, error)) << error;
    auto const old_bytes = read_file(reference);
    ChildRun made;
    made.arguments = {"--headless", "--seed", "1", "--shot", reference.string()};
    ASSERT_EQ(run_locus(made).status, 0);
    auto const new_bytes = read_file(reference);
    ASSERT_NE(new_bytes, old_bytes);

    std::string keys;
    for (int i = 0; i < 400; ++i) {
        keys += "{shot shot.png}";
    }
    std::mt19937 random(17);
    std::uniform_int_distribution<int> changes(1, 60);
    int replaced = 0;
    int mid_write = 0;  // kills that left an unfinished new file
    for (int kill_number = 0; kill_number < 30; ++kill_number) {
        SCOPED_TRACE("kill " + std::to_string(kill_number));
        std::ofstream(shot, std::ios::binary) << old_bytes;
        auto const watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(
            inotify_add_watch(watch, folder.path().c_str(),
                              IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE),
            0);
        ChildRun run;
        run.directory = folder.path();
        run.arguments = {"--headless", "--seed", "1", "--keys", keys};
        auto const pid = start(run, folder / "errors");
        int changes_left = changes(random);
        auto const changed = wait_for_changes(watch, changes_left);
        kill(pid, SIGKILL);
        auto const status = wait_for(pid);
        close(watch);
        ASSERT_TRUE(changed) << "the run wrote nothing for 10 s: " << read_file(folder / "errors");
        EXPECT_EQ(status, 128 + SIGKILL) << "the run ended before it was killed";
        auto const bytes = read_file(shot);
        EXPECT_TRUE(bytes == old_bytes || bytes == new_bytes)
            << bytes.size() << " bytes, neither the old picture nor the new one";
        replaced += bytes == new_bytes ? 1 : 0;
        // What a killed run may leave besides: its new file that it had not
        // renamed yet, under a name of its own.
        for (auto const& entry : fs::directory_iterator(folder.path())) {
            auto const name = entry.path().filename().string();
            if (name.starts_with(".shot.png.") && name.ends_with(".tmp")) {
                ++mid_write;
                fs::remove(entry.path());
            } else {
                EXPECT_TRUE(name == "shot.png" || name == "reference.png" || name == "errors")
                    << name;
            }
        }
    }
    EXPECT_GT(replaced, 0) << "no kill came after a picture was written";
    std::cout << "of 30 kills, " << replaced << " came after a new picture was in place, "
              << 30 - replaced << " before; " << mid_write << " in the middle of a write\n";
}

}  // namespace
