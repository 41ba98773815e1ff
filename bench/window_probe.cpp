// Measures the lesson in a real window from outside, as a pupil would meet it:
// it starts the program in an X server (Xvfb), types with the XTest
// extension, watches the window's pixels and the program's trace file, and
// reads the process's CPU time and peak memory from /proc.
//
//   locus_window_probe timing|pause|startup [--idle-seconds S] [--samples N]
//                      [--server-pid PID] [--resize WxH] -- PROGRAM [ARGUMENT]...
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
// window's pixels are the picture's. With --resize, the window is made WxH
// once the menu shows (with no window manager, as large as the screen is the
// same work as full screen), and the picture is looked for where the window
// then shows it, filled sharply. Every figure is printed as one line
// "name value unit".

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "runtime/picture_scale.h"
#include "trace_watch.h"
#include "x11_driver.h"

namespace {

using x11_driver::Clock;
using x11_driver::Rect;
using x11_driver::TraceLine;
using x11_driver::WindowId;
using namespace std::chrono_literals;

constexpr double FrameMs = 1000.0 / 60.0;
// Where the pictures' texts stand, in window pixels at scale 1: the menu's
// first line (row 6 from column 20) and row 22 from column 7, where both the
// demonstration's hint and the pause text are printed.
constexpr Rect MenuLine{160, 96, 320, 16};
constexpr Rect PauseRow{56, 352, 448, 16};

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

// The figures of a process that has ended read as 0.
double cpu_seconds(int pid) { return x11_driver::cpu_seconds(pid).value_or(0); }
double status_megabytes(int pid, char const* field) {
    return x11_driver::status_value(pid, field).value_or(0) / 1024;
}
double thread_count(int pid) { return x11_driver::status_value(pid, "Threads").value_or(0); }

// The program under test, with its trace written to the probe's file.
std::unique_ptr<x11_driver::ChildProcess> start_program(std::vector<std::string> command,
                                                        std::string const& trace_path) {
    command.push_back("--trace");
    command.push_back(trace_path);
    return std::make_unique<x11_driver::ChildProcess>(command);
}

struct Settings {
    std::string scenario;
    double idle_s = 10;
    int samples = 5;
    int server_pid = 0;
    int resize_width_px = 0;
    int resize_height_px = 0;
    std::vector<std::string> command;
};

// Where a part of the picture is in the window: as it is at scale 1, or
// after --resize where the sharp fill puts it.
Rect shown_part(Settings const& settings, Rect const& part) {
    if (settings.resize_width_px <= 0) {
        return part;
    }
    auto const fit = runtime::fit_picture(settings.resize_width_px, settings.resize_height_px,
                                          runtime::FitMode::Sharp);
    auto const across = [&](int x) { return fit.x_px + x * fit.width_px / 640; };
    auto const down = [&](int y) { return fit.y_px + y * fit.height_px / 430; };
    return {across(part.x_px), down(part.y_px),
            across(part.x_px + part.width_px) - across(part.x_px),
            down(part.y_px + part.height_px) - down(part.y_px)};
}

bool any_lit(std::optional<x11_driver::RgbImage> const& image) {
    return image && std::any_of(image->pixels.begin(), image->pixels.end(),
                                [](std::uint32_t rgb) { return rgb != 0; });
}

// The program's own window. Without a window manager it is the top-level
// window that was mapped; a window manager maps a frame of its own at the top
// instead and puts the program's window inside it, where it is found by its
// _NET_WM_PID: first among the window manager's clients, a few round trips,
// and only then in the whole tree, three for each window there (some 30 ms
// under openbox, which would be counted in the time to the menu).
std::optional<WindowId> program_window(x11_driver::Session& x,
                                       x11_driver::ChildProcess const& program) {
    if (auto const client = x.find_client_window(program.pid())) {
        return client;
    }
    return x.find_window(program.pid(), 0ms);
}

// Waits for the program's window and its menu. Returns the window.
WindowId start_up(Settings const& settings, x11_driver::Session& x,
                  x11_driver::ChildProcess const& program, bool report) {
    auto mapped_window = x.wait_for_map(10s);
    if (!mapped_window) {
        throw std::runtime_error("no window was mapped within 10 s");
    }
    auto const mapped = Clock::now();
    Clock::time_point menu_shown;
    // Looked for until found, and again whenever a window is mapped: should
    // the program map another window, the menu is looked for there. The
    // mapped window stands for a program that sets no _NET_WM_PID.
    WindowId found = 0;
    WindowId window = 0;
    for (;;) {
        if (found == 0) {
            found = program_window(x, program).value_or(0);
        }
        window = found != 0 ? found : *mapped_window;
        if (any_lit(x.capture(window, MenuLine))) {
            menu_shown = Clock::now();
            break;
        }
        if (seconds_since(mapped) > 10) {
            throw std::runtime_error("the menu did not appear within 10 s");
        }
        if (auto const next = x.wait_for_map(250us)) {
            mapped_window = next;
            found = 0;
        }
    }
    if (report) {
        print_figure("start_to_window_mapped", milliseconds_between(program.started(), mapped),
                     "ms");
        print_figure("start_to_menu_on_screen", milliseconds_between(program.started(), menu_shown),
                     "ms");
    }
    x.focus(window);
    if (settings.resize_width_px > 0) {
        x.move(window, 0, 0);
        x.resize(window, settings.resize_width_px, settings.resize_height_px);
        sleep_ms(500);
        x.focus(window);
    }
    return window;
}

// What all threads of the process did so far: time on a processor, in
// nanoseconds (/proc/PID/task/TID/schedstat, exact where /proc/PID/stat
// counts in ticks of 10 ms), and wakeups, counted as the context switches
// that /proc/PID/task/TID/status gives (voluntary ones: a sleep that ended;
// involuntary ones: the processor taken away).
struct ThreadCounters {
    double cpu_ns = 0;
    double wakeups = 0;
};

ThreadCounters thread_counters(int pid) {
    ThreadCounters total;
    std::error_code error;
    auto const folder = std::filesystem::path("/proc") / std::to_string(pid) / "task";
    for (auto const& task : std::filesystem::directory_iterator(folder, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double on_cpu_ns = 0;
        if (schedstat >> on_cpu_ns) {
            total.cpu_ns += on_cpu_ns;
        }
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                total.wakeups += std::stod(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

// CPU use over an idle interval, in percent of one core, with the wakeups in
// it, printed as NAME and NAME's wakeups.
void print_idle_figures(std::string const& name, int pid, double seconds) {
    auto const cpu_before = cpu_seconds(pid);
    auto const before = thread_counters(pid);
    auto const start = Clock::now();
    sleep_ms(seconds * 1000);
    auto const after = thread_counters(pid);
    auto const elapsed_s = seconds_since(start);
    print_figure(name, 100 * (cpu_seconds(pid) - cpu_before) / elapsed_s, "%");
    print_figure(name + "_schedstat", 100 * (after.cpu_ns - before.cpu_ns) / 1e9 / elapsed_s, "%");
    print_figure(name + "_wakeups", after.wakeups - before.wakeups, "");
    print_figure(name + "_wakeups_per_s", (after.wakeups - before.wakeups) / elapsed_s, "/s");
}

TraceLine need(std::optional<TraceLine> line, std::string const& what) {
    if (!line) {
        throw std::runtime_error("the trace never showed " + what);
    }
    return *line;
}

int run_timing(Settings const& settings, x11_driver::Session& x, std::string const& trace_path) {
    x11_driver::TraceWatch trace(trace_path);
    auto const program = start_program(settings.command, trace_path);
    auto const pid = program->pid();
    start_up(settings, x, *program, true);
    print_figure("rss_at_menu", status_megabytes(pid, "VmRSS"), "MB");
    print_figure("threads", thread_count(pid), "");

    sleep_ms(200);
    print_idle_figures("cpu_at_menu", pid, settings.idle_s);

    x.tap_key("2");
    need(trace.wait_for({"\"stage\":\"two-line\""}, 10s), "the two-line lesson");
    // The figure is drawn and the prompt is waiting well within this.
    sleep_ms(500);
    print_idle_figures("cpu_at_distance_prompt", pid, settings.idle_s);

    x.tap_key("0");
    x.tap_key("Return");
    auto const started = need(trace.wait_for({"\"event\":\"key\"", "\"Enter\""}, 10s), "Enter");
    auto const cpu_start = cpu_seconds(pid);
    auto const counters_start = thread_counters(pid);
    auto const server_cpu_start = settings.server_pid > 0 ? cpu_seconds(settings.server_pid) : 0.0;
    auto const ended =
        need(trace.wait_for({"\"stage\":\"end-prompt\""}, 120s), "the end of the demonstration");
    auto const cpu_end = cpu_seconds(pid);
    auto const counters_end = thread_counters(pid);
    auto const server_cpu_end = settings.server_pid > 0 ? cpu_seconds(settings.server_pid) : 0.0;
    auto const wall_s = milliseconds_between(started.seen, ended.seen) / 1000;
    auto const virtual_s = ended.virtual_s - started.virtual_s;
    print_figure("demonstration_virtual", virtual_s, "s");
    print_figure("demonstration_wall", wall_s, "s");
    print_figure("demonstration_wall_vs_virtual", 100 * (wall_s - virtual_s) / virtual_s, "%");
    print_figure("cpu_during_demonstration", 100 * (cpu_end - cpu_start) / wall_s, "%");
    print_figure("cpu_during_demonstration_schedstat",
                 100 * (counters_end.cpu_ns - counters_start.cpu_ns) / 1e9 / wall_s, "%");
    print_figure("wakeups_during_demonstration_per_s",
                 (counters_end.wakeups - counters_start.wakeups) / wall_s, "/s");
    if (settings.server_pid > 0) {
        print_figure("x_server_cpu_during_demonstration",
                     100 * (server_cpu_end - server_cpu_start) / wall_s, "%");
    }

    sleep_ms(500);
    print_idle_figures("cpu_at_end_prompt", pid, settings.idle_s);
    print_figure("peak_rss", status_megabytes(pid, "VmHWM"), "MB");
    print_figure("cpu_total", cpu_seconds(pid), "s");

    x.tap_key("1");
    auto const status = program->wait_exit(10s);
    if (!status || *status != 0) {
        throw std::runtime_error("the program did not end with status 0 after \"1\"");
    }
    return 0;
}

int run_startup(Settings const& settings, x11_driver::Session& x, std::string const& trace_path) {
    auto const program = start_program(settings.command, trace_path);
    auto const window = start_up(settings, x, *program, true);
    auto const pid = program->pid();
    print_figure("rss_at_menu", status_megabytes(pid, "VmRSS"), "MB");
    print_figure("peak_rss_at_menu", status_megabytes(pid, "VmHWM"), "MB");
    print_figure("threads", thread_count(pid), "");
    x.request_close(window);
    if (program->wait_exit(5s) != 0) {
        throw std::runtime_error("the program did not close with status 0");
    }
    return 0;
}

int run_pause(Settings const& settings, x11_driver::Session& x, std::string const& trace_path) {
    x11_driver::TraceWatch trace(trace_path);
    auto const program = start_program(settings.command, trace_path);
    auto const window = start_up(settings, x, *program, false);
    x.tap_key("2");
    need(trace.wait_for({"\"stage\":\"two-line\""}, 10s), "the two-line lesson");
    sleep_ms(500);
    x.tap_key("0");
    x.tap_key("Return");
    auto armed_from = need(trace.wait_for({"\"event\":\"key\"", "\"Enter\""}, 10s), "Enter").seen;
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
        auto const before = x.capture(window, shown_part(settings, PauseRow));
        x.press_key("F1");
        auto const pressed = Clock::now();
        std::optional<Clock::time_point> shown;
        while (milliseconds_between(pressed, Clock::now()) < 500) {
            auto const now = x.capture(window, shown_part(settings, PauseRow));
            if (now && now != before) {
                shown = Clock::now();
                break;
            }
            trace.read_new_lines();
            sleep_ms(0.2);
        }
        x.release_key("F1");
        auto const taken = trace.wait_for({"\"event\":\"key\"", "\"F1\""}, 1s);
        auto const paused = trace.wait_for({"\"event\":\"pause\""}, 1s);
        if (!shown || !taken || !paused) {
            ++misses;
            armed_from = Clock::now();
            continue;
        }
        taken_ms.push_back(milliseconds_between(pressed, taken->seen));
        delays_ms.push_back(milliseconds_between(pressed, *shown));
        sleep_ms(100);
        x.tap_key("space");
        armed_from = need(trace.wait_for({"\"event\":\"resume\""}, 5s), "the resume").seen;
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
    program->wait_exit(5s);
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
        } else if (option == "--resize") {
            auto const times = value.find('x');
            if (times == std::string::npos) {
                throw std::invalid_argument("--resize needs WxH");
            }
            settings.resize_width_px = std::stoi(value.substr(0, times));
            settings.resize_height_px = std::stoi(value.substr(times + 1));
        } else if (option == "--server-pid") {
            settings.server_pid = std::stoi(value);
        } else {
            throw std::invalid_argument("unknown option " + option);
        }
    }
    if ((settings.scenario != "timing" && settings.scenario != "pause" &&
         settings.scenario != "startup") ||
        settings.command.empty()) {
        throw std::invalid_argument(
            "usage: locus_window_probe timing|pause|startup [--idle-seconds S] [--samples N] "
            "[--server-pid PID] [--resize WxH] -- PROGRAM [ARGUMENT]...");
    }
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    std::string trace_path;
    try {
        auto const settings = parse(argc, argv);
        trace_path = "/tmp/locus_window_probe_XXXXXX";
        auto const descriptor = mkstemp(trace_path.data());
        if (descriptor < 0) {
            trace_path.clear();
            throw std::runtime_error("cannot create a trace file");
        }
        close(descriptor);
        x11_driver::Session x;
        auto const status = settings.scenario == "timing"    ? run_timing(settings, x, trace_path)
                            : settings.scenario == "startup" ? run_startup(settings, x, trace_path)
                                                             : run_pause(settings, x, trace_path);
        unlink(trace_path.c_str());
        return status;
    } catch (std::exception const& error) {
        if (!trace_path.empty()) {
            unlink(trace_path.c_str());
        }
        std::cerr << "locus_window_probe: " << error.what() << '\n';
        return 1;
    }
}
