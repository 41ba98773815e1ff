// The class service over 127.0.0.1, with the library's own client: the
// site's files, the class endpoint's answers and refusals, many devices at
// once, and a port already taken.

#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "classroom/class_server.h"
#include "classroom/server/class_endpoint.h"
#include "free_port.h"
#include "test_files.h"

namespace {

using classroom::Refusal;

// The row for another class's code differs from this in the last letter alone, so a comparison
// that stopped early would be caught; keep the two different when changing either.
constexpr char const* Code = "Zx8kQ2mN7p";

// Gives no line end, so that tests can join lines with whichever one they need. For device-one,
// seq 4 and index 3 it makes {"device":"device-one","seq":4,"event":"point","index":3,"value":56}.
std::string point_line(std::string const& device, int seq, int index = 1) {
    return "{\"device\":\"" + device + "\",\"seq\":" + std::to_string(seq) +
           ",\"event\":\"point\",\"index\":" + std::to_string(index) + ",\"value\":56}";
}

// Has all four figure fields, since a two-point stage without one of them is malformed.
std::string stage_line(std::string const& device, int seq) {
    return "{\"device\":\"" + device + "\",\"seq\":" + std::to_string(seq) +
           ",\"event\":\"stage\",\"stage\":\"two-point\",\"AX\":196.48111,\"BX\":438.89587,"
           "\"HANMIN\":121,\"CM\":9}";
}

// Every test gets a fresh fixture, with its own folder, inbox and running service, so counts and
// acknowledged numbers start from nothing each time. The name hides classroom::ClassService inside
// the fixture, which is why the service's type is written out in full.
class ClassService : public ::testing::Test {
protected:
    // Builds the site before starting the service, because a site that isn't there is refused. The
    // compressed copy of index.html has a text of its own, so an answer shows which of the two
    // files was sent.
    void SetUp() override {
        std::filesystem::create_directories(m_folder / "site" / "icons");
        write("index.html", "<p>page</p>");
        write("index.html.br", "brotli page");
        write("locus.wasm", "wasm");
        write("icons/locus-192.png", "png");
        // Lies beside the site folder, one level up from its files, as the target of the paths
        // that try to climb out.
        std::ofstream(m_folder / "outside.txt") << "outside";
        m_port = test::free_loopback_port();
        m_service = start(m_inbox, m_error);
        // A fatal failure in SetUp keeps the test's body from running, so the tests can rely on a
        // service listening on m_port.
        ASSERT_NE(m_service, nullptr) << m_error;
    }

    // Opens the file but makes no folder: icons has to exist before a file is written into it.
    void write(std::string const& name, std::string const& text) {
        std::ofstream(m_folder / "site" / name, std::ios::binary) << text;
    }

    // Uses m_port on each call, so a second call while m_service is alive runs into the taken
    // port; the test for that depends on it.
    std::unique_ptr<classroom::ClassService> start(classroom::ClassInbox& inbox,
                                                   std::string& error) {
        classroom::ClassServiceSettings settings;
        settings.address = "127.0.0.1";
        settings.port = m_port;
        settings.code = Code;
        settings.site = m_folder / "site";
        return classroom::start_class_service(settings, inbox, error);
    }

    // Each call makes a new client and so a new connection, unless the test keeps the client. The
    // ten-second limits turn a service that hangs into a failed test rather than a stuck one.
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", m_port);
        c.set_connection_timeout(10, 0);
        c.set_read_timeout(10, 0);
        // The site's compressed copies here are no real brotli.
        c.set_decompress(false);
        return c;
    }

    // Without a second argument the right class code is sent; an empty query sends none at all.
    // The result is empty when no answer came, so callers check it before reading the status or
    // body.
    httplib::Result post(std::string const& body,
                         std::string const& query = std::string("?class=") + Code) {
        return client().Post((std::string(classroom::ClassEventsPath) + query).c_str(), body,
                             "application/x-ndjson");
    }

