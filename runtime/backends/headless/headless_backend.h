#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "gif_recording.h"
#include "key_script.h"
#include "runtime/backend.h"
#include "runtime/wait_clock.h"

namespace runtime::headless {

// The headless runner's backend: no window, no sound, no sleeping. It types
// a key script into the program:
// - a key is delivered when the program next waits for the keyboard with an
//   empty queue, so a script never races an animation;
// - {wait S} starts once the key before it has been read and lets S seconds
//   of virtual time pass; the items right after it run as soon as that time
//   has passed, even mid-animation, up to and including the next key;
// - {shot}, {text} and {close} run when their turn comes by the same rules;
// - when the script is used up and the program waits for the keyboard, the
//   run stops.
// Frames fall at the same virtual times as in a window, only faster; their
// pictures are composed only when a shot or a recording asks for them.
//
// A file that cannot be written and a fatal error are told on the errors
// stream the backend is given, which must outlive it.
//
// A recording given to record() is kept from the first frame to the end of
// the run, or from {record on} to {record off} when the script's first record
// item is {record on}; the caller finishes it when the run has stopped.
class HeadlessBackend final : public Backend {
public:
    HeadlessBackend(KeyScript script, std::ostream& errors)
        : m_script(std::move(script)), m_errors(&errors), m_end(m_script.end_position()) {}

    void present(RgbFrame const& frame) override;
    // Nothing is shown: pictures are composed only for the shots.
    bool shows_frames() const override {
        return m_recording != nullptr && m_recording->recording();
    }
    void pump_events(Host& host) override;
    void beep() override { ++m_beeps; }
    std::int64_t wall_now_us() override { return 0; }
    void sleep_until_us(std::int64_t) override {}
    void report_fatal(std::string_view message) override;

    // The recording of this run, which must outlive the backend's run.
    void record(io::GifRecording& recording);

    int beeps() const { return m_beeps; }
    std::int64_t frames_presented() const { return m_frames; }
    // What was told of the first file that could not be written
    // ("cannot write PATH: REASON"), or empty.
    std::string const& write_error() const { return m_write_error; }

private:
    bool run_file_item(Host& host, ScriptItem const& item);
    // Tells of a file that could not be written and stops the run; false.
    bool not_written(Host& host, std::string const& path, std::string const& reason);

    KeyScript m_script;
    std::ostream* m_errors;
    KeyScript::Position m_next;
    KeyScript::Position m_end;
    WaitClock m_wait;
    bool m_after_wait = false;
    int m_beeps = 0;
    std::int64_t m_frames = 0;
    std::string m_write_error;
    io::GifRecording* m_recording = nullptr;
    bool m_record_from_start = false;
    bool m_presented = false;
};

}  // namespace runtime::headless
