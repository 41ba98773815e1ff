// Measures the lesson in a real window from outside, as a pupil would meet it:
// it starts the program in an X server (Xvfb), types with the XTest
// extension, watches the window's pixels with XGetImage and the program's
// trace file, and reads the process's CPU time and peak memory from /proc.
//
//   locus_window_probe timing|pause|startup [--idle-seconds S] [--samples N]
//                      [--server-pid PID] -- PROGRAM [ARGUMENT]...
//
// startup: exec to the window mapped (the backend paints the window black
// before it shows it, so this is the first frame on screen) and to the menu
// on screen, and the memory at the menu; then the window is closed.
// timing: start-up (exec to the window mapped, and to the menu on screen),
// CPU at the menu, at the two-line distance prompt and at the end prompt,
// the two-line demonstration's wall time against its virtual time and the
// CPU it takes, and the peak resident memory.
// pause: the delay from an F1 press during the two-line demonstration to the
// pause text on screen, N times.
//
// The program must show its picture at scale 1 (pass --scale 1), so the
// window's pixels are the picture's. Every figure is printed as one line
// "name value unit".

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double FrameMs = 1000.0 / 60.0;
// Where the pictures' texts stand, in window pixels at scale 1: the menu's
// first line (row 6 from column 20) and row 22 from column 7, where both the
// demonstration's hint and the pause text are printed.
struct Region {
    int x_px;
    int y_px;
    int width_px;
    int height_px;
};
constexpr Region MenuLine{160, 96, 320, 16};
constexpr Region PauseRow{56, 352, 448, 16};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double milliseconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void sleep_ms(double milliseconds) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(milliseconds));
}

void print_figure(std::string const& name, double value, std::string const& unit) {
    std::printf("%s %.3f %s\n", name.c_str(), value, unit.c_str());
    std::fflush(stdout);
}

// ---- /proc ----

// User plus system CPU time of the whole process, all threads, in seconds.
double cpu_seconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses; the fields after it
    // start behind the last ')'. utime and stime are fields 14 and 15.
    auto const close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) {
            utime = std::stoll(field);
        } else if (number == 15) {
            stime = std::stoll(field);
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A field of /proc/PID/status in kB, such as VmHWM (peak resident memory).
double status_kilobytes(pid_t pid, std::string const& name) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(name + ":", 0) == 0) {
            return std::stod(line.substr(name.size() + 1));
        }
    }
    return 0;
}

int thread_count(pid_t pid) { return static_cast<int>(status_kilobytes(pid, "Threads")); }

// ---- The program's trace, read as it grows ----

struct TraceLine {
    std::string text;
    Clock::time_point seen;
    double virtual_s = 0;
};

class TraceWatch {
public:
    explicit TraceWatch(std::string path) : m_path(std::move(path)) {}

    // Waits until a line holding every needle has been written, and returns
    // it with the wall time at which it was first seen.
    std::optional<TraceLine> wait_for(std::vector<std::string> const& needles, double timeout_s) {
        auto const start = Clock::now();
        for (;;) {
            read_new_lines();
            for (auto& line : m_lines) {
                if (line.used) {
                    continue;
                }
                auto const all =
                    std::all_of(needles.begin(), needles.end(), [&](auto const& needle) {
                        return line.value.text.find(needle) != std::string::npos;
                    });
                if (all) {
                    line.used = true;
                    return line.value;
                }
            }
            if (seconds_since(start) > timeout_s) {
                return std::nullopt;
            }
            sleep_ms(0.5);
        }
    }

    // Takes in what has been written since the last look, so that each line's
    // time of sighting is close to when it was written.
    void read_new_lines() {
        std::ifstream file(m_path, std::ios::binary);
        file.seekg(static_cast<std::streamoff>(m_offset));
        std::string chunk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto const now = Clock::now();
        m_pending += chunk;
        m_offset += chunk.size();
        for (auto end = m_pending.find('\n'); end != std::string::npos;
             end = m_pending.find('\n')) {
            TraceLine line{m_pending.substr(0, end), now, 0};
            auto const at = line.text.find("\"t\":");
            if (at != std::string::npos) {
                line.virtual_s = std::stod(line.text.substr(at + 4));
            }
            m_lines.push_back({line, false});
            m_pending.erase(0, end + 1);
        }
    }

private:
    struct Entry {
        TraceLine value;
        bool used;
    };
    std::string m_path;
    std::size_t m_offset = 0;
    std::string m_pending;
    std::vector<Entry> m_lines;
};

// ---- The X server ----

