// The X server driver's own contracts: child processes and their statuses,
// /proc figures, the trace watcher, and (label x11, in an Xvfb of their own)
// the session's answers for windows that do not exist, which must never end
// the program the way Xlib's default error handler would.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "process.h"
#include "test_files.h"
#include "trace_watch.h"
#include "x11_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_file;
using x11_driver::ChildProcess;

// Runs the driver against real things: short shell commands as child processes, the figures in
// /proc, a trace file that grows while it is watched, and virtual X servers. Waits take an
// explicit bound, and a bound of zero asks for the state as it is now. An answer that isn't there
// comes back as an empty value, while a request that can't be met at all throws. The tests of the
// fixture share one server, and each of them opens its own connection to it.
TEST(ChildProcess, reports_the_exit_status_a_death_by_signal_and_a_program_not_found) {
    struct Case {
        char const* what;
        std::vector<std::string> command;
        int status;
    };
    // Each element names its type because the loop deduces an initializer list from them, which
    // bare braces wouldn't allow.
    for (auto const& c : {
             Case{"exit 0", {"sh", "-c", "exit 0"}, 0},
             Case{"exit 3", {"sh", "-c", "exit 3"}, 3},
             Case{"killed by SIGKILL", {"sh", "-c", "kill -9 $$"}, 128 + 9},
             Case{"no such program", {"locus-no-such-program"}, 127},
         }) {
        SCOPED_TRACE(c.what);
        // A program that can't be found doesn't make the constructor throw. It shows up as status
        // 127 from the wait, as a shell would report it, while a death by signal n reads as 128 +
        // n, so SIGKILL gives 137.
        ChildProcess child(c.command);
        EXPECT_EQ(child.wait_exit(10s), c.status);
        // Once ended, the status stays, without waiting.
        EXPECT_EQ(child.wait_exit(0ms), c.status);
    }
}

TEST(ChildProcess, wait_is_bounded_and_terminate_ends_a_running_child) {
    ChildProcess child({"sleep", "1000"});
    // No value means that the child is still running, which keeps it apart from an exit with
    // status 0.
    EXPECT_EQ(child.wait_exit(0ms), std::nullopt);
    EXPECT_EQ(child.wait_exit(20ms), std::nullopt);
    EXPECT_EQ(child.terminate(), 128 + SIGTERM);
    // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
    // waited for would still count as existing, so a failure here shows that terminate also
    // collected it.
    EXPECT_NE(kill(child.pid(), 0), 0) << "the child was not reaped";
}

