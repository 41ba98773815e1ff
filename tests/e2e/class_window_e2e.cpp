// The class window in a real X server (Xvfb), as a teacher runs it: its
// pupils' events come from the end-to-end class service, which reads them
// from a FIFO that the test writes (tests/classroom/fifo_class_service.cpp).
// The window's pictures are compared pixel for pixel with the headless
// replay of the class log that the window itself wrote, and with the view
// drawn in-process for the link it printed.
//
// Needs the Debian package xvfb.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/class_run.h"
#include "classroom/class_log.h"
#include "e2e_support.h"
#include "headless_backend.h"
#include "process.h"
#include "test_files.h"
#include "x11_driver.h"

namespace {

using namespace e2e::common;
using e2e::note;

constexpr auto ShowTimeout = 10s;
// CPU time the window may use while nothing arrives for two seconds.
constexpr double IdleCpuLimitS = 0.1;
constexpr auto IdleTime = 2s;
constexpr std::uint32_t Seed = 7;

fs::path const Work = e2e::work_dir(LOCUS_E2E_WORK_DIR);

// Events of seed 7's class, as pupils' pages send them: one pupil on the
// two-point figure with two points, one on the two-line figure.
std::vector<std::string> const FirstEvents = {
    R"({"device":"pupil-a-1234","seq":1,"event":"stage","stage":"menu"})",
    R"({"device":"pupil-a-1234","seq":2,"event":"stage","stage":"two-point","AX":283.94446,"BX":496.1471,"HANMIN":106,"CM":7})",
    R"({"device":"pupil-a-1234","seq":3,"event":"point","index":1,"value":80})",
};
std::vector<std::string> const LaterEvents = {
    R"({"device":"pupil-a-1234","seq":4,"event":"point","index":2,"value":119})",
    R"({"device":"pupil-b-1234","seq":1,"event":"stage","stage":"two-line","AX":77.59167,"RRD":1.354229,"BX":135,"BY":-41})",
    R"({"device":"pupil-b-1234","seq":2,"event":"point","index":1,"x":150.027,"y":272})",
};

class ClassWindowE2e : public e2e::SharedServerTest {
protected:
    static void SetUpTestSuite() {
        s_server.set_error("");
        if (!e2e::on_path("Xvfb")) {
            s_server.set_error("Xvfb is missing; install the Debian package xvfb");
            return;
        }
        std::error_code ignored;
        fs::remove_all(Work, ignored);
        fs::create_directories(Work);
        s_server.start(1024, 768, Work / "xvfb.log");
        if (s_server.error().empty()) {
            note("X server on " + s_server.display_name() + "; pictures and logs in " +
                 Work.string());
        }
    }

