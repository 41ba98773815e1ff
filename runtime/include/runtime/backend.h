#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/keys.h"
#include "runtime/rgb_frame.h"

namespace runtime {

// Why a run stops. Program: the lesson ended itself. Close: the window was
// closed. Script: a scripted run used up its keys. MaxSeconds: a headless run
// reached its virtual time limit. Fault: an error nothing handled. Signal:
// the process was asked to end (SIGTERM, SIGINT, SIGHUP).
enum class StopReason { Program, Close, Script, MaxSeconds, Fault, Signal };

// What a backend may tell the core and ask of it while it pumps events.
class Host {
public:
    virtual ~Host() = default;

    // A key pressed. F1 goes to the key trap; every other key to the queue.
    virtual void press(Key key) = 0;
    // The window's close button: the run ends at the next statement boundary.
    virtual void request_close() = 0;
    // A scripted run is done (Script, MaxSeconds).
    virtual void request_stop(StopReason reason) = 0;

    virtual std::int64_t virtual_now_us() const = 0;
    // True while the program reads the keyboard and finds the queue empty.
    virtual bool waiting_for_keyboard() const = 0;
    virtual bool key_queue_empty() const = 0;
    // The current picture, text layer included, and the text layer as text.
    virtual RgbFrame const& picture() = 0;
    virtual std::string text_dump() const = 0;
    // A mark that grows with every character the program prints, and the
    // text layer as text with only the cells printed after a mark (the
    // others blank): what the program wrote since, without what it left
    // standing around it. A host that keeps no marks gives the whole text.
    virtual std::uint64_t text_writes() const { return 0; }
    virtual std::string text_written_dump(std::uint64_t since) const {
        static_cast<void>(since);
        return text_dump();
    }
};

// What the core needs from a platform: the headless runner, the SDL2 window,
// a browser page. Called on the program's thread only.
class Backend {
public:
    virtual ~Backend() = default;

    // Shows a frame; called only when the picture changed.
    virtual void present(RgbFrame const& frame) = 0;
    // Whether present() shows anything. A backend that shows nothing is
    // spared composing a picture at every frame; it can still ask the host
    // for the picture whenever it needs one.
    virtual bool shows_frames() const { return true; }
    // Takes keys and window events, translated once, into the host.
    virtual void pump_events(Host& host) = 0;
    virtual void beep() = 0;
    // The wall clock in microseconds from any fixed origin.
    virtual std::int64_t wall_now_us() = 0;
    // Sleeps until the wall clock reads the deadline; headless returns at once.
    virtual void sleep_until_us(std::int64_t wall_deadline_us) = 0;
    // Whether every wait ends as soon as an event comes: sleep_until_us
    // returns early for one, and wait_for_event waits for one. Only then does
    // the core sleep past frames that have nothing to show, or without a
    // deadline; otherwise it sleeps frame by frame.
    virtual bool wakes_for_events() const { return false; }
    // Waits without a deadline until an event is there for pump_events (a
    // key, a close, a window that needs drawing again). Called only where
    // wakes_for_events(), when nothing but input can be due.
    virtual void wait_for_event() {}
    // The virtual time from which the backend holds input that no event will
    // announce (keys held back by a wait, as a key script's), or none. The
    // core then takes events at the first frame at or after it, as it would
    // sleeping frame by frame: it neither waits for an event nor sleeps past
    // that frame. Asked only where wakes_for_events().
    virtual std::optional<std::int64_t> input_due_us() const { return std::nullopt; }
    // A function that any thread may call, as often as it likes while the
    // backend lives, to end the program thread's wait as an event would: a
    // wait_for_event or sleep_until_us under way returns, or else the next
    // one does. Empty where no wait needs it: a backend that never sleeps,
    // or one that sleeps frame by frame.
    virtual std::function<void()> waker() { return {}; }
    // Shows an error that ends the run; the caller exits with status 1.
    virtual void report_fatal(std::string_view message) = 0;
};

}  // namespace runtime
