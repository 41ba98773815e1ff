#include "x11/stop_signals.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#ifndef _WIN32
#include <pthread.h>
#include <unistd.h>
#endif

namespace runtime::sdl2 {
namespace {

using namespace std::chrono_literals;

// How long the run has to end after a stop signal before the watcher ends the
// process: a frame is plenty for every wait of the lesson, so this is only
// reached when something does not answer. An error box, once the run has
// ended, gets a shorter one.
constexpr auto RunGrace = 2s;
constexpr auto ReportGrace = 500ms;

std::atomic<int> received_signal{0};

// Whether SDL's event queue exists, guarded so that it is not shut down while
// the watcher posts to it.
std::mutex sdl_events_mutex;
bool sdl_events_running = false;

void post_quit_locked() {
    if (sdl_events_running && received_signal.load() != 0) {
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    }
}

}  // namespace

int stop_signal() { return received_signal.load(); }

char const* stop_signal_name(int signal) {
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
#ifdef SIGHUP
    case SIGHUP: return "SIGHUP";
#endif
    default: return "";
    }
}

void StopSignals::set_sdl_events(bool running) {
    std::lock_guard const lock(sdl_events_mutex);
    sdl_events_running = running;
    post_quit_locked();
}

#ifndef _WIN32

struct StopSignals::Watcher {
    sigset_t signals{};
    sigset_t saved_mask{};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::atomic<int> finishing_status{-1};
    std::thread thread;

    void run() {
        for (;;) {
            int signal = 0;
            if (sigwait(&signals, &signal) != 0) {
                continue;
            }
            std::unique_lock lock(mutex);
            if (done) {
                return;
            }
            auto expected = 0;
            if (!received_signal.compare_exchange_strong(expected, signal)) {
                // A second signal changes nothing: the first is being answered.
                continue;
            }
            {
                std::lock_guard const events(sdl_events_mutex);
                post_quit_locked();
            }
            auto const grace = finishing_status.load() >= 0 ? ReportGrace : RunGrace;
            if (ended.wait_for(lock, grace, [this] { return done; })) {
                return;
            }
            if (auto const status = finishing_status.load(); status >= 0) {
                _exit(status);
            }
            // Ends the process as the signal would have without us.
            std::signal(signal, SIG_DFL);
            sigset_t only{};
            sigemptyset(&only);
            sigaddset(&only, signal);
            pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
            raise(signal);
            _exit(128 + signal);
        }
    }
};

StopSignals::StopSignals() : m_watcher(std::make_unique<Watcher>()) {
    auto& watcher = *m_watcher;
    sigemptyset(&watcher.signals);
    for (auto const signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&watcher.signals, signal);
    }
    pthread_sigmask(SIG_BLOCK, &watcher.signals, &watcher.saved_mask);
    watcher.thread = std::thread([&watcher] { watcher.run(); });
}

StopSignals::~StopSignals() {
    auto& watcher = *m_watcher;
    {
        std::lock_guard const lock(watcher.mutex);
        watcher.done = true;
    }
    watcher.ended.notify_all();
    // Wakes the watcher's sigwait; the signal is directed at that thread, so
    // it ends with it should the watcher be past its wait.
    pthread_kill(watcher.thread.native_handle(), SIGTERM);
    watcher.thread.join();
    pthread_sigmask(SIG_SETMASK, &watcher.saved_mask, nullptr);
}

void StopSignals::finishing(int status) { m_watcher->finishing_status.store(status); }

StopSignalsBlocked::StopSignalsBlocked() {
    sigset_t signals{};
    sigemptyset(&signals);
    for (auto const signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&signals, signal);
    }
    pthread_sigmask(SIG_BLOCK, &signals, &m_saved_mask);
}

StopSignalsBlocked::~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_saved_mask, nullptr); }

#else

// Windows has no such signals to block; Ctrl+C there comes through SDL.
struct StopSignals::Watcher {};
StopSignals::StopSignals() = default;
StopSignals::~StopSignals() = default;
void StopSignals::finishing(int) {}
StopSignalsBlocked::StopSignalsBlocked() = default;
StopSignalsBlocked::~StopSignalsBlocked() = default;

#endif

}  // namespace runtime::sdl2
