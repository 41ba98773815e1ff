// A stand-in for the classroom library's pupil event parser and inbox,
// linked only while the tree has none: just enough of their contracts for
// the server's tests (the device id's form, one device's next seq, the
// device limit, the refusal counts).

#include <algorithm>
#include <regex>

#include "classroom/class_inbox.h"

namespace classroom {
namespace {

// The value ends at the first quote, since the pattern knows no escapes, and the name goes into
// the pattern as it stands. The match points into the local copy of the line, so the text is
// copied out before that copy ends.
std::optional<std::string> string_field(std::string_view line, std::string const& name) {
    std::smatch match;
    std::string const text(line);
    if (!std::regex_search(text, match, std::regex("\"" + name + "\":\"([^\"]*)\"")))
        return std::nullopt;
    return match[1].str();
}

// A digit must follow the colon, so a negative or quoted number counts as missing.
std::optional<std::int64_t> integer_field(std::string_view line, std::string const& name) {
    std::smatch match;
    std::string const text(line);
    if (!std::regex_search(text, match, std::regex("\"" + name + "\":([0-9]+)")))
        return std::nullopt;
    return std::stoll(match[1].str());
}

}  // namespace

PupilEventParse parse_pupil_event(std::string_view line) {
    if (line.size() < 2 || line.front() != '{' || line.back() != '}')
        return {std::nullopt, "not an object"};
    std::optional<std::string> const device = string_field(line, "device");
    std::optional<std::int64_t> const seq = integer_field(line, "seq");
    std::optional<std::string> const kind = string_field(line, "event");
    if (!device || !std::regex_match(*device, std::regex("[A-Za-z0-9_-]{8,64}")))
        return {std::nullopt, "bad device"};
    if (!seq || *seq < 1 || !kind)
        return {std::nullopt, "bad seq or event"};
    PupilEvent event{*device, *seq, StageEvent{}};
    if (*kind == "point") {
        std::optional<std::int64_t> const index = integer_field(line, "index");
        if (!index)
            return {std::nullopt, "no index"};
        event.body = TwoPointMark{*index, 0};
    } else if (*kind == "stage") {
        std::optional<std::string> const stage = string_field(line, "stage");
        if (!stage)
            return {std::nullopt, "no stage"};
        event.body = StageEvent{*stage, {}};
    } else {
        return {std::nullopt, "unknown event"};
    }
    return {event, ""};
}

std::int64_t RefusalCounts::total() const {
    std::int64_t sum = 0;
    for (std::int64_t const n : by_kind)
        sum += n;
    return sum;
}

// A device's events are taken strictly in order: with 4 acked, seq 4 is a Duplicate, 6 a Gap and 5
// is taken. The lock ends before wake(), which locks the same mutex.
PostResult ClassInbox::offer(PupilEvent event) {
    {
        std::lock_guard const lock(m_mutex);
        auto found = m_acked.find(event.device);
        if (found == m_acked.end()) {
            if (m_acked.size() >= MaxClassDevices)
                return PostResult::TooManyDevices;
            // 0 means nothing taken yet, so a device starts at seq 1. The entry stays, and counts
            // towards the limit, even if a check below refuses the event.
            found = m_acked.emplace(event.device, 0).first;
        }
        if (event.seq <= found->second)
            return PostResult::Duplicate;
        if (event.seq > found->second + 1)
            return PostResult::Gap;
        // Tested before the ack moves, so an event refused as Full can be offered again under the
        // same seq.
        if (m_pending.size() >= MaxPendingEvents)
            return PostResult::Full;
        found->second = event.seq;
        m_pending.push_back(std::move(event));
    }
    wake();
    return PostResult::Taken;
}

// A Duplicate also counts as posted: from seq 1 up, an event with that number was taken before.
bool ClassInbox::post(PupilEvent event) {
    PostResult const result = offer(std::move(event));
    return result == PostResult::Taken || result == PostResult::Duplicate;
}

void ClassInbox::count_refusal(Refusal refusal) {
    {
        std::lock_guard const lock(m_mutex);
        ++m_refusals.by_kind.at(static_cast<std::size_t>(refusal));
    }
    wake();
}

std::int64_t ClassInbox::acked(std::string_view device) const {
    std::lock_guard const lock(m_mutex);
    auto const found = m_acked.find(std::string(device));
    return found == m_acked.end() ? 0 : found->second;
}

void ClassInbox::set_waker(std::function<void()> waker) {
    {
        std::lock_guard const lock(m_mutex);
        m_waker = std::move(waker);
    }
    // Wakes at once, so that a waker set late still hears of events already waiting.
    wake();
}

// Hands over the pending events once, but a copy of the refusal counts, which go on adding up
// across takes.
InboxTake ClassInbox::take() {
    std::lock_guard const lock(m_mutex);
    InboxTake taken{std::move(m_pending), m_refusals};
    m_pending.clear();
    return taken;
}

// The waker is copied under the lock and called outside it, so it may itself call take() or
// acked().
void ClassInbox::wake() {
    std::function<void()> waker;
    {
        std::lock_guard const lock(m_mutex);
        waker = m_waker;
    }
    if (waker)
        waker();
}

// Writes the device, seq and kind alone; the stage's name and the mark's index are left out.
std::string canonical_line(PupilEvent const& event) {
    std::string const kind = std::holds_alternative<StageEvent>(event.body) ? "stage" : "point";
    return "{\"device\":\"" + event.device + "\",\"seq\":" + std::to_string(event.seq) +
           ",\"event\":\"" + kind + "\"}";
}

}  // namespace classroom
