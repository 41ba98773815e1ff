/*
 * Starts child processes with fork and turns what waitpid reports into one plain result. The pid
 * from start_child goes to wait_for_child, which also reaps the process, while the file size check
 * forks, runs its function and waits in a single call.
 */
#include "child_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace test {

pid_t start_child(ChildRun const& run, std::filesystem::path const& errors_path) {
    // Everything the child needs is made before the fork.
    std::vector<std::string> arguments = {run.program};
    arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
    // These pointers refer to the strings in arguments, so that vector must not change before
    // execv.
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    auto const pid = fork();
    if (pid == 0) {
        // Opened before chdir, so a relative errors_path is resolved in the test's own directory.
        auto const errors = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        auto const out = run.stdout_fd >= 0 ? run.stdout_fd : open("/dev/null", O_WRONLY);
        if (errors < 0 || out < 0 || dup2(run.errors_to_stdout ? out : errors, STDERR_FILENO) < 0 ||
            dup2(out, STDOUT_FILENO) < 0 ||
            (run.stdin_fd >= 0 && dup2(run.stdin_fd, STDIN_FILENO) < 0) ||
            chdir(run.directory.c_str()) != 0) {
            // 120 marks a failed setup and 121 a failed execv. _exit skips the exit handlers and
            // buffered output inherited from the test.
            _exit(120);
        }
        for (auto const& name : run.unset) {
            unsetenv(name.c_str());
        }
        for (auto const& [name, value] : run.set) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        if (run.file_size_limit) {
            // An ignored signal stays ignored across execv, so the program sees EFBIG.
            signal(SIGXFSZ, SIG_IGN);
            rlimit const limit{*run.file_size_limit, *run.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (run.default_sigpipe) {
            signal(SIGPIPE, SIG_DFL);
        }
        execv(argv[0], argv.data());
        _exit(121);
    }
    return pid;
}

bool passes_with_file_size_limit(rlim_t limit_bytes, std::function<bool()> const& check) {
    auto const pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit const limit{limit_bytes, limit_bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

int wait_for_child(pid_t pid, std::string const& program) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        ADD_FAILURE() << "could not run " << program;
        return -1;
    }
    // A child killed by SIGKILL, signal 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace test