TEST(ChildProcess, terminate_kills_a_child_that_ignores_sigterm_after_the_grace_time) {
    test::TemporaryFolder const folder;
    x11_driver::ChildOptions options;
    options.stdout_path = folder.path() / "out";
    // The shell prints "ready" only after the trap is set. Without that sign SIGTERM could arrive
    // first and end the shell with 143 instead of the expected 137. The loop uses shell builtins
    // alone, so killing the shell leaves no process of its own behind.
    ChildProcess child({"sh", "-c", "trap '' TERM; echo ready; while :; do :; done"}, options);
    auto const deadline = x11_driver::Clock::now() + 10s;
    while (read_file(folder.path() / "out") != "ready\n" && x11_driver::Clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(child.terminate(10ms), 128 + SIGKILL);
    EXPECT_NE(kill(child.pid(), 0), 0) << "the child was not reaped";
}

TEST(ChildProcess, sets_and_unsets_variables_and_writes_output_to_files) {
    test::TemporaryFolder const folder;
    // These go into the test's own environment, which the child inherits, so they must be set
    // before it starts. They are removed at the end to keep them from later tests in the same
    // process.
    setenv("LOCUS_DRIVER_KEPT", "kept", 1);
    setenv("LOCUS_DRIVER_GONE", "gone", 1);
    setenv("LOCUS_DRIVER_REPLACED", "old", 1);
    x11_driver::ChildOptions options;
    // The value "a=b" holds an equals sign itself, so only the first one in an entry may separate
    // name from value.
    options.set_environment = {{"LOCUS_DRIVER_REPLACED", "new"}, {"LOCUS_DRIVER_NEW", "a=b"}};
    options.unset_environment = {"LOCUS_DRIVER_GONE"};
    options.stdout_path = folder.path() / "out";
    options.stderr_path = folder.path() / "err";
    // ${NAME-unset} gives "unset" only for a variable that doesn't exist, not for an empty one.
    // The grep counts the entries of the replaced variable: 1 shows that the new value took the
    // old one's place instead of standing beside it.
    ChildProcess child({"sh", "-c",
                        "echo \"$LOCUS_DRIVER_KEPT ${LOCUS_DRIVER_GONE-unset} "
                        "$LOCUS_DRIVER_REPLACED $LOCUS_DRIVER_NEW\"; "
                        "env | grep -c '^LOCUS_DRIVER_REPLACED='; echo oops >&2"},
                       options);
    // The files are complete only once the child has ended, so the wait comes before the reads.
    EXPECT_EQ(child.wait_exit(10s), 0);
    EXPECT_EQ(read_file(folder.path() / "out"), "kept unset new a=b\n1\n");
    EXPECT_EQ(read_file(folder.path() / "err"), "oops\n");
    unsetenv("LOCUS_DRIVER_KEPT");
    unsetenv("LOCUS_DRIVER_GONE");
    unsetenv("LOCUS_DRIVER_REPLACED");
}

TEST(ChildProcess, refuses_an_output_file_it_cannot_write) {
    x11_driver::ChildOptions options;
    options.stderr_path = "/nonexistent-folder/err";
    EXPECT_THROW(ChildProcess({"true"}, options), std::runtime_error);
}

// The command name in /proc/PID/stat may hold spaces and parentheses; the
// figures after it are still found.
TEST(ChildProcess, a_child_gets_a_utf8_locale_where_the_environment_has_none) {
    struct Case {
        char const* lc_all;
        char const* lc_ctype;
        char const* lang;
        bool set;
    };
    // The first of LC_ALL, LC_CTYPE and LANG that is set and not empty decides. So "POSIX" beats a
    // UTF-8 LANG and a setting is needed, while {"", "", "de_DE.UTF-8@euro"} falls through to LANG
    // and needs none. "utf8" counts as UTF-8 and a modifier after @ doesn't matter, but "utf-80"
    // is a different encoding.
    Case const cases[] = {
        {nullptr, nullptr, nullptr, true},       {nullptr, nullptr, "C", true},
        {nullptr, nullptr, "ja_JP.eucJP", true}, {"POSIX", nullptr, "ja_JP.UTF-8", true},
        {"", "C", "en_US.UTF-8", true},          {nullptr, nullptr, "ja_JP.UTF-8", false},
        {nullptr, "C.utf8", nullptr, false},     {"", "", "de_DE.UTF-8@euro", false},
        {nullptr, nullptr, "xx.utf-80", true},
    };
    for (auto const& c : cases) {
        auto const setting = x11_driver::utf8_locale_setting(c.lc_all, c.lc_ctype, c.lang);
        EXPECT_EQ(setting.has_value(), c.set) << (c.lang != nullptr ? c.lang : "(unset)");
        if (setting) {
            // LC_ALL is the one to set because it overrides both other variables, whatever they
            // hold.
            EXPECT_EQ(setting->first, "LC_ALL");
            EXPECT_EQ(setting->second, "C.UTF-8");
        }
    }
}

TEST(ProcFigures, read_a_process_whose_name_holds_spaces_and_parentheses) {
    test::TemporaryFolder const folder;
    // The kernel takes the process name from the file that was started. This one has ") (" inside,
    // which would mislead a reader that stops at the first closing parenthesis or counts fields by
    // spaces.
    auto const strange = folder.path() / "a) (b c";
    fs::create_symlink("/bin/sleep", strange);
    ChildProcess child({strange.string(), "1000"});
    // The name is the program's once exec is done; until then it is ours.
    auto const comm = "/proc/" + std::to_string(child.pid()) + "/comm";
    auto const deadline = x11_driver::Clock::now() + 10s;
    while (read_file(comm) != "a) (b c\n" && x11_driver::Clock::now() < deadline) {
        std::this_thread::yield();
    }
    // Stops the test if the name never appeared, since the figures below would then say nothing
    // about odd names.
    ASSERT_EQ(read_file(comm), "a) (b c\n");
    auto const cpu = x11_driver::cpu_seconds(child.pid());
    ASSERT_TRUE(cpu);
    EXPECT_GE(*cpu, 0.0);
    EXPECT_LT(*cpu, 10.0);
    // Figures come back as floating-point numbers, here a plain count and below an amount in kB.
    EXPECT_EQ(x11_driver::status_value(child.pid(), "Threads"), 1.0);
    auto const rss_kb = x11_driver::status_value(child.pid(), "VmRSS");
    ASSERT_TRUE(rss_kb);
    EXPECT_GT(*rss_kb, 0.0);
    child.terminate();
}

TEST(ProcFigures, say_nothing_for_a_missing_process_or_field) {
    ChildProcess child({"true"});
    auto const pid = child.pid();
    // The wait must come first: until the child is collected, its /proc entry still exists.
    ASSERT_EQ(child.wait_exit(10s), 0);
    EXPECT_EQ(x11_driver::cpu_seconds(pid), std::nullopt);
    EXPECT_EQ(x11_driver::status_value(pid, "VmRSS"), std::nullopt);
    EXPECT_EQ(x11_driver::status_value(getpid(), "NoSuchField"), std::nullopt);
    // A field whose name only starts like the one asked for is not it.
    EXPECT_EQ(x11_driver::status_value(getpid(), "Vm"), std::nullopt);
    // The same call does answer for a live process, so the empty results above come from what was
    // asked for.
    EXPECT_TRUE(x11_driver::cpu_seconds(getpid()));
}

TEST(TraceWatch, keeps_a_line_back_until_its_newline_and_returns_each_line_once) {
    test::TemporaryFolder const folder;
    auto const path = folder.path() / "trace";
    // The watcher is made before the file exists, and a missing file counts as one without lines.
    x11_driver::TraceWatch trace(path.string());
    EXPECT_EQ(trace.wait_for({"menu"}, 0ms), std::nullopt) << "no file yet";

    std::ofstream out(path, std::ios::binary);
    // The second line stops in the middle of "key". The flush matters because the watcher reads
    // the file, not the stream's buffer.
    out << "{\"t\":0.5,\"event\":\"stage\",\"stage\":\"menu\"}\n{\"t\":1.25,\"event\":\"ke"
        << std::flush;
    // All the given texts must occur in one and the same line.
    auto const menu = trace.wait_for({"\"event\":\"stage\"", "\"menu\""}, 0ms);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->virtual_s, 0.5);
    EXPECT_EQ(trace.wait_for({"\"event\":\"ke"}, 0ms), std::nullopt) << "half a line";

    out << "y\",\"key\":\"1\"}\n{\"event\":\"key\",\"key\":\"2\"}\n" << std::flush;
    auto const first = trace.wait_for({"\"event\":\"key\""}, 0ms);
    auto const second = trace.wait_for({"\"event\":\"key\""}, 0ms);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->text, "{\"t\":1.25,\"event\":\"key\",\"key\":\"1\"}");
    EXPECT_EQ(first->virtual_s, 1.25);
    EXPECT_EQ(second->virtual_s, 0.0) << "a line without a time";
    EXPECT_EQ(trace.wait_for({"\"event\":\"key\""}, 0ms), std::nullopt) << "each line once";
    // contains() sees lines already returned.
    EXPECT_TRUE(trace.contains({"\"key\":\"2\""}));
    // Both texts are in the trace, but "menu" is in the first line and key 2 in the third, so no
    // single line holds them.
    EXPECT_FALSE(trace.contains({"\"key\":\"2\"", "menu"}));
    EXPECT_EQ(trace.lines().size(), 3u);
}