    test::TemporaryFolder m_folder;
    std::uint16_t m_port = 0;
    classroom::ClassInbox m_inbox;
    std::string m_error;
    // Declared last and so destroyed first: the service is given a reference to m_inbox and serves
    // files from m_folder, and both must outlive it.
    std::unique_ptr<classroom::ClassService> m_service;
};

TEST_F(ClassService, serves_the_sites_files_and_nothing_else) {
    // The last three fields are null in the rows that expect 404, where they are never compared.
    struct Case {
        char const* path;
        char const* accept;
        int status;
        char const* body;
        char const* type;
        char const* encoding;
    };
    // The compressed copy goes out just when the client takes br and a copy exists: q=0.9 gets it,
    // q=0 means not acceptable and gets the plain page, and locus.wasm has no copy, so it goes out
    // plain. The climbing paths come with plain dots, with dots as %2e and with slashes as %2f,
    // since a check made before decoding would miss the latter two.
    Case const cases[] = {
        {"/", "", 200, "<p>page</p>", "text/html; charset=utf-8", ""},
        {"/?class=Zx8kQ2mN7p&seed=3", "", 200, "<p>page</p>", "text/html; charset=utf-8", ""},
        {"/index.html", "gzip, br;q=0.9", 200, "brotli page", "text/html; charset=utf-8", "br"},
        {"/index.html", "br;q=0", 200, "<p>page</p>", "text/html; charset=utf-8", ""},
        {"/locus.wasm", "br", 200, "wasm", "application/wasm", ""},
        {"/icons/", "", 404, nullptr, nullptr, nullptr},
        {"/icons", "", 404, nullptr, nullptr, nullptr},
        {"/../outside.txt", "", 404, nullptr, nullptr, nullptr},
        {"/%2e%2e/outside.txt", "", 404, nullptr, nullptr, nullptr},
        {"/icons/%2e%2e/%2e%2e/outside.txt", "", 404, nullptr, nullptr, nullptr},
        {"/icons%2f..%2f..%2foutside.txt", "", 404, nullptr, nullptr, nullptr},
        {"/class/events", "", 404, nullptr, nullptr, nullptr},
    };
    for (Case const& c : cases) {
        httplib::Headers headers;
        if (*c.accept)
            headers.emplace("Accept-Encoding", c.accept);
        httplib::Result const result = client().Get(c.path, headers);
        ASSERT_TRUE(result) << c.path << ": " << httplib::to_string(result.error());
        EXPECT_EQ(result->status, c.status) << c.path;
        // Checked on the 404 answers as well. Because the body depends on Accept-Encoding, a cache
        // without this header could hand the brotli copy to a client that can't read it.
        EXPECT_EQ(result->get_header_value("Vary"), "Accept-Encoding") << c.path;
        // Has to come before the comparisons below, which would read the null fields.
        if (c.status != 200)
            continue;
        EXPECT_EQ(result->body, c.body) << c.path;
        EXPECT_EQ(result->get_header_value("Content-Type"), c.type) << c.path;
        EXPECT_EQ(result->get_header_value("Content-Encoding"), c.encoding) << c.path;
    }
}

TEST_F(ClassService, takes_each_event_once_in_order_and_answers_acked) {
    std::string const device = "device-one";
    struct Step {
        std::string body;
        char const* answer;
    };
    // The steps build on each other, so their order matters. After 1 and 2 the answer stays at 2
    // for the repeated 2 and for the early 4, because 3 is missing; sending 3 and 4 together then
    // brings it to 4. The last body also mixes line ends and closes with an empty line, neither of
    // which makes it malformed.
    Step const steps[] = {
        {stage_line(device, 1) + "\n" + point_line(device, 2), "{\"acked\":2}"},
        // Again: nothing new is taken.
        {point_line(device, 2), "{\"acked\":2}"},
        // Past a gap: not taken, the page is asked again from 3.
        {point_line(device, 4, 3), "{\"acked\":2}"},
        {point_line(device, 3, 2) + "\r\n" + point_line(device, 4, 3) + "\n\n", "{\"acked\":4}"},
    };
    for (Step const& step : steps) {
        httplib::Result const result = post(step.body);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200) << step.body;
        EXPECT_EQ(result->body, step.answer) << step.body;
    }
    classroom::InboxTake const taken = m_inbox.take();
    // Six lines were posted; the repeated 2 and the early 4 were not taken, which leaves four.
    ASSERT_EQ(taken.events.size(), 4u);
    for (std::size_t i = 0; i < taken.events.size(); ++i)
        EXPECT_EQ(taken.events[i].seq, static_cast<std::int64_t>(i + 1));
    // A repeat or a gap is part of normal resending and is not counted as a refusal.
    EXPECT_EQ(taken.refusals.total(), 0);
}