class XSession {
public:
    XSession() : m_display(XOpenDisplay(nullptr)) {
        if (m_display == nullptr) {
            throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
        }
        int event_base = 0;
        int error_base = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(m_display, &event_base, &error_base, &major, &minor)) {
            throw std::runtime_error("the X server has no XTest extension");
        }
        m_root = XDefaultRootWindow(m_display);
        // Map notifications of every new top-level window.
        XSelectInput(m_display, m_root, SubstructureNotifyMask);
        // Reading a window that is going away is an error the probe can
        // live with: it only gets no pixels.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XSync(m_display, False);
    }
    ~XSession() { XCloseDisplay(m_display); }
    XSession(XSession const&) = delete;
    XSession& operator=(XSession const&) = delete;

    // The next top-level window mapped, waiting up to the timeout for it.
    std::optional<Window> wait_for_map(double timeout_s) {
        auto const start = Clock::now();
        for (;;) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == MapNotify && !event.xmap.override_redirect) {
                    return event.xmap.window;
                }
            }
            auto const left_ms = static_cast<int>((timeout_s - seconds_since(start)) * 1000);
            if (left_ms <= 0) {
                return std::nullopt;
            }
            pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
            poll(&connection, 1, std::min(left_ms, 5));
        }
    }

    // The region's pixels as 0xRRGGBB; empty when the window cannot be read.
    std::vector<std::uint32_t> pixels(Window window, Region const& region) {
        std::vector<std::uint32_t> result;
        auto* image = XGetImage(m_display, window, region.x_px, region.y_px,
                                static_cast<unsigned>(region.width_px),
                                static_cast<unsigned>(region.height_px), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return result;
        }
        result.reserve(static_cast<std::size_t>(region.width_px) *
                       static_cast<std::size_t>(region.height_px));
        for (int y = 0; y < region.height_px; ++y) {
            for (int x = 0; x < region.width_px; ++x) {
                result.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFFu));
            }
        }
        XDestroyImage(image);
        return result;
    }

    void focus(Window window) {
        XSetInputFocus(m_display, window, RevertToPointerRoot, CurrentTime);
        XSync(m_display, False);
    }

    // Presses and releases the key of a keysym; the press reaches the
    // server before this returns.
    void tap(KeySym keysym) {
        press(keysym);
        release(keysym);
    }
    void press(KeySym keysym) { fake(keysym, True); }
    void release(KeySym keysym) { fake(keysym, False); }

    // Asks the window to close, as a window manager's close button does.
    void request_close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XSync(m_display, False);
    }

private:
    void fake(KeySym keysym, Bool down) {
        auto const keycode = XKeysymToKeycode(m_display, keysym);
        XTestFakeKeyEvent(m_display, keycode, down, CurrentTime);
        XSync(m_display, False);
    }

    Display* m_display;
    Window m_root = 0;
};

// ---- The program under test ----

class Program {
public:
    Program(std::vector<std::string> const& command, std::string const& trace_path) {
        std::vector<std::string> arguments = command;
        arguments.push_back("--trace");
        arguments.push_back(trace_path);
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        started = Clock::now();
        m_pid = fork();
        if (m_pid == 0) {
            execv(argv[0], argv.data());
            std::perror("locus_window_probe: exec");
            std::_Exit(127);
        }
        if (m_pid < 0) {
            throw std::runtime_error("cannot start the program");
        }
    }
    ~Program() {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Program(Program const&) = delete;
    Program& operator=(Program const&) = delete;

    pid_t pid() const { return m_pid; }

    // The exit status, or nothing when the program is still running after
    // the timeout.
    std::optional<int> wait_exit(double timeout_s) {
        auto const start = Clock::now();
        for (;;) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (seconds_since(start) > timeout_s) {
                return std::nullopt;
            }
            sleep_ms(5);
        }
    }

    Clock::time_point started;

private:
    pid_t m_pid = -1;
    bool m_exited = false;
};

struct Settings {
    std::string scenario;
    double idle_s = 10;
    int samples = 5;
    pid_t server_pid = 0;
    std::vector<std::string> command;
};

bool any_lit(std::vector<std::uint32_t> const& pixels) {
    return std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t rgb) { return rgb != 0; });
}

// Starts the program and waits for its window and its menu. Returns the
// window.
Window start_up(XSession& x, Program& program, bool report) {
    auto window = x.wait_for_map(10);
    if (!window) {
        throw std::runtime_error("no window was mapped within 10 s");
    }
    auto const mapped = Clock::now();
    Clock::time_point menu_shown;
    for (;;) {
        if (any_lit(x.pixels(*window, MenuLine))) {
            menu_shown = Clock::now();
            break;
        }
        if (seconds_since(mapped) > 10) {
            throw std::runtime_error("the menu did not appear within 10 s");
        }
        // Should the program map another window, the menu is looked for there.
        if (auto const next = x.wait_for_map(0.00025)) {
            window = next;
        }
    }
    if (report) {
        print_figure("start_to_window_mapped", milliseconds_between(program.started, mapped), "ms");
        print_figure("start_to_menu_on_screen", milliseconds_between(program.started, menu_shown),
                     "ms");
    }
    x.focus(*window);
    return *window;
}

