#pragma once

// The program's trace (--trace FILE, one JSON object a line) read while the
// program writes it, so that a driver can wait for what the program did
// rather than for a time.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "process.h"

namespace x11_driver {

struct TraceLine {
    std::string text;
    // When this watcher first saw the whole line.
    Clock::time_point seen;
    // The line's "t" (the program's virtual time in seconds); 0 without one.
    double virtual_s = 0;
};

class TraceWatch {
public:
    explicit TraceWatch(std::string path) : m_path(std::move(path)) {}

    // Waits until a line holding every needle has been written that no
    // earlier wait returned, and returns it; nothing after the timeout. A
    // line is returned once, so waiting twice for the same needles waits for
    // a second such line.
    std::optional<TraceLine> wait_for(std::vector<std::string> const& needles,
                                      std::chrono::milliseconds timeout);

    // Whether any line written so far holds every needle, returned by a wait
    // or not.
    bool contains(std::vector<std::string> const& needles);

    // Takes in what has been written since the last look, so that each
    // line's time of sighting is close to when it was written. A line still
    // being written is kept back until its newline.
    void read_new_lines();

    // Every whole line read so far.
    std::vector<TraceLine> lines() const;

private:
    struct Entry {
        TraceLine value;
        bool returned = false;
    };
    std::string m_path;
    std::size_t m_offset = 0;
    std::string m_pending;
    std::vector<Entry> m_lines;
};

}  // namespace x11_driver