// Each bad request is answered as said and counted once, the class goes on,
// and a good event still lands after all of them.
TEST_F(ClassService, refuses_bad_requests_and_counts_each) {
    std::string const good_device = "good-device";
    // A valid event padded with spaces to one byte over the limit, so that its size is the only
    // reason to refuse it. The replacement has the length of what it replaces and leaves the total
    // unchanged.
    std::string big(classroom::MaxClassPostBytes + 1, ' ');
    big.replace(0, point_line("big-device", 1).size(), point_line("big-device", 1));
    struct Case {
        char const* what;
        std::string query;
        std::string body;
        int status;
        Refusal refusal;
    };
    std::string const right = std::string("?class=") + Code;
    // The rows with a wrong code carry a valid event, so the code alone decides. A post is taken
    // whole or not at all: the good line beside a broken one must not reach the inbox, nor may two
    // valid lines from different devices.
    Case const cases[] = {
        {"no class code", "", point_line(good_device, 1), 403, Refusal::WrongCode},
        {"another class's code", "?class=Zx8kQ2mN7q", point_line(good_device, 1), 403,
         Refusal::WrongCode},
        {"an empty code", "?class=", point_line(good_device, 1), 403, Refusal::WrongCode},
        {"no JSON", right, "hello", 400, Refusal::Malformed},
        {"a line cut short", right, point_line(good_device, 1).substr(0, 30), 400,
         Refusal::Malformed},
        {"a device id too short", right, point_line("short", 1), 400, Refusal::Malformed},
        {"a device id with a space", right, point_line("bad device", 1), 400, Refusal::Malformed},
        {"no seq", right, R"({"device":"abcdefgh","event":"point","index":1,"value":5})", 400,
         Refusal::Malformed},
        {"two devices in one post", right,
         point_line("device-aaa", 1) + "\n" + point_line("device-bbb", 1), 400, Refusal::Malformed},
        {"a good line and a bad one", right, point_line(good_device, 1) + "\n{", 400,
         Refusal::Malformed},
        {"an empty body", right, "", 400, Refusal::Malformed},
        {"a body past the limit", right, big, 413, Refusal::TooLarge},
    };
    // take() hands over the events once, but its refusal counts keep running, so the expected
    // numbers are added up over the rows: 3 wrong codes, 8 malformed and 1 too large make 12 at
    // the end.
    std::map<Refusal, std::int64_t> counted;
    std::int64_t total = 0;
    for (Case const& c : cases) {
        httplib::Result const result = post(c.body, c.query);
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->status, c.status) << c.what;
        classroom::InboxTake const taken = m_inbox.take();
        EXPECT_TRUE(taken.events.empty()) << c.what;
        EXPECT_EQ(taken.refusals.of(c.refusal), ++counted[c.refusal]) << c.what;
        EXPECT_EQ(taken.refusals.total(), ++total) << c.what;
    }
    httplib::Result const good = post(point_line(good_device, 1));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->body, "{\"acked\":1}");
    // An answer of 1 would also come if an earlier, refused post had already moved this device on;
    // the one event in the inbox proves that this post was the one taken.
    EXPECT_EQ(m_inbox.take().events.size(), 1u);
}