// An X server of the suite's own.
class SessionInXvfb : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test programs that run at the same time from writing to one log.
        s_log = fs::temp_directory_path() /
                ("locus-x11-driver-xvfb-" + std::to_string(getpid()) + ".log");
        try {
            s_server = std::make_unique<x11_driver::VirtualServer>(64, 48, s_log.string());
        } catch (std::exception const& error) {
            // The reason is kept so that each test can report it in SetUp, where a fatal failure
            // also keeps the test body from running without a server.
            s_error = error.what();
        }
    }
    static void TearDownTestSuite() {
        // The server goes first, as its log is removed next. The error code keeps a failed removal
        // from throwing.
        s_server.reset();
        std::error_code ignored;
        fs::remove(s_log, ignored);
    }
    void SetUp() override {
        if (!s_server) {
            GTEST_FAIL() << s_error;
        }
    }

    static std::unique_ptr<x11_driver::VirtualServer> s_server;
    static std::string s_error;
    static fs::path s_log;
};

std::unique_ptr<x11_driver::VirtualServer> SessionInXvfb::s_server;
std::string SessionInXvfb::s_error;
fs::path SessionInXvfb::s_log;

TEST_F(SessionInXvfb, answers_nothing_for_a_window_that_does_not_exist) {
    x11_driver::Session x(s_server->display_name());
    // An id in the server's range that no client has made.
    constexpr x11_driver::WindowId Missing = 0x7FFFFF;
    EXPECT_EQ(x.capture(Missing), std::nullopt);
    EXPECT_EQ(x.capture(Missing, {0, 0, 4, 4}), std::nullopt);
    EXPECT_EQ(x.geometry(Missing), std::nullopt);
    EXPECT_EQ(x.title(Missing), "");
    EXPECT_TRUE(x.icon_sizes(Missing).empty());
    EXPECT_TRUE(x.states(Missing).empty());
    EXPECT_EQ(x.transient_for(Missing), std::nullopt);
    EXPECT_FALSE(x.wait_viewable(Missing, 0ms));
    EXPECT_FALSE(x.focus(Missing, 0ms));
    EXPECT_FALSE(x.request_close(Missing));
    EXPECT_FALSE(x.destroy_window(Missing));
    EXPECT_FALSE(x.kill_client(Missing));
    // These two give no result to check. What counts is that the connection still works after
    // them.
    x.move(Missing, 1, 1);
    x.resize(Missing, 8, 8);
    // Xlib's default handler would have ended the process by now; the
    // connection still answers.
    EXPECT_FALSE(x.wait_for_window_manager(0ms));
}

