/*
 * Answers a post of pupil events with a status and a JSON body. The class code is checked first,
 * then the size, then every line is parsed, and only then are events offered to the inbox, so one
 * malformed line keeps the whole post out. answer counts no refusals itself; that takes a call to
 * count with the status.
 */
#include "classroom/server/class_endpoint.h"

#include <utility>
#include <vector>

namespace classroom {
namespace {

EndpointAnswer refusal(int status, std::string_view reason) {
    std::string body = "{\"error\":\"";
    for (char const c : reason) {
        // The parser's reasons contain quotes and can repeat a field name from the post, so quotes
        // and backslashes are escaped to keep the body valid JSON.
        if (c == '"' || c == '\\')
            body.push_back('\\');
        if (static_cast<unsigned char>(c) >= 0x20)
            body.push_back(c);
    }
    body += "\"}";
    return {status, body};
}

// The code compared in time that does not depend on where it differs.
bool same_code(std::string_view given, std::string_view code) {
    if (given.size() != code.size())
        return false;
    // Collects the differing bits of all characters; it stays 0 only if each pair is equal.
    unsigned difference = 0;
    for (std::size_t i = 0; i < code.size(); ++i)
        difference |= static_cast<unsigned>(static_cast<unsigned char>(given[i]) ^
                                            static_cast<unsigned char>(code[i]));
    return difference == 0;
}

}  // namespace

ClassEndpoint::ClassEndpoint(ClassInbox& inbox, std::string code)
    : m_inbox(inbox), m_code(std::move(code)) {}

EndpointAnswer ClassEndpoint::answer(std::string_view code, std::string_view body) {
    // Two empty codes would compare equal, so an endpoint without a code refuses everyone.
    if (m_code.empty() || !same_code(code, m_code))
        return refusal(403, "not this class");
    if (body.size() > MaxClassPostBytes)
        return refusal(413, "too large");
    std::vector<PupilEvent> events;
    while (!body.empty()) {
        std::size_t const end = body.find('\n');
        // Without a line end, end is npos and substr gives the rest, so the last line needs none.
        std::string_view line = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view{} : body.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        PupilEventParse parsed = parse_pupil_event(line);
        if (!parsed.event)
            return refusal(400, parsed.error);
        // The answer carries one acknowledged number, which can speak for one device only.
        if (!events.empty() && parsed.event->device != events.front().device)
            return refusal(400, "more than one device in a post");
        events.push_back(std::move(*parsed.event));
    }
    if (events.empty())
        return refusal(400, "no event");
    // Copied now because the loop moves the events away.
    std::string const device = events.front().device;
    for (PupilEvent& event : events) {
        PostResult const result = m_inbox.offer(std::move(event));
        if (result == PostResult::TooManyDevices)
            return refusal(503, "too many devices");
        // Later events of the post are not offered after a gap or a full inbox. The answer is
        // still 200, and its number shows how far the device got.
        if (result == PostResult::Gap || result == PostResult::Full)
            break;
    }
    return {200, "{\"acked\":" + std::to_string(m_inbox.acked(device)) + "}"};
}

// Keep in step with the statuses that answer gives; one without a case here goes uncounted, as 200
// does.
void ClassEndpoint::count(int status) {
    switch (status) {
    case 403: m_inbox.count_refusal(Refusal::WrongCode); break;
    case 400: m_inbox.count_refusal(Refusal::Malformed); break;
    case 413: m_inbox.count_refusal(Refusal::TooLarge); break;
    case 503: m_inbox.count_refusal(Refusal::TooManyDevices); break;
    default: break;
    }
}

}  // namespace classroom
