// The class server's throughput and the class window's CPU while a class
// posts: Devices devices post at once, as the page does (one event a post,
// each waiting for the answer), EventsEach events each.
//
//   locus_class_server_bench [--devices N] [--events N]
//       the service in this process, with a thread that takes the events as
//       the class view does: events per second
//   locus_class_server_bench --port P --code CODE --pid PID [--devices N] [--events N]
//       against a running `locus --class` on 127.0.0.1:P: events per
//       second, and the CPU the program (PID: window and server) took per
//       second of the posting, from /proc/PID/stat

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "classroom/class_server.h"

namespace {

struct Settings {
    int devices = 40;
    int events = 200;
    std::uint16_t port = 0;
    std::string code = "benchClassCode";
    int pid = 0;
};

std::string line_for(std::string const& device, int seq) {
    if (seq == 1)
        return "{\"device\":\"" + device +
               "\",\"seq\":1,\"event\":\"stage\",\"stage\":\"two-point\",\"AX\":196.48111,\"BX\":"
               "438.89587,"
               "\"HANMIN\":121,\"CM\":9}";
    return "{\"device\":\"" + device + "\",\"seq\":" + std::to_string(seq) +
           ",\"event\":\"point\",\"index\":" + std::to_string(seq - 1) +
           ",\"value\":" + std::to_string(121 + seq % 200) + "}";
}

// The CPU seconds (user and system) that a process has taken, or its main
// thread (the window's) alone.
double cpu_seconds(int pid, bool main_thread_only = false) {
    std::ifstream file("/proc/" + std::to_string(pid) +
                       (main_thread_only ? "/task/" + std::to_string(pid) + "/stat" : "/stat"));
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t const end = text.rfind(')');
    if (end == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stod(field);
        if (i == 15)
            system = std::stod(field);
    }
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Posts every device's events at once, as the page does: the next event
// after the acked one, again after an answer that took nothing (the view
// behind: the inbox full) a millisecond later. The seconds it took, and the
// posts that took nothing or failed.
std::pair<double, int> post_all(Settings const& settings) {
    std::atomic<int> again{0};
    std::vector<std::thread> devices;
    auto const start = std::chrono::steady_clock::now();
    for (int d = 0; d < settings.devices; ++d) {
        devices.emplace_back([&, d] {
            std::string const device = "bench-device-" + std::to_string(d);
            httplib::Client client("127.0.0.1", settings.port);
            client.set_keep_alive(true);
            // As browsers do: each write goes out at once.
            client.set_tcp_nodelay(true);
            std::string const path = "/class/events?class=" + settings.code;
            int acked = 0;
            while (acked < settings.events) {
                httplib::Result const result =
                    client.Post(path.c_str(), line_for(device, acked + 1), "application/x-ndjson");
                int const now =
                    result && result->status == 200 ? std::stoi(result->body.substr(9)) : acked;
                if (now <= acked) {
                    ++again;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                acked = std::max(acked, now);
            }
        });
    }
    for (auto& device : devices)
        device.join();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            again.load()};
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string const option = argv[i];
        std::string const value = argv[i + 1];
        if (option == "--devices")
            settings.devices = std::stoi(value);
        else if (option == "--events")
            settings.events = std::stoi(value);
        else if (option == "--port")
            settings.port = static_cast<std::uint16_t>(std::stoi(value));
        else if (option == "--code")
            settings.code = value;
        else if (option == "--pid")
            settings.pid = std::stoi(value);
    }
    int const total = settings.devices * settings.events;

    if (settings.pid != 0) {
        double const cpu_before = cpu_seconds(settings.pid);
        double const window_before = cpu_seconds(settings.pid, true);
        auto const [seconds, wrong] = post_all(settings);
        double const cpu = cpu_seconds(settings.pid) - cpu_before;
        double const window_cpu = cpu_seconds(settings.pid, true) - window_before;
        std::printf(
            "class window and server: %d devices x %d events in %.3f s: %.0f events/s, "
            "%d posts again; while they posted the program took %.1f%% of one core, its window "
            "thread %.1f%%\n",
            settings.devices, settings.events, seconds, total / seconds, wrong, 100 * cpu / seconds,
            100 * window_cpu / seconds);
        return 0;
    }

    // The service alone, with a taker in the place of the class view.
    classroom::ClassInbox inbox;
    std::mutex mutex;
    std::condition_variable woken;
    bool wake = false;
    bool done = false;
    std::size_t taken = 0;
    inbox.set_waker([&] {
        std::lock_guard const lock(mutex);
        wake = true;
        woken.notify_one();
    });
    std::thread view([&] {
        std::unique_lock lock(mutex);
        while (!done) {
            woken.wait(lock, [&] { return wake || done; });
            wake = false;
            lock.unlock();
            taken += inbox.take().events.size();
            lock.lock();
        }
    });
    // The benchmark posts only: an empty folder is its site.
    std::filesystem::path const site =
        std::filesystem::temp_directory_path() / ("locus-class-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(site);
    classroom::ClassServiceSettings service_settings;
    service_settings.address = "127.0.0.1";
    service_settings.code = settings.code;
    service_settings.site = site;
    std::unique_ptr<classroom::ClassService> service;
    std::string error;
    for (std::uint16_t port = 18800; port < 18900 && !service; ++port) {
        service_settings.port = port;
        service = classroom::start_class_service(service_settings, inbox, error);
    }
    auto const [seconds, wrong] = service
                                      ? (settings.port = service_settings.port, post_all(settings))
                                      : std::pair<double, int>{0, 0};
    service.reset();
    std::filesystem::remove_all(site);
    {
        std::lock_guard const lock(mutex);
        done = true;
        woken.notify_one();
    }
    view.join();
    if (seconds == 0) {
        std::fprintf(stderr, "locus_class_server_bench: %s\n", error.c_str());
        return 1;
    }
    taken += inbox.take().events.size();
    std::printf(
        "class server: %d devices x %d events in %.3f s: %.0f events/s, %zu taken, "
        "%d posts again\n",
        settings.devices, settings.events, seconds, total / seconds, taken, wrong);
    return taken == static_cast<std::size_t>(total) ? 0 : 1;
}