TEST_F(SessionInXvfb, waits_are_bounded_when_nothing_comes) {
    x11_driver::Session x(s_server->display_name());
    EXPECT_EQ(x.find_window(getpid(), 20ms), std::nullopt);
    EXPECT_EQ(x.find_window("no such title", {}, 20ms), std::nullopt);
    // Bounds finer than a millisecond are accepted too.
    EXPECT_EQ(x.wait_for_map(std::chrono::microseconds(250)), std::nullopt);
    EXPECT_FALSE(x.wait_for_window_manager(20ms));
}

// One window manager at a time: a second one is refused while the first
// holds the maps, and can start once it let go.
TEST_F(SessionInXvfb, held_maps_are_one_window_manager_at_a_time) {
    auto held = std::make_unique<x11_driver::HeldMaps>(s_server->display_name());
    EXPECT_THROW(x11_driver::HeldMaps{s_server->display_name()}, x11_driver::Error);
    EXPECT_EQ(held->wait_for_request(20ms), 0) << "nothing asked for a map";
    // The object still exists after this, so the next line shows that release itself gives up the
    // role, not the destructor.
    held->release();
    EXPECT_NO_THROW(x11_driver::HeldMaps{s_server->display_name()});
}

TEST_F(SessionInXvfb, refuses_keys_that_x_does_not_know) {
    x11_driver::Session x(s_server->display_name());
    // Refused in turn are an unknown key, an unknown modifier, an empty name, a control character
    // and a letter outside ASCII.
    EXPECT_THROW(x.tap_key("NoSuchKey"), x11_driver::Error);
    EXPECT_THROW(x.tap_key("hyper+Return"), x11_driver::Error);
    EXPECT_THROW(x.press_key(""), x11_driver::Error);
    EXPECT_THROW(x.type_text("\t"), x11_driver::Error);
    EXPECT_THROW(x.type_text("é"), x11_driver::Error);
    // Keys the keyboard has, with and without modifiers, go to the server.
    EXPECT_NO_THROW(x.tap_key("alt+Return"));
    EXPECT_NO_THROW(x.tap_key("F11"));
    // A lone plus is the key itself, not a separator between a modifier and a key.
    EXPECT_NO_THROW(x.tap_key("+"));
    EXPECT_NO_THROW(x.type_text("x1.8 A"));
}

TEST(VirtualServer, each_server_gets_a_display_of_its_own_and_a_session_reaches_it) {
    test::TemporaryFolder const folder;
    x11_driver::VirtualServer first(32, 32, (folder.path() / "first.log").string());
    // Both servers run at once, so they can't have the same display. Being declared after the
    // folder, they are destroyed before it and their logs.
    x11_driver::VirtualServer second(32, 32, (folder.path() / "second.log").string());
    EXPECT_NE(first.display_name(), second.display_name());
    x11_driver::Session x(second.display_name());
    EXPECT_THROW(x11_driver::Session(":9999"), x11_driver::Error);
}

}  // namespace
