#pragma once

// The signals that ask the window's run to end: SIGTERM (a session ending, a
// supervisor, `kill`), SIGINT (Ctrl+C in the terminal it was started from)
// and SIGHUP (that terminal closed, a logout).
//
// They are taken by a thread of their own, never by a handler that
// interrupts the program: while a StopSignals object lives, the three are
// blocked in the thread that made it and so in every thread started after
// (SDL's, the sound's), and the watcher thread waits for them with sigwait.
// The first one received is remembered (stop_signal()) and, once SDL's
// events run, posted as an SDL_QUIT event, which also wakes a wait for
// events that has no timeout. So every event loop ends the run on it: the
// window's pump turns it into a stop for the reason "signal", and a loop of
// its own (an error box) sees SDL_QUIT like any quit request, and can ask
// stop_signal() whether it came from a signal.
//
// Should the run not have ended a grace time after the signal (the window
// system not answering, a box that does not read SDL's events), the watcher
// ends the process: with the status given to finishing() when the run had
// already ended, else by the signal itself (status 128 + N in a shell).

#include <memory>

#ifndef _WIN32
#include <csignal>
#endif

namespace runtime::sdl2 {

// The first stop signal received (SIGTERM, SIGINT, SIGHUP), or 0.
int stop_signal();

// The name of a stop signal, "SIGTERM"; empty for any other number.
char const* stop_signal_name(int signal);

class StopSignals {
public:
    // One at a time in a process. Call it before any other thread starts.
    StopSignals();
    // Stops the watcher and unblocks the signals; a stop signal received
    // before stays remembered.
    ~StopSignals();
    StopSignals(StopSignals const&) = delete;
    StopSignals& operator=(StopSignals const&) = delete;

    // Whether the watcher posts SDL_QUIT: on while SDL's event queue exists,
    // off before it is shut down. Posts one at once for a signal that came
    // before.
    static void set_sdl_events(bool running);

    // The run has ended with this status and only its error report is left;
    // a stop signal now ends the process with it after a short grace.
    void finishing(int status);

private:
    struct Watcher;
    std::unique_ptr<Watcher> m_watcher;
};

// Blocks the stop signals in this thread while it lives, and so in every
// thread started meanwhile: for what starts threads before the window's run
// makes its StopSignals (the class server), so that a signal waits for the
// watcher instead of ending the process in one of those threads.
class StopSignalsBlocked {
public:
    StopSignalsBlocked();
    ~StopSignalsBlocked();
    StopSignalsBlocked(StopSignalsBlocked const&) = delete;
    StopSignalsBlocked& operator=(StopSignalsBlocked const&) = delete;

private:
#ifndef _WIN32
    sigset_t m_saved_mask{};
#endif
};

}  // namespace runtime::sdl2
