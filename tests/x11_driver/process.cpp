/*
 * Starts a child program, waits for it with a bound, ends it, and reads process figures from
 * /proc. The constructor prepares arguments, environment and output files, forks, and keeps the
 * pid and, where the kernel offers one, a pidfd. wait_exit, terminate and the destructor all end
 * up in reap, the one place that calls waitpid and stores m_status. Once m_status is set the pid
 * is neither signalled nor waited for again, since the kernel may have given it to another
 * process.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace x11_driver {

namespace {

std::string proc_file(int pid, char const* name) {
    return "/proc/" + std::to_string(pid) + "/" + name;
}

// The name of a NAME=VALUE environment entry.
std::string_view variable_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Gives -1 for an empty path, which the constructor takes as "leave this stream as it is".
// O_CLOEXEC keeps this descriptor out of the executed program; the copy that dup2 makes does not
// carry the flag, so the redirected stream stays open there.
int open_output(std::string const& path) {
    if (path.empty()) {
        return -1;
    }
    auto const descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        throw std::runtime_error("cannot write " + path);
    }
    return descriptor;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> utf8_locale_setting(char const* lc_all,
                                                                       char const* lc_ctype,
                                                                       char const* lang) {
    std::string locale;
    // An empty variable counts as unset: with LC_ALL="" and LANG=ja_JP.UTF-8 the loop goes on to
    // LANG.
    for (auto const* value : {lc_all, lc_ctype, lang}) {
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    std::transform(locale.begin(), locale.end(), locale.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto const codeset = locale.find('.');
    if (codeset != std::string::npos) {
        // The codeset ends at an optional '@' modifier: "ja_jp.utf-8@x" has '.' at 5 and '@' at
        // 11, so 5 characters from 6 on give "utf-8". Without '@' the length comes out huge and
        // substr stops at the end of the string.
        auto const name = locale.substr(codeset + 1, locale.find('@', codeset) - codeset - 1);
        if (name == "utf-8" || name == "utf8") {
            return std::nullopt;
        }
    }
    return std::pair<std::string, std::string>{"LC_ALL", "C.UTF-8"};
}

std::optional<std::pair<std::string, std::string>> utf8_locale_setting() {
    return utf8_locale_setting(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

std::optional<double> cpu_seconds(int pid) {
    std::ifstream file(proc_file(pid, "stat"));
    if (!file) {
        return std::nullopt;
    }
    std::string const text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses; the fields after it
    // start behind the last ')', with field 3 (the state). utime and stime
    // are fields 14 and 15, in clock ticks.
    auto const close = text.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    long long ticks = 0;
    // Fields before 14 are read only to be skipped. With 250 ticks of utime, 50 of stime and 100
    // ticks a second the result is 3.0.
    for (int number = 3; number <= 15; ++number) {
        if (!(fields >> field)) {
            return std::nullopt;
        }
        if (number >= 14) {
            char* end = nullptr;
            ticks += std::strtoll(field.c_str(), &end, 10);
            if (*end != '\0') {
                return std::nullopt;
            }
        }
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::optional<double> status_value(int pid, std::string_view field) {
    std::ifstream file(proc_file(pid, "status"));
    for (std::string line; std::getline(file, line);) {
        // The colon must follow the name directly, so that asking for "Vm" does not match
        // "VmRSS:". strtod then skips the blanks before the number and stops at a unit such as
        // "kB".
        if (line.size() > field.size() && line.compare(0, field.size(), field) == 0 &&
            line[field.size()] == ':') {
            char const* start = line.c_str() + field.size() + 1;
            char* end = nullptr;
            auto const value = std::strtod(start, &end);
            if (end == start) {
                return std::nullopt;
            }
            return value;
        }
    }
    return std::nullopt;
}

ChildProcess::ChildProcess(std::vector<std::string> const& command, ChildOptions const& options) {
    if (command.empty()) {
        throw std::invalid_argument("no program to start");
    }
    // exec takes pointers to writable characters, so the command is copied. The pointers in argv
    // stay valid because the copy is not changed after they are taken.
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        auto const name = variable_name(*entry);
        auto const replaced =
            std::any_of(options.set_environment.begin(), options.set_environment.end(),
                        [&](auto const& setting) { return setting.first == name; });
        auto const removed =
            std::find(options.unset_environment.begin(), options.unset_environment.end(), name) !=
            options.unset_environment.end();
        // Only inherited entries are filtered here. The set ones are appended afterwards, so a
        // name that is both set and unset ends up set.
        if (!replaced && !removed) {
            environment.emplace_back(*entry);
        }
    }
    for (auto const& [name, value] : options.set_environment) {
        environment.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    // Everything the child needs is made before the fork: between fork and
    // exec it only moves descriptors and calls exec.
    std::string const failure = "cannot execute " + command.front() + "\n";
    auto const out = open_output(options.stdout_path);
    int err = -1;
    // The destructor does not run for an object whose constructor throws, so the first file has to
    // be closed here when the second cannot be opened.
    try {
        err = open_output(options.stderr_path);
    } catch (...) {
        if (out >= 0) {
            close(out);
        }
        throw;
    }
    m_started = Clock::now();
    m_pid = fork();
    if (m_pid == 0) {
        if ((out >= 0 && dup2(out, STDOUT_FILENO) < 0) ||
            (err >= 0 && dup2(err, STDERR_FILENO) < 0)) {
            // _exit rather than exit: the child holds copies of the parent's stdio buffers and
            // exit handlers, which must not be flushed or run a second time.
            _exit(127);
        }
        // Returns only on failure. The message then goes to standard error, which is already the
        // output file if one was asked for.
        execvpe(argv[0], argv.data(), envp.data());
        auto const written = write(STDERR_FILENO, failure.data(), failure.size());
        static_cast<void>(written);
        _exit(127);
    }
    // The parent's copies are closed before the result of fork is looked at, so a failed fork
    // leaves none open.
    if (out >= 0) {
        close(out);
    }
    if (err >= 0) {
        close(err);
    }
    if (m_pid < 0) {
        throw std::runtime_error("cannot start " + command.front());
    }
    // Without pidfds (kernels before 5.3) the wait falls back to looking
    // every few milliseconds. The system call is made directly: glibc 2.36
    // declares its wrapper without C linkage for C++.
    m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_status) {
        terminate();
    }
    if (m_pidfd >= 0) {
        close(m_pidfd);
    }
}

// Returns whether the status is known. Without blocking, waitpid gives 0 while the child runs,
// which is not m_pid and so reads as false.
bool ChildProcess::reap(bool block) {
    if (m_status) {
        return true;
    }
    int status = 0;
    pid_t result = 0;
    do {
        result = waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result != m_pid) {
        return false;
    }
    // A child ended by SIGTERM (15) gives 143.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds timeout) {
    auto const deadline = Clock::now() + timeout;
    // The look comes before the deadline check, so a timeout of 0 still notices a child that has
    // ended.
    while (!reap(false)) {
        auto const left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        if (m_pidfd >= 0) {
            pollfd ended{m_pidfd, POLLIN, 0};
            // The pidfd turns readable when the child ends. The remaining time was cut to whole
            // milliseconds, hence the + 1, and one wait lasts a second at most: 3 ms left polls
            // for 4, 5000 for 1000. The result of poll is not needed, as the loop asks reap again.
            poll(&ended, 1, static_cast<int>(std::min<long long>(left.count() + 1, 1000)));
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(2)));
        }
    }
    return m_status;
}

int ChildProcess::terminate(std::chrono::milliseconds grace) {
    if (!m_status) {
        kill(m_pid, SIGTERM);
        // wait_exit reaps a child that obeys SIGTERM. SIGKILL cannot be caught or ignored, so the
        // wait after it needs no bound.
        if (!wait_exit(grace)) {
            kill(m_pid, SIGKILL);
            reap(true);
        }
    }
    return *m_status;
}

}  // namespace x11_driver
