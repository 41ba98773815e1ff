#pragma once

// A core as far as a backend sees it, for the backends' own tests: it keeps
// the keys pressed and the closes asked for, and a key queue that the
// program empties when the test says so. The test sets the virtual time,
// whether the program waits for the keyboard, and the picture.

#include <cstdint>
#include <string>

#include "runtime/backend.h"
#include "runtime/keys.h"
#include "runtime/rgb_frame.h"

namespace test {

class FakeHost final : public runtime::Host {
public:
    void press(runtime::Key key) override {
        pressed.push_back(key);
        ++queued;
    }
    void request_close() override { ++closes; }
    void request_stop(runtime::StopReason) override { ++stops; }
    std::int64_t virtual_now_us() const override { return now_us; }
    bool waiting_for_keyboard() const override { return waiting; }
    bool key_queue_empty() const override { return queued == 0; }
    runtime::RgbFrame const& picture() override { return frame; }
    std::string text_dump() const override { return {}; }

    // The program reads every key in the queue.
    void program_reads_keys() { queued = 0; }

    std::u32string pressed;
    int queued = 0;
    int closes = 0;
    int stops = 0;
    std::int64_t now_us = 0;
    bool waiting = false;
    runtime::RgbFrame frame;
};

}  // namespace test
