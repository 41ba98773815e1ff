#pragma once

// Processes started and watched from outside: a child program with its own
// environment and output files, waited for with a bound, and the CPU time and
// memory of any process as /proc tells them.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace x11_driver {

using Clock = std::chrono::steady_clock;

// User plus system CPU time of the whole process, all its threads, in
// seconds; nothing when the process does not exist.
std::optional<double> cpu_seconds(int pid);

// The number that a field of /proc/PID/status starts with, such as VmRSS and
// VmHWM (resident and peak resident memory, in kB) or Threads; nothing when
// the process or the field does not exist.
std::optional<double> status_value(int pid, std::string_view field);

struct ChildOptions {
    // Variables set in the child's environment, on top of this process's.
    std::vector<std::pair<std::string, std::string>> set_environment;
    // Variables taken out of the child's environment.
    std::vector<std::string> unset_environment;
    // Where the child's standard output and error go; empty: this process's.
    std::string stdout_path;
    std::string stderr_path;
};

// The setting that gives a child a UTF-8 locale where this environment has
// none: LC_ALL=C.UTF-8 (built into the C library, no package needed) when
// the first set of LC_ALL, LC_CTYPE and LANG, as the C library takes them,
// names no UTF-8 locale; nothing when it does. Wine turns the command line
// and file names into UTF-16 through the locale, so under POSIX a Japanese
// argument or file name arrives garbled. The arguments are the variables'
// values, null when unset.
std::optional<std::pair<std::string, std::string>> utf8_locale_setting(char const* lc_all,
                                                                       char const* lc_ctype,
                                                                       char const* lang);
// The same for this process's environment.
std::optional<std::pair<std::string, std::string>> utf8_locale_setting();

// A program run as a child of this process. The program is looked for on
// PATH when its name has no slash. The destructor ends a child that still
// runs (SIGTERM, then SIGKILL after a second) and reaps it, so no child
// outlives the object.
class ChildProcess {
public:
    // Throws std::runtime_error when no process could be made; a program
    // that cannot be executed ends at once with status 127.
    explicit ChildProcess(std::vector<std::string> const& command,
                          ChildOptions const& options = {});
    ~ChildProcess();
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;

    int pid() const { return m_pid; }
    // When the process was made, just before the program was executed.
    Clock::time_point started() const { return m_started; }

    // The exit status (128 + N for a death by signal N), or nothing when the
    // process still runs after the timeout. Once it has ended, returns the
    // same status at once on every call.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);

    // Ends the process (SIGTERM, then SIGKILL after the grace time) and
    // returns its status.
    int terminate(std::chrono::milliseconds grace = std::chrono::seconds(1));

private:
    bool reap(bool block);

    int m_pid = -1;
    int m_pidfd = -1;
    std::optional<int> m_status;
    Clock::time_point m_started;
};

}  // namespace x11_driver