// CPU use over an idle interval, in percent of one core.
double idle_cpu_percent(pid_t pid, double seconds) {
    auto const cpu_before = cpu_seconds(pid);
    auto const start = Clock::now();
    sleep_ms(seconds * 1000);
    return 100 * (cpu_seconds(pid) - cpu_before) / seconds_since(start);
}

TraceLine need(std::optional<TraceLine> line, std::string const& what) {
    if (!line) {
        throw std::runtime_error("the trace never showed " + what);
    }
    return *line;
}

int run_timing(Settings const& settings, XSession& x, std::string const& trace_path) {
    TraceWatch trace(trace_path);
    Program program(settings.command, trace_path);
    auto const pid = program.pid();
    start_up(x, program, true);
    print_figure("rss_at_menu", status_kilobytes(pid, "VmRSS") / 1024, "MB");
    print_figure("threads", thread_count(pid), "");

    sleep_ms(200);
    print_figure("cpu_at_menu", idle_cpu_percent(pid, settings.idle_s), "%");

    x.tap(XK_2);
    need(trace.wait_for({"\"stage\":\"two-line\""}, 10), "the two-line lesson");
    // The figure is drawn and the prompt is waiting well within this.
    sleep_ms(500);
    print_figure("cpu_at_distance_prompt", idle_cpu_percent(pid, settings.idle_s), "%");

    x.tap(XK_0);
    x.tap(XK_Return);
    auto const started = need(trace.wait_for({"\"event\":\"key\"", "\"Enter\""}, 10), "Enter");
    auto const cpu_start = cpu_seconds(pid);
    auto const server_cpu_start = settings.server_pid > 0 ? cpu_seconds(settings.server_pid) : 0.0;
    auto const ended =
        need(trace.wait_for({"\"stage\":\"end-prompt\""}, 120), "the end of the demonstration");
    auto const cpu_end = cpu_seconds(pid);
    auto const server_cpu_end = settings.server_pid > 0 ? cpu_seconds(settings.server_pid) : 0.0;
    auto const wall_s = milliseconds_between(started.seen, ended.seen) / 1000;
    auto const virtual_s = ended.virtual_s - started.virtual_s;
    print_figure("demonstration_virtual", virtual_s, "s");
    print_figure("demonstration_wall", wall_s, "s");
    print_figure("demonstration_wall_vs_virtual", 100 * (wall_s - virtual_s) / virtual_s, "%");
    print_figure("cpu_during_demonstration", 100 * (cpu_end - cpu_start) / wall_s, "%");
    if (settings.server_pid > 0) {
        print_figure("x_server_cpu_during_demonstration",
                     100 * (server_cpu_end - server_cpu_start) / wall_s, "%");
    }

    sleep_ms(500);
    print_figure("cpu_at_end_prompt", idle_cpu_percent(pid, settings.idle_s), "%");
    print_figure("peak_rss", status_kilobytes(pid, "VmHWM") / 1024, "MB");
    print_figure("cpu_total", cpu_seconds(pid), "s");

    x.tap(XK_1);
    auto const status = program.wait_exit(10);
    if (!status || *status != 0) {
        throw std::runtime_error("the program did not end with status 0 after \"1\"");
    }
    return 0;
}

int run_startup(Settings const& settings, XSession& x, std::string const& trace_path) {
    Program program(settings.command, trace_path);
    auto const window = start_up(x, program, true);
    auto const pid = program.pid();
    print_figure("rss_at_menu", status_kilobytes(pid, "VmRSS") / 1024, "MB");
    print_figure("peak_rss_at_menu", status_kilobytes(pid, "VmHWM") / 1024, "MB");
    print_figure("threads", thread_count(pid), "");
    x.request_close(window);
    if (program.wait_exit(5) != 0) {
        throw std::runtime_error("the program did not close with status 0");
    }
    return 0;
}

