#pragma once

// Runs a program as a process of its own, for the tests that look at its
// exit status and what it wrote to stderr (the library locus_test_support).

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test {

struct ChildRun {
    std::string program;
    std::vector<std::string> arguments;
    std::filesystem::path directory = std::filesystem::current_path();
    int stdin_fd = -1;               // default: the test's own
    int stdout_fd = -1;              // default: /dev/null
    bool errors_to_stdout = false;   // stderr on the stdout_fd too, as a shell's 2>&1
    std::vector<std::string> unset;  // variables to remove
    std::vector<std::pair<std::string, std::string>> set;  // variables to set
    // The largest file the child may write, as a full disk would stop it: a
    // write past it then fails with EFBIG instead of killing the process.
    std::optional<rlim_t> file_size_limit;
    // As a shell would start it: with SIGPIPE at its default.
    bool default_sigpipe = false;
};

// Starts the run with its stderr in ERRORS_PATH; the process id, or -1.
pid_t start_child(ChildRun const& run, std::filesystem::path const& errors_path);

// Waits for the process: its exit status, or 128 and the signal, as a shell
// reports it; -1, and the test's failure, when it could not be run.
int wait_for_child(pid_t pid, std::string const& program);

// Runs `check` in a process of its own (a fork of the test) in which no file
// may grow past `limit_bytes`: a write past it fails with EFBIG, as on a
// full disk. Whether check returned true there.
bool passes_with_file_size_limit(rlim_t limit_bytes, std::function<bool()> const& check);

}  // namespace test