// With a content provider and no length the client sends the body in chunks and announces no size,
// so the limit can only take effect while the body is being read.
TEST_F(ClassService, a_body_sent_in_chunks_past_the_limit_is_refused_and_counted) {
    httplib::Client c = client();
    std::string const chunk(4096, 'x');
    httplib::Result const result =
        c.Post((std::string(classroom::ClassEventsPath) + "?class=" + Code).c_str(),
               [&](std::size_t offset, httplib::DataSink& sink) {
                   // Offers up to eight times the limit, far more than the service should read
                   // before it gives up.
                   if (offset < 8 * classroom::MaxClassPostBytes)
                       sink.write(chunk.data(), chunk.size());
                   else
                       sink.done();
                   return true;
               },
               "application/x-ndjson");
    // The service may close the connection while the client is still sending, and then there is no
    // answer to look at. The refusal count is the sign that must be there either way.
    if (result) {
        EXPECT_EQ(result->status, 413);
    }
    EXPECT_EQ(m_inbox.take().refusals.of(Refusal::TooLarge), 1);
}

// A body announced past the limit is never read: the answer closes the
// connection, so that the body is not taken for the next request on it.
TEST_F(ClassService, a_refused_large_body_ends_its_connection_before_the_next_request) {
    // A plain socket, because the test needs two requests written back to back on one connection
    // and every byte that comes back.
    int const connection = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(connection, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(connection, reinterpret_cast<sockaddr const*>(&address), sizeof address),
              0);
    // If the service kept the connection open, recv would fail after ten seconds and end the loop
    // below, instead of waiting for ever.
    timeval const timeout{10, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string const body(classroom::MaxClassPostBytes + 1000, 'x');
    std::string const requests =
        "POST " + std::string(classroom::ClassEventsPath) + "?class=" + Code +
        " HTTP/1.1\r\nHost: a\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
        body + "GET /index.html HTTP/1.1\r\nHost: a\r\n\r\n";
    ASSERT_EQ(::send(connection, requests.data(), requests.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(requests.size()));
    std::string answers;
    char buffer[4096];
    // Reads until the service closes the connection, so that a second answer, if there were one,
    // would be collected too.
    for (ssize_t got = 0; (got = ::recv(connection, buffer, sizeof buffer, 0)) > 0;)
        answers.append(buffer, static_cast<std::size_t>(got));
    ::close(connection);
    EXPECT_EQ(answers.rfind("HTTP/1.1 413", 0), 0u) << answers;
    // The search starts at 1 to step over the first answer's own status line. Any further one
    // means that the leftover body, or the GET behind it, was handled as a request.
    EXPECT_EQ(answers.find("HTTP/1.1", 1), std::string::npos)
        << "the body was read as a request: " << answers;
    EXPECT_EQ(m_inbox.take().refusals.of(Refusal::TooLarge), 1);
}

TEST_F(ClassService, a_device_past_the_limit_is_refused_with_503) {
    // Fills the class exactly to its limit with one event from each device, so the next new id is
    // the first one too many.
    for (std::size_t i = 0; i < classroom::MaxClassDevices; ++i) {
        httplib::Result const result = post(point_line("device-" + std::to_string(1000 + i), 1));
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200);
    }
    httplib::Result const refused = post(point_line("device-one-too-many", 1));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    // A device already known goes on.
    httplib::Result const known = post(point_line("device-1000", 2, 2));
    ASSERT_TRUE(known);
    EXPECT_EQ(known->body, "{\"acked\":2}");
    classroom::InboxTake const taken = m_inbox.take();
    // One event from each admitted device and the second one from device-1000; the refused device
    // adds none.
    EXPECT_EQ(taken.events.size(), classroom::MaxClassDevices + 1);
    EXPECT_EQ(taken.refusals.of(Refusal::TooManyDevices), 1);
}

// Forty devices post at once as the page does, one event a post, each
// waiting for the answer before the next: every event lands once, in each
// device's order.
TEST_F(ClassService, forty_devices_at_once_all_land_once_each) {
    constexpr int Devices = 40;
    constexpr int EventsEach = 6;
    std::vector<std::thread> pupils;
    // One slot for each thread, made before the threads start, so they can write without a lock.
    std::vector<int> failures(Devices, 0);
    for (int d = 0; d < Devices; ++d) {
        // The device's number is captured by value, since d changes while the threads run; the
        // rest is captured by reference and outlives them, as they are joined below.
        pupils.emplace_back([&, d] {
            std::string const device = "pupil-device-" + std::to_string(d);
            // Each thread keeps its own client, and with keep-alive its six posts can share a
            // connection, so up to forty connections are open together.
            httplib::Client c = client();
            c.set_keep_alive(true);
            for (int seq = 1; seq <= EventsEach; ++seq) {
                std::string const line =
                    seq == 1 ? stage_line(device, 1) : point_line(device, seq, seq - 1);
                httplib::Result const result =
                    c.Post((std::string(classroom::ClassEventsPath) + "?class=" + Code).c_str(),
                           line, "application/x-ndjson");
                // The answer must name the event just sent: a lower number would mean it wasn't
                // taken. Failures are noted here and judged by the test's own thread after the
                // join.
                if (!result || result->body != "{\"acked\":" + std::to_string(seq) + "}") {
                    ++failures[static_cast<std::size_t>(d)];
                    std::fprintf(stderr, "%s %d: %s %s\n", device.c_str(), seq,
                                 httplib::to_string(result.error()).c_str(),
                                 result ? result->body.c_str() : "");
                }
            }
        });
    }
    for (auto& pupil : pupils)
        pupil.join();
    // Counts the slots that are still zero, so all 40 devices must have had no failure.
    EXPECT_EQ(std::count(failures.begin(), failures.end(), 0), Devices);
    classroom::InboxTake const taken = m_inbox.take();
    ASSERT_EQ(taken.events.size(), static_cast<std::size_t>(Devices * EventsEach));
    // A device not yet seen starts at 0, so its first event must be seq 1 and each later one
    // exactly one more. Events of different devices may be mixed in any way.
    std::map<std::string, std::int64_t> last_seq;
    for (classroom::PupilEvent const& event : taken.events) {
        EXPECT_EQ(event.seq, last_seq[event.device] + 1) << event.device;
        last_seq[event.device] = event.seq;
    }
    EXPECT_EQ(last_seq.size(), static_cast<std::size_t>(Devices));
}

// Clients that send half a request, or nothing, and stall hold up nobody:
// a device posting meanwhile is answered.
TEST_F(ClassService, stalled_clients_hold_up_nobody) {
    // Announces 200 bytes but sends 5 of them, so the service is left waiting for the rest.
    std::string const half = std::string("POST /class/events?class=") + Code +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 200\r\n\r\n{\"dev";
    std::vector<int> stalled;
    for (int i = 0; i < 8; ++i) {
        int const sock = test::connect_loopback(m_port);
        ASSERT_GE(sock, 0);
        ASSERT_EQ(send(sock, half.data(), half.size(), 0), static_cast<ssize_t>(half.size()));
        stalled.push_back(sock);
    }
    // Connects and sends nothing, not even a request line, which makes nine idle connections with
    // the eight above.
    int const silent = test::connect_loopback(m_port);
    ASSERT_GE(silent, 0);
    stalled.push_back(silent);
    // All nine are still open here, and the client gives up after ten seconds, so the service has
    // to answer this post while they wait.
    httplib::Result const good = post(point_line("prompt-device", 1));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->body, "{\"acked\":1}");
    for (int const sock : stalled)
        close(sock);
}

// A client whose body stops coming is answered once the read timeout is up,
// and counted as timed out, not as malformed; one that sends its whole body
// late enough still counts as malformed if the body is. The service here
// waits a fifth of a second for each part of a request.
TEST_F(ClassService, a_body_that_stops_coming_is_counted_as_timed_out) {
    // A second service with its own inbox and port, beside the fixture's, because the short read
    // timeout is set when a service starts. The inbox is declared first so that it outlives the
    // service.
    classroom::ClassInbox inbox;
    std::string error;
    classroom::ClassServiceSettings settings;
    settings.address = "127.0.0.1";
    settings.port = test::free_loopback_port();
    settings.code = Code;
    settings.site = m_folder / "site";
    settings.read_timeout = std::chrono::milliseconds(200);
    auto const service = classroom::start_class_service(settings, inbox, error);
    ASSERT_NE(service, nullptr) << error;

    struct Case {
        char const* what;
        std::string request;
        Refusal counted;
    };
    // Ends just before the length, which each case adds with its body. The first two announce 200
    // bytes and send 5 or none; the third announces 5 and sends all 5, so it has to be judged by
    // its content.
    std::string const head = std::string("POST /class/events?class=") + Code +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: ";
    std::vector<Case> const cases = {
        {"a body that stops after a few bytes", head + "200\r\n\r\n{\"dev", Refusal::TimedOut},
        {"no body at all after the headers", head + "200\r\n\r\n", Refusal::TimedOut},
        {"a whole body that is not JSON", head + "5\r\n\r\nhello", Refusal::Malformed},
    };
    std::map<Refusal, std::int64_t> counted;
    std::int64_t total = 0;
    for (auto const& c : cases) {
        int const sock = test::connect_loopback(settings.port);
        ASSERT_GE(sock, 0) << c.what;
        // Far longer than the service's 200 milliseconds, so running into it means that the
        // service never answered.
        timeval const patience{10, 0};
        setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        ASSERT_EQ(send(sock, c.request.data(), c.request.size(), 0),
                  static_cast<ssize_t>(c.request.size()))
            << c.what;
        // The client stalls; the service answers it when it gives it up.
        char answer[64] = {};
        // One byte is left out so that the zeroed buffer always ends in a zero and can be read as
        // a string.
        ssize_t const got = recv(sock, answer, sizeof answer - 1, 0);
        close(sock);
        ASSERT_GT(got, 0) << c.what << ": no answer";
        // Timed-out and malformed posts get the same status; the inbox's count is what tells them
        // apart.
        EXPECT_TRUE(std::string(answer).starts_with("HTTP/1.1 400")) << c.what << ": " << answer;
        // Read as soon as the answer is in, so the service has to count a refusal before it sends
        // the answer.
        auto const taken = inbox.take();
        EXPECT_EQ(taken.refusals.of(c.counted), ++counted[c.counted]) << c.what;
        EXPECT_EQ(taken.refusals.total(), ++total) << c.what;
    }
}

TEST_F(ClassService, a_port_already_taken_is_refused_with_a_line) {
    classroom::ClassInbox other_inbox;
    std::string error;
    // m_service still holds the port, so this second start has to fail and give its reason in
    // error.
    EXPECT_EQ(start(other_inbox, error), nullptr);
    EXPECT_NE(error.find(std::to_string(m_port)), std::string::npos) << error;
    // The reason must fit on a single line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // Once the first is gone the port is free again: a class started anew.
    m_service.reset();
    classroom::ClassInbox new_inbox;
    // Asks for the same port number straight after the first service is gone, so destroying a
    // service has to free its port before it returns.
    auto const again = start(new_inbox, error);
    ASSERT_NE(again, nullptr) << error;
    httplib::Result const result = post(point_line("device-after", 1));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "{\"acked\":1}");
}

// A plain TEST without the fixture, as no running service is wanted. The port is free and the
// address valid, which leaves the missing site as the reason to refuse.
TEST(ClassServiceStart, a_site_that_is_not_there_is_refused) {
    classroom::ClassInbox inbox;
    classroom::ClassServiceSettings settings;
    settings.address = "127.0.0.1";
    settings.port = test::free_loopback_port();
    settings.code = Code;
    settings.site = "/nonexistent/site";
    std::string error;
    EXPECT_EQ(classroom::start_class_service(settings, inbox, error), nullptr);
    // The wording is left open; it only matters that a reason is given along with the null result.
    EXPECT_FALSE(error.empty());
}

}  // namespace
