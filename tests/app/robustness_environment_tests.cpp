// The program in a hostile environment: no display, a read-only current
// directory, output files that cannot be written. Each
// fault gives a clear one-line message and status 1, or, where the program
// needs nothing from the environment, no fault at all; and no output file is
// ever left half written.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "child_run.h"
#include "harness.h"
#include "runtime/backend.h"

namespace {

namespace fs = std::filesystem;

using test::read_file;

struct Child {
    int status = -1;
    std::string errors;
};

using ChildSettings = test::ChildRun;

// Runs the program as a process of its own, in a directory of the test's
// choosing, and keeps its exit status and what it wrote to stderr.
Child run_locus(ChildSettings settings) {
    test::TemporaryFolder const errors_folder("stderr");
    auto const errors_path = errors_folder / "errors";
    settings.program = LOCUS_EXECUTABLE;
    Child child;
    auto const status =
        test::wait_for_child(test::start_child(settings, errors_path), LOCUS_EXECUTABLE);
    if (status < 0) {
        return child;
    }
    child.status = status;
    child.errors = read_file(errors_path);
    return child;
}

bool can_create_in(fs::path const& folder) {
    auto const probe = folder / ".locus_probe";
    auto const file = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (file < 0) {
        return false;
    }
    close(file);
    unlink(probe.c_str());
    return true;
}

// A folder in which nothing can be created. A folder without write
// permission is one, except for root, who may write anywhere; then sysfs,
// where nobody can create a file, stands in. `folder` is the test's own.
std::optional<fs::path> read_only_folder(fs::path const& folder) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    for (auto const& candidate : {folder, fs::path("/sys")}) {
        if (fs::is_directory(candidate) && !can_create_in(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// One line: "locus: cannot write PATH: REASON".
void expect_cannot_write(Child const& child, std::string const& path) {
    EXPECT_EQ(child.status, 1) << child.errors;
    auto const prefix = "locus: cannot write " + path + ": ";
    EXPECT_TRUE(child.errors.starts_with(prefix)) << child.errors;
    EXPECT_GT(child.errors.size(), prefix.size() + 1) << "a reason follows: " << child.errors;
    EXPECT_EQ(child.errors.find('\n'), child.errors.size() - 1) << "one line: " << child.errors;
}

// A trace is whole when its last line is the end event.
bool trace_is_whole(fs::path const& path) {
    std::ifstream in(path);
    std::string last;
    for (std::string line; std::getline(in, line);) {
        last = line;
    }
    return last.find("\"event\":\"end\"") != std::string::npos;
}

TEST(EnvironmentFaults, a_read_only_directory_is_no_trouble_when_no_file_is_asked_for) {
    test::TemporaryFolder const own;
    auto const folder = read_only_folder(own.path());
    if (!folder) {
        GTEST_SKIP() << "no folder here is read-only";
    }
    ChildSettings settings;
    settings.directory = *folder;
    settings.arguments = {"--headless", "--seed", "1", "--keys", "1{F1}x0{Enter}9"};
    auto const child = run_locus(settings);
    EXPECT_EQ(child.status, 0) << child.errors;
    EXPECT_EQ(child.errors, "");
}

TEST(EnvironmentFaults, files_a_read_only_directory_refuses_fail_clearly) {
    test::TemporaryFolder const own;
    auto const folder = read_only_folder(own.path());
    if (!folder) {
        GTEST_SKIP() << "no folder here is read-only";
    }
    struct Case {
        std::vector<std::string> arguments;
        std::string path;
    };
    for (auto const& c :
         {Case{{"--trace", "t.jsonl"}, "t.jsonl"}, Case{{"--shot", "s.png"}, "s.png"},
          Case{{"--text", "s.txt"}, "s.txt"}, Case{{"--keys", "1{shot k.png}"}, "k.png"}}) {
        SCOPED_TRACE(c.path);
        ChildSettings settings;
        settings.directory = *folder;
        settings.arguments = {"--headless", "--seed", "1"};
        settings.arguments.insert(settings.arguments.end(), c.arguments.begin(), c.arguments.end());
        expect_cannot_write(run_locus(settings), c.path);
        EXPECT_FALSE(fs::exists(*folder / c.path));
    }
}

// The picture is written last, after the trace and before the text screen;
// when it cannot be written, the others are still written whole, and of the
// picture nothing is left behind, not even part of one.
TEST(EnvironmentFaults, a_shot_that_cannot_be_written_fails_clearly_and_leaves_no_partial_file) {
    test::TemporaryFolder const own;
    auto const& folder = own.path();
    auto const full_device = folder / "full";
    fs::create_symlink("/dev/full", full_device);
    struct Case {
        std::string name;
        fs::path shot;
        std::optional<rlim_t> file_size_limit;
        // The path as the message shows it, where it differs.
        std::string shown;
    };
    std::vector<Case> const cases = {
        {"in a folder that does not exist", folder / "missing" / "s.png", std::nullopt, ""},
        {"a folder itself", folder, std::nullopt, ""},
        {"a full device", full_device, std::nullopt, ""},
        // The picture is about two kilobytes, the trace a few hundred bytes;
        // the text screen, larger than either, is left out here.
        {"on a disk that fills up part way", folder / "partial.png", 1024, ""},
        // A line break in the name is shown escaped: the message stays one
        // line.
        {"in a missing folder whose name has a line break", folder / "no\nsuch" / "s.png",
         std::nullopt, (folder / "no\\nsuch" / "s.png").string()},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const trace = folder / "t.jsonl";
        auto const text = folder / "t.txt";
        fs::remove(trace);
        fs::remove(text);
        ChildSettings settings;
        settings.arguments = {"--headless", "--seed",       "1",      "--keys",       "1",
                              "--trace",    trace.string(), "--shot", c.shot.string()};
        if (!c.file_size_limit) {
            settings.arguments.insert(settings.arguments.end(), {"--text", text.string()});
        }
        settings.file_size_limit = c.file_size_limit;
        expect_cannot_write(run_locus(settings), c.shown.empty() ? c.shot.string() : c.shown);
        EXPECT_TRUE(trace_is_whole(trace));
        if (!c.file_size_limit) {
            auto const screen = read_file(text);
            EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 26)
                << "the text screen, all 26 rows";
        }
    }
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_FALSE(fs::exists(folder / "partial.png"));
    EXPECT_TRUE(fs::is_symlink(full_device)) << "a device is written to, never removed";
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST(EnvironmentFaults,
     a_trace_that_cannot_be_written_fails_clearly_and_the_picture_is_still_written) {
    test::TemporaryFolder const own;
    auto const& folder = own.path();
    auto const full_device = folder / "full";
    fs::create_symlink("/dev/full", full_device);
    auto const shot = folder / "s.png";
    ChildSettings settings;
    settings.arguments = {
        "--headless",         "--seed", "1",          "--keys", "10{Enter}", "--trace",
        full_device.string(), "--shot", shot.string()};
    auto const child = run_locus(settings);
    expect_cannot_write(child, full_device.string());
    EXPECT_NE(child.errors.find("No space left on device"), std::string::npos) << child.errors;
    EXPECT_TRUE(fs::is_symlink(full_device));
    EXPECT_GT(fs::file_size(shot), 0u);
}

// A {shot} in the key script that fails ends the run there: the keys after
// it are not typed.
TEST(EnvironmentFaults, a_failed_shot_in_the_key_script_stops_the_run_before_the_next_key) {
    test::TemporaryFolder const own;
    auto const& folder = own.path();
    auto const trace = folder / "t.jsonl";
    auto const missing = folder / "missing" / "k.png";
    ChildSettings settings;
    settings.arguments = {
        "--headless", "--seed",      "1", "--keys", "1{shot " + missing.string() + "}5{Enter}",
        "--trace",    trace.string()};
    expect_cannot_write(run_locus(settings), missing.string());
    auto const lines = read_file(trace);
    EXPECT_EQ(lines.find("\"key\":\"5\""), std::string::npos) << lines;
    EXPECT_TRUE(trace_is_whole(trace));
}

TEST(EnvironmentFaults, no_display_is_a_clear_error_with_status_1) {
    ChildSettings settings;
    settings.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    settings.set = {{"SDL_VIDEODRIVER", "x11"}};
    settings.arguments = {"--seed", "1"};
    auto const child = run_locus(settings);
    if (child.errors.find("this build has no window") != std::string::npos) {
        GTEST_SKIP() << "built without the window";
    }
    EXPECT_EQ(child.status, 1);
    EXPECT_TRUE(child.errors.starts_with("locus: cannot open a window: ")) << child.errors;
    EXPECT_EQ(child.errors.find('\n'), child.errors.size() - 1) << "one line: " << child.errors;
}

}  // namespace