int run_pause(Settings const& settings, XSession& x, std::string const& trace_path) {
    TraceWatch trace(trace_path);
    Program program(settings.command, trace_path);
    auto const window = start_up(x, program, false);
    x.tap(XK_2);
    need(trace.wait_for({"\"stage\":\"two-line\""}, 10), "the two-line lesson");
    sleep_ms(500);
    x.tap(XK_0);
    x.tap(XK_Return);
    auto armed_from = need(trace.wait_for({"\"event\":\"key\"", "\"Enter\""}, 10), "Enter").seen;
    std::vector<double> delays_ms;
    // When the program took the key from the window system, by its trace.
    std::vector<double> taken_ms;
    int misses = 0;
    while (static_cast<int>(delays_ms.size()) < settings.samples && misses < settings.samples) {
        // A pause leaves the trap disarmed until the next step begins, at
        // most one step (a 1000000-poll wait, 1 s) later.
        // The press is moved through one frame over the samples, so that
        // they do not all fall at the same point of the frame.
        auto const attempt = static_cast<double>(delays_ms.size()) + misses;
        auto const ready = armed_from + std::chrono::milliseconds(1300) +
                           std::chrono::microseconds(
                               static_cast<long>(1000 * FrameMs * attempt / settings.samples));
        std::this_thread::sleep_until(ready);
        auto const before = x.pixels(window, PauseRow);
        x.press(XK_F1);
        auto const pressed = Clock::now();
        std::optional<Clock::time_point> shown;
        while (milliseconds_between(pressed, Clock::now()) < 500) {
            auto const now = x.pixels(window, PauseRow);
            if (!now.empty() && now != before) {
                shown = Clock::now();
                break;
            }
            trace.read_new_lines();
            sleep_ms(0.2);
        }
        x.release(XK_F1);
        auto const taken = trace.wait_for({"\"event\":\"key\"", "\"F1\""}, 1);
        auto const paused = trace.wait_for({"\"event\":\"pause\""}, 1);
        if (!shown || !taken || !paused) {
            ++misses;
            armed_from = Clock::now();
            continue;
        }
        taken_ms.push_back(milliseconds_between(pressed, taken->seen));
        delays_ms.push_back(milliseconds_between(pressed, *shown));
        sleep_ms(100);
        x.tap(XK_space);
        armed_from = need(trace.wait_for({"\"event\":\"resume\""}, 5), "the resume").seen;
    }
    if (delays_ms.empty()) {
        throw std::runtime_error("no F1 press showed the pause text");
    }
    for (std::size_t index = 0; index < delays_ms.size(); ++index) {
        print_figure("f1_to_key_taken_" + std::to_string(index + 1), taken_ms[index], "ms");
        print_figure("f1_to_pause_text_" + std::to_string(index + 1), delays_ms[index], "ms");
    }
    auto sorted = delays_ms;
    std::sort(sorted.begin(), sorted.end());
    print_figure("f1_to_pause_text_median", sorted[sorted.size() / 2], "ms");
    print_figure("f1_to_pause_text_max", sorted.back(), "ms");
    print_figure("f1_to_pause_text_max_frames", sorted.back() / FrameMs, "frames");
    print_figure("f1_missed", misses, "");
    x.request_close(window);
    program.wait_exit(5);
    return 0;
}

Settings parse(int argc, char** argv) {
    Settings settings;
    int index = 1;
    if (index < argc) {
        settings.scenario = argv[index++];
    }
    for (; index < argc; ++index) {
        std::string const option = argv[index];
        if (option == "--") {
            for (++index; index < argc; ++index) {
                settings.command.emplace_back(argv[index]);
            }
            break;
        }
        if (index + 1 >= argc) {
            throw std::invalid_argument("missing value after " + option);
        }
        std::string const value = argv[++index];
        if (option == "--idle-seconds") {
            settings.idle_s = std::stod(value);
        } else if (option == "--samples") {
            settings.samples = std::stoi(value);
        } else if (option == "--server-pid") {
            settings.server_pid = static_cast<pid_t>(std::stoi(value));
        } else {
            throw std::invalid_argument("unknown option " + option);
        }
    }
    if ((settings.scenario != "timing" && settings.scenario != "pause" &&
         settings.scenario != "startup") ||
        settings.command.empty()) {
        throw std::invalid_argument(
            "usage: locus_window_probe timing|pause|startup [--idle-seconds S] [--samples N] "
            "[--server-pid PID] -- PROGRAM [ARGUMENT]...");
    }
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        auto const settings = parse(argc, argv);
        std::string trace_path = "/tmp/locus_window_probe_XXXXXX";
        auto const descriptor = mkstemp(trace_path.data());
        if (descriptor < 0) {
            throw std::runtime_error("cannot create a trace file");
        }
        close(descriptor);
        XSession x;
        auto const status = settings.scenario == "timing"    ? run_timing(settings, x, trace_path)
                            : settings.scenario == "startup" ? run_startup(settings, x, trace_path)
                                                             : run_pause(settings, x, trace_path);
        unlink(trace_path.c_str());
        return status;
    } catch (std::exception const& error) {
        std::cerr << "locus_window_probe: " << error.what() << '\n';
        return 1;
    }
}
