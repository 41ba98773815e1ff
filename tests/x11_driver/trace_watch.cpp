/*
 * Follows a growing trace file by polling it and hands out its lines. read_new_lines is the only
 * reader: it takes the bytes behind m_offset, joins them to the unfinished tail in m_pending and
 * moves whole lines to m_lines. wait_for and contains call it before they search, while lines()
 * gives only what an earlier call has read.
 */
#include "trace_watch.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace x11_driver {

namespace {

// An empty list of needles matches every line.
bool holds_all(std::string const& text, std::vector<std::string> const& needles) {
    return std::all_of(needles.begin(), needles.end(), [&](std::string const& needle) {
        return text.find(needle) != std::string::npos;
    });
}

double virtual_time(std::string const& text) {
    auto const at = text.find("\"t\":");
    if (at == std::string::npos) {
        return 0;
    }
    // Skips the four characters of "t": with its quotes and colon, so {"t":1.5} gives 1.5.
    return std::strtod(text.c_str() + at + 4, nullptr);
}

}  // namespace

void TraceWatch::read_new_lines() {
    std::ifstream file(m_path, std::ios::binary);
    // A file that does not exist yet is no error; the next look tries again.
    if (!file) {
        return;
    }
    file.seekg(static_cast<std::streamoff>(m_offset));
    std::string const chunk((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    auto const now = Clock::now();
    m_pending += chunk;
    // The offset counts the unfinished tail as read too, since m_pending keeps it. If the file
    // holds "a\nb", line "a" is stored, "b" waits and the offset is 3; a later "c\n" completes
    // "bc".
    m_offset += chunk.size();
    for (auto end = m_pending.find('\n'); end != std::string::npos; end = m_pending.find('\n')) {
        auto text = m_pending.substr(0, end);
        auto const virtual_s = virtual_time(text);
        m_lines.push_back({TraceLine{std::move(text), now, virtual_s}, false});
        m_pending.erase(0, end + 1);
    }
}

std::optional<TraceLine> TraceWatch::wait_for(std::vector<std::string> const& needles,
                                              std::chrono::milliseconds timeout) {
    auto const deadline = Clock::now() + timeout;
    for (;;) {
        read_new_lines();
        // Searches from the oldest line, including those written before the call, so an event that
        // came early is not missed.
        for (auto& line : m_lines) {
            if (!line.returned && holds_all(line.value.text, needles)) {
                line.returned = true;
                return line.value;
            }
        }
        if (Clock::now() > deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

bool TraceWatch::contains(std::vector<std::string> const& needles) {
    read_new_lines();
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](Entry const& line) { return holds_all(line.value.text, needles); });
}

std::vector<TraceLine> TraceWatch::lines() const {
    std::vector<TraceLine> result;
    result.reserve(m_lines.size());
    for (auto const& line : m_lines) {
        result.push_back(line.value);
    }
    return result;
}

}  // namespace x11_driver