    testing::AssertionResult shows(WindowId window, std::string const& name,
                                   RgbImage const& expected) {
        return e2e::shows(x(), window, expected,
                          {Work / (name + ".png"), Work / (name + ".expected.png")}, ShowTimeout);
    }
};

// The headless replay of a class log, keys typed after it.
std::optional<RgbImage> replay(fs::path const& log, std::string const& keys,
                               std::string const& name) {
    auto const png = Work / (name + ".expected.png");
    ChildProcess headless({LOCUS_EXECUTABLE, "--headless", "--seed", std::to_string(Seed),
                           "--class-replay", log.string(), "--keys", keys, "--shot", png.string()},
                          {{}, {}, "/dev/null", (Work / (name + ".expected.err")).string()});
    if (headless.wait_exit(30s) != 0) {
        ADD_FAILURE() << "the replay of " << log
                      << " failed: " << read_file(Work / (name + ".expected.err"));
        return std::nullopt;
    }
    return e2e::read_png(png);
}

// The view in-process, as the window shows it at first: with the QR code of
// the link.
RgbImage view_with_link(std::string const& link) {
    std::ostringstream errors;
    runtime::headless::HeadlessBackend backend({}, errors);
    app::Options options;
    classroom::ReplayFeed feed({});
    classroom::ClassViewSettings settings;
    settings.seed = Seed;
    settings.address = link;
    app::ClassViewRun run(backend, options, app::RunClock::Virtual, nullptr, settings, feed);
    run.run();
    auto const& picture = run.screen().picture();
    RgbImage image(picture.width, picture.height);
    image.pixels = picture.pixels;
    return image;
}

// The lines of a file once it holds at least `count`, or when the time is up.
std::vector<std::string> wait_for_lines(fs::path const& path, std::size_t count) {
    auto const deadline = Clock::now() + ShowTimeout;
    for (;;) {
        std::vector<std::string> lines;
        std::istringstream text(read_file(path));
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        if (lines.size() >= count || Clock::now() >= deadline) {
            return lines;
        }
        std::this_thread::sleep_for(20ms);
    }
}

void write_events(int fifo, std::vector<std::string> const& events) {
    std::string text;
    for (auto const& event : events) {
        text += event + "\n";
    }
    ASSERT_EQ(write(fifo, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST_F(ClassWindowE2e, shows_posted_events_saves_its_picture_and_closes_with_status_0) {
    auto const fifo_path = Work / "events.fifo";
    auto const log = Work / "class.log";
    auto const pictures = Work / "pictures";
    fs::remove(fifo_path);
    fs::create_directories(pictures);
    ASSERT_EQ(mkfifo(fifo_path.c_str(), 0600), 0);

    auto options = e2e::window_options(s_server.display_name(), Work, "class");
    options.set_environment.emplace_back("LOCUS_TEST_CLASS_FIFO", fifo_path.string());
    options.set_environment.emplace_back("XDG_PICTURES_DIR", pictures.string());
    ChildProcess program(
        {LOCUS_CLASS_WINDOW_PROBE, "--class", "--seed", std::to_string(Seed), "--scale", "1",
         "--mute", "--address", "127.0.0.1", "--port", "8123", "--class-log", log.string()},
        options);
    auto const found = x().find_window(program.pid(), ShowTimeout);
    ASSERT_TRUE(found) << "no window appeared: " << read_file(Work / "class.err");
    auto const window = *found;
    x().move(window, 0, 0);

    // The link first, on a line of its own: the class code is new, the rest
    // as the options say.
    auto const out = wait_for_lines(Work / "class.out", 1);
    ASSERT_EQ(out.size(), 1u) << read_file(Work / "class.err");
    auto const& link = out[0];
    EXPECT_TRUE(link.starts_with("http://127.0.0.1:8123/?class=")) << link;
    EXPECT_TRUE(link.ends_with("&seed=7")) << link;
    EXPECT_TRUE(shows(window, "class-qr-code", view_with_link(link)))
        << "the view with the link's QR code";

    // The FIFO's writer end only once the service holds it open.
    auto const fifo = open(fifo_path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    write_events(fifo, FirstEvents);
    ASSERT_EQ(wait_for_lines(log, FirstEvents.size()).size(), FirstEvents.size())
        << "the class log: " << read_file(log);
    e2e::type_text(x(), window, "q");
    auto const first = replay(log, "", "class-first");
    ASSERT_TRUE(first);
    EXPECT_TRUE(shows(window, "class-first", *first)) << "the first events, the QR code hidden";

    // Nothing arrives: the window sleeps.
    auto const cpu_before = x11_driver::cpu_seconds(program.pid());
    ASSERT_FALSE(program.wait_exit(IdleTime)) << "the class ended while it waited";
    auto const cpu_after = x11_driver::cpu_seconds(program.pid());
    ASSERT_TRUE(cpu_before && cpu_after);
    EXPECT_LT(*cpu_after - *cpu_before, IdleCpuLimitS) << "CPU time while nothing arrived";

    // A post wakes it.
    write_events(fifo, LaterEvents);
    auto const all = FirstEvents.size() + LaterEvents.size();
    auto const lines = wait_for_lines(log, all);
    ASSERT_EQ(lines.size(), all) << "the class log: " << read_file(log);
    for (std::size_t i = 0; i < all; ++i) {
        auto const& sent =
            i < FirstEvents.size() ? FirstEvents[i] : LaterEvents[i - FirstEvents.size()];
        EXPECT_EQ(lines[i].substr(lines[i].find(',') + 1), sent.substr(1))
            << "the log's line " << i + 1 << " is the event's canonical line after its time";
    }
    auto const later = replay(log, "", "class-later");
    ASSERT_TRUE(later);
    EXPECT_TRUE(shows(window, "class-later", *later)) << "every event, on the two-point figure";

    e2e::tap_key(x(), window, "F12");
    auto const deadline = Clock::now() + ShowTimeout;
    std::vector<fs::path> saved;
    while (saved.empty() && Clock::now() < deadline) {
        std::error_code ignored;
        for (auto const& entry : fs::directory_iterator(pictures, ignored)) {
            saved.push_back(entry.path());
        }
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(saved.size(), 1u) << "F12 saved no picture: " << read_file(Work / "class.err");
    auto const picture = e2e::read_png(saved[0]);
    ASSERT_TRUE(picture) << saved[0];
    EXPECT_EQ(e2e::difference(*picture, *later), "") << saved[0] << " is not the class picture";

    e2e::type_text(x(), window, "2");
    auto const two_line = replay(log, "2", "class-two-line");
    ASSERT_TRUE(two_line);
    EXPECT_TRUE(shows(window, "class-two-line", *two_line)) << "2: the two-line figure";

    close(fifo);
    e2e::close_with_status_0(x(), program, window, Work / "class.err", ShowTimeout);
    auto const end = wait_for_lines(Work / "class.out", 2);
    ASSERT_EQ(end.size(), 2u);
    EXPECT_EQ(end[1],
              "class ended: 2 devices, 3 points (2 on the two-point figure, 1 on the two-line "
              "figure, 0 on another figure), 0 requests refused");
    EXPECT_EQ(read_file(Work / "class.err"), "");
}

// The real program's class, its server's threads and all, ended by a stop
// signal: it ends as a close does, with status 0 and its last line. The
// program is a copy with a site of two files beside it (the server asks no
// more of the site to start).
TEST_F(ClassWindowE2e, a_stop_signal_ends_the_class_as_a_close_does) {
    auto const folder = Work / "signal";
    fs::create_directories(folder / "site");
    fs::copy_file(LOCUS_EXECUTABLE, folder / "locus", fs::copy_options::overwrite_existing);
    for (auto const* name : {"index.html", "locus.wasm"}) {
        std::ofstream(folder / "site" / name) << "-";
    }
    struct Case {
        int signal;
        char const* name;
        char const* port;
    };
    for (auto const& c : {Case{SIGTERM, "term", "8124"}, Case{SIGINT, "int", "8125"},
                          Case{SIGHUP, "hup", "8126"}}) {
        SCOPED_TRACE(c.name);
        auto const name = std::string("signal-") + c.name;
        ChildProcess program({(folder / "locus").string(), "--class", "--seed", "7", "--mute",
                              "--address", "127.0.0.1", "--port", c.port},
                             e2e::window_options(s_server.display_name(), Work, name));
        ASSERT_TRUE(x().find_window(program.pid(), ShowTimeout))
            << "no window appeared: " << read_file(Work / (name + ".err"));
        ASSERT_EQ(wait_for_lines(Work / (name + ".out"), 1).size(), 1u)
            << read_file(Work / (name + ".err"));
        ASSERT_EQ(kill(program.pid(), c.signal), 0);
        auto const status = program.wait_exit(ShowTimeout);
        ASSERT_TRUE(status) << "the class still runs after the signal";
        EXPECT_EQ(*status, 0) << read_file(Work / (name + ".err"));
        auto const out = wait_for_lines(Work / (name + ".out"), 2);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[1],
                  "class ended: 0 devices, 0 points (0 on the two-point figure, 0 on the two-line "
                  "figure, 0 on another figure), 0 requests refused");
    }
}

}  // namespace
