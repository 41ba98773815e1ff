// The Windows build (build-windows/locus.exe) tested on this machine under
// Wine: headless runs give the very files of the Linux build, and the real
// window in an X server of its own (Xvfb) shows the headless pictures, has
// its caption and icon, pauses on F1, closes with status 0 and shows the
// error box of a fault with its exact text.
//
// Each run of this program makes a fresh Wine prefix in its work folder
// (LOCUS_WINE_WORK_DIR), set up once by wineboot, and removes it at the end;
// every picture looked at is left there as NAME.png beside
// NAME.expected.png. Without wine or without the Windows build the program
// says so and ends with status 77, which CTest counts as skipped.
//
// Needs the Debian packages wine64 (or wine), xvfb, and the Windows build
// (./dev.sh windows).

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "process.h"
#include "program_icon.h"
#include "runtime/margin_notice.h"
#include "runtime/picture_scale.h"
#include "test_files.h"
#include "trace_watch.h"
#include "window_icons.h"
#include "x11_driver.h"

namespace {

using namespace e2e::common;

fs::path const Work = LOCUS_WINE_WORK_DIR;
fs::path const WindowsExe = LOCUS_WINDOWS_EXE;
fs::path const BoxTextExe = LOCUS_WINDOWS_BOX_TEXT_EXE;
fs::path const LinuxExe = LOCUS_EXECUTABLE;

constexpr char const* Caption = "軌跡 ― 等しい距離にある点の集合";
constexpr char const* Seed = "5";
// The first accepted distances for this seed: the two-point lesson offers
// 6.2 to 12, the two-line one 1 to 13.
constexpr char const* TwoPointDistance = "8";
constexpr char const* TwoLineDistance = "5";
constexpr int ScreenWidthPx = 1280;
constexpr int ScreenHeightPx = 1024;
constexpr int PictureWidthPx = 640;
constexpr int PictureHeightPx = 430;
// How long anything may take to show under Wine: a window, a picture, a
// trace line, the end of a process.
constexpr auto ShowTimeout = 20s;
constexpr auto RunTimeout = 120s;

using e2e::difference;
using e2e::note;
using e2e::read_png;
using e2e::write_png;

std::string wine_program() {
    auto const* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        for (auto const* name : {"wine", "wine64"}) {
            auto const candidate = fs::path(folder) / name;
            if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
                return candidate.string();
            }
        }
    }
    return {};
}

std::string const& wine() {
    static std::string const program = wine_program();
    return program;
}

// Debian keeps the Wine server out of PATH, beside its loader.
std::string wine_server() {
    for (auto const* candidate :
         {"/usr/lib/wine/wineserver64", "/usr/lib/wine/wineserver", "/usr/bin/wineserver"}) {
        if (access(candidate, X_OK) == 0) {
            return candidate;
        }
    }
    return "wineserver";
}

fs::path prefix() { return Work / "prefix"; }

// What every Wine process of these tests runs with: the prefix of this run,
// no debugging output, no downloads of Mono or Gecko, no sound driver, so
// that the beep meets a machine without an audio device, and a UTF-8 locale,
// by which Wine reads the Japanese arguments and file names.
x11_driver::ChildOptions wine_options(fs::path const& folder, std::string const& name) {
    x11_driver::ChildOptions options;
    options.set_environment = {
        {"WINEPREFIX", prefix().string()},
        // A home of the run's own: Wine links the prefix's Pictures and
        // Documents folders to it.
        {"HOME", (Work / "home").string()},
        {"WINEDEBUG", "-all"},
        {"WINEDLLOVERRIDES", "mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv=d"},
    };
    if (auto const locale = x11_driver::utf8_locale_setting()) {
        options.set_environment.push_back(*locale);
    }
    options.unset_environment = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.stdout_path = folder / (name + ".out");
    options.stderr_path = folder / (name + ".err");
    return options;
}

// Ends the prefix's Wine server and every process of it, and waits for that.
void stop_wine_server() {
    ChildProcess stop({wine_server(), "-k"}, wine_options(Work, "wineserver"));
    stop.wait_exit(RunTimeout);
    ChildProcess wait({wine_server(), "-w"}, wine_options(Work, "wineserver-wait"));
    wait.wait_exit(RunTimeout);
}

// Text written to a standard stream on Windows, with "\r\n" as "\n".
std::string linux_lines(std::string text) {
    for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at, 1);
    }
    return text;
}

// The Wine prefix of this run, made once and removed at the end.
class WineEnvironment : public testing::Environment {
public:
    void SetUp() override {
        std::error_code ignored;
        fs::remove_all(Work, ignored);
        fs::create_directories(Work / "home");
        auto const started = Clock::now();
        ChildProcess boot({wine(), "wineboot", "-i"}, wine_options(Work, "wineboot"));
        auto const status = boot.wait_exit(RunTimeout);
        if (status != 0) {
            s_error = "wineboot -i failed: " + read_file(Work / "wineboot.err");
        }
        note("Wine prefix made in " +
             std::to_string(
                 std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started)
                     .count()) +
             " ms");
    }
    void TearDown() override {
        // The prefix's server ends with its processes; then the prefix goes.
        stop_wine_server();
        std::error_code ignored;
        fs::remove_all(prefix(), ignored);
    }
    static std::string s_error;
};
std::string WineEnvironment::s_error;

// ---------------------------------------------------------------------------
// Headless: the same files as the Linux build.

struct HeadlessCase {
    char const* name;
    char const* seed;
    char const* keys;
};

// The golden screens of both lessons, and longer scripts that go through
// both lessons' constructions, range checks, full-width digits, pauses,
// demonstrations and end prompts, with pictures and text screens on the way.
constexpr char const* WholeRun =
    "{shot m.png}{text m.txt}1{shot f.png}{text f.txt}5{Enter}{shot c1.png}{text c1.txt} "
    "7.5{Enter} {wait 1}3{Enter}{shot c2.png} 100{Enter}abc{BS}{BS}{BS}-1{Enter}2.25{Enter} "
    "0{Enter}{wait 3}{F1}{shot p.png}{text p.txt} {wait 20}{shot d.png}{text d.txt}{wait 200}"
    "{shot e.png}{text e.txt}9{shot m2.png}2{shot g.png}{text g.txt}3{Enter}{shot h1.png}"
    "{text h1.txt} 1.5{Enter}{shot h2.png} 999{Enter}0.001{Enter}{text h3.txt}6{Enter} "
    "0{Enter}{wait 5}{F1}{shot q.png}{text q.txt} {wait 30}{shot r.png}{wait 400}{shot s.png}"
    "{text s.txt}1";
constexpr char const* TwoLineRun =
    "2{wait 0.5}{shot a.png}１２{Enter}{wait 1}{shot b.png}{text b.txt} ..5{Enter}1e3{Enter}"
    "{BS}{Esc}{Tab}{Space}0{Enter}{wait 1}{F1}{wait 1}{shot c.png}{F1}{wait 2}x{wait 100}"
    "{text d.txt}9 1 4{Enter} 0{Enter}{wait 300}{shot z.png}{text z.txt}1";

HeadlessCase const HeadlessCases[] = {
    {"menu", "1", ""},
    {"two-point-figure", "1", "1"},
    {"two-line-figure", "1", "2"},
    {"two-point-construction", "1", "15{Enter}"},
    {"two-line-construction", "1", "23{Enter}"},
    {"two-point-demonstration", "1", "1 0{Enter}{wait 3}{F1}"},
    {"two-line-demonstration", "1", "2 0{Enter}{wait 5}{F1}"},
    {"two-point-end-prompt", "1", "1 0{Enter}{wait 200}"},
    {"two-line-end-prompt", "1", "2 0{Enter}{wait 400}"},
    {"whole-1", "1", WholeRun},
    {"whole-2", "2", WholeRun},
    {"whole-3", "3", WholeRun},
    {"whole-17", "17", WholeRun},
    {"whole-12345", "12345", WholeRun},
    {"whole-99999", "99999", WholeRun},
    {"two-line-1", "1", TwoLineRun},
    {"two-line-2", "2", TwoLineRun},
    {"two-line-3", "3", TwoLineRun},
    {"two-line-17", "17", TwoLineRun},
    {"two-line-12345", "12345", TwoLineRun},
    {"two-line-99999", "99999", TwoLineRun},
    {"close", "7", "1{close}"},
    {"close-demonstration", "7", "2 0{Enter}{wait 0.3}{close}"},
    {"bad-script", "7", "1{wait"},
    {"time-limit", "8", "1 0{Enter}"},
};

// Runs one case in folder/linux and folder/windows; returns their statuses.
std::pair<std::optional<int>, std::optional<int>> run_both(HeadlessCase const& c,
                                                           fs::path const& folder) {
    std::vector<std::string> arguments = {
        "--headless", "--seed",   c.seed,   "--keys",   c.keys,          "--trace", "trace.jsonl",
        "--shot",     "last.png", "--text", "last.txt", "--max-seconds", "2000"};
    fs::create_directories(folder / "linux");
    fs::create_directories(folder / "windows");
    // The programs write their files where they run: each in its folder.
    auto const linux_folder = folder / "linux";
    auto const windows_folder = folder / "windows";
    std::vector<std::string> linux_command = {"sh", "-c", "cd \"$0\" && exec \"$@\"",
                                              linux_folder.string(), LinuxExe.string()};
    linux_command.insert(linux_command.end(), arguments.begin(), arguments.end());
    std::vector<std::string> windows_command = {"sh",
                                                "-c",
                                                "cd \"$0\" && exec \"$@\"",
                                                windows_folder.string(),
                                                wine(),
                                                WindowsExe.string()};
    windows_command.insert(windows_command.end(), arguments.begin(), arguments.end());
    x11_driver::ChildOptions linux_options;
    linux_options.stdout_path = folder / "linux.out";
    linux_options.stderr_path = folder / "linux.err";
    ChildProcess linux_run(linux_command, linux_options);
    ChildProcess windows_run(windows_command, wine_options(folder, "windows"));
    return {linux_run.wait_exit(RunTimeout), windows_run.wait_exit(RunTimeout)};
}

// Compares what the two runs left in folder/linux and folder/windows: the
// same names, pictures pixel for pixel, every other file byte for byte.
void compare_folders(fs::path const& folder, std::size_t& files, std::size_t& pictures) {
    std::set<std::string> linux_files;
    for (auto const& entry : fs::directory_iterator(folder / "linux")) {
        linux_files.insert(entry.path().filename().string());
    }
    std::set<std::string> windows_files;
    for (auto const& entry : fs::directory_iterator(folder / "windows")) {
        windows_files.insert(entry.path().filename().string());
    }
    EXPECT_EQ(windows_files, linux_files) << "the runs left different files";
    for (auto const& name : linux_files) {
        auto const linux_file = folder / "linux" / name;
        auto const windows_file = folder / "windows" / name;
        if (!windows_files.contains(name)) {
            continue;
        }
        ++files;
        if (linux_file.extension() == ".png") {
            // The encoders differ (libpng, stb_image_write); the pixels not.
            ++pictures;
            auto const expected = read_png(linux_file);
            auto const actual = read_png(windows_file);
            ASSERT_TRUE(expected && actual) << name << " cannot be read";
            EXPECT_EQ(difference(*actual, *expected), "") << name;
        } else {
            EXPECT_EQ(read_file(windows_file), read_file(linux_file))
                << name << " differs byte for byte";
        }
    }
}

TEST(WineHeadless, locus_exe_writes_the_pictures_texts_and_traces_of_the_linux_build) {
    ASSERT_TRUE(WineEnvironment::s_error.empty()) << WineEnvironment::s_error;
    std::size_t pictures = 0;
    std::size_t files = 0;
    for (auto const& c : HeadlessCases) {
        SCOPED_TRACE(c.name);
        auto const folder = Work / "headless" / c.name;
        auto const [linux_status, windows_status] = run_both(c, folder);
        ASSERT_TRUE(linux_status && windows_status) << "a run did not end";
        EXPECT_EQ(*windows_status, *linux_status) << read_file(folder / "windows.err");
        // The standard streams are text on Windows, with its line ends.
        EXPECT_EQ(linux_lines(read_file(folder / "windows.out")), read_file(folder / "linux.out"));
        EXPECT_EQ(linux_lines(read_file(folder / "windows.err")), read_file(folder / "linux.err"));
        compare_folders(folder, files, pictures);
    }
    note(std::to_string(files) + " files compared, " + std::to_string(pictures) +
         " of them pictures");
}

// What the Linux build writes, as a build that cannot record GIF files
// writes it: its help without the lines of recording.
std::string without_recording(std::string const& text) {
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("record") == std::string::npos) {
            kept += line + '\n';
        }
    }
    return kept;
}

// The command line as on Linux: help (without recording, which locus.exe
// cannot do), version, a bad option, an option that needs --headless, and
// file names that are not ASCII.
TEST(WineHeadless, command_line_and_file_names_as_on_linux) {
    ASSERT_TRUE(WineEnvironment::s_error.empty()) << WineEnvironment::s_error;
    struct Case {
        char const* name;
        std::vector<std::string> arguments;
        char const* keys_file = nullptr;  // keys.txt in both folders, when given
    };
    Case const cases[] = {
        {"help", {"--help"}},
        {"version", {"--version"}},
        {"unknown-option", {"--bogus"}},
        {"bad-value", {"--scale", "0"}},
        {"keys-need-headless", {"--keys", "1"}},
        {"file-replaced",
         {"--headless", "--seed", "3", "--keys",
          "{shot a.png}1{shot a.png}{text b.txt}2{text b.txt}"}},
        {"one-file-for-two-outputs", {"--headless", "--shot", "x.png", "--text", "x.png"}},
        {"folder-as-file", {"--headless", "--keys", "{shot .}"}},
        {"japanese-names",
         {"--headless", "--seed", "3", "--keys", "1", "--shot", "図形.png", "--text", "画面.txt",
          "--trace", "記録.jsonl"}},
        {"keys-file",
         {"--headless", "--seed", "3", "--keys-file", "keys.txt", "--trace", "t.jsonl"},
         "1\r\n5{Enter}\n{shot a.png}\n"},
        {"keys-file-error", {"--headless", "--keys-file", "keys.txt"}, "1\r\n  {F2}\n"},
        {"keys-file-missing", {"--headless", "--keys-file", "missing.txt"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const folder = Work / "command-line" / c.name;
        fs::create_directories(folder / "linux");
        fs::create_directories(folder / "windows");
        if (c.keys_file != nullptr) {
            std::ofstream(folder / "linux" / "keys.txt", std::ios::binary) << c.keys_file;
            std::ofstream(folder / "windows" / "keys.txt", std::ios::binary) << c.keys_file;
        }
        std::vector<std::string> linux_command = {"sh", "-c", "cd \"$0\" && exec \"$@\"",
                                                  (folder / "linux").string(), LinuxExe.string()};
        std::vector<std::string> windows_command = {"sh",
                                                    "-c",
                                                    "cd \"$0\" && exec \"$@\"",
                                                    (folder / "windows").string(),
                                                    wine(),
                                                    WindowsExe.string()};
        linux_command.insert(linux_command.end(), c.arguments.begin(), c.arguments.end());
        windows_command.insert(windows_command.end(), c.arguments.begin(), c.arguments.end());
        x11_driver::ChildOptions linux_options;
        linux_options.stdout_path = folder / "linux.out";
        linux_options.stderr_path = folder / "linux.err";
        ChildProcess linux_run(linux_command, linux_options);
        ChildProcess windows_run(windows_command, wine_options(folder, "windows"));
        auto const linux_status = linux_run.wait_exit(RunTimeout);
        auto const windows_status = windows_run.wait_exit(RunTimeout);
        ASSERT_TRUE(linux_status && windows_status) << "a run did not end";
        EXPECT_EQ(*windows_status, *linux_status);
        EXPECT_EQ(linux_lines(read_file(folder / "windows.out")),
                  without_recording(read_file(folder / "linux.out")));
        EXPECT_EQ(linux_lines(read_file(folder / "windows.err")),
                  without_recording(read_file(folder / "linux.err")));
        std::size_t files = 0;
        std::size_t pictures = 0;
        compare_folders(folder, files, pictures);
    }
}

// Runs locus.exe alone in the folder (made if need be): its status, or
// nothing when it did not end; its errors, with Linux line ends, in errors.
std::optional<int> run_windows(fs::path const& folder, std::string const& name,
                               std::vector<std::string> const& arguments, std::string& errors) {
    fs::create_directories(folder);
    std::vector<std::string> command = {
        "sh", "-c", "cd \"$0\" && exec \"$@\"", folder.string(), wine(), WindowsExe.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess run(command, wine_options(folder.parent_path(), name));
    auto const status = run.wait_exit(RunTimeout);
    errors = linux_lines(read_file(folder.parent_path() / (name + ".err")));
    return status;
}

// Names that differ in letter case (and in what Windows drops from a full
// path) are one file on Windows: two outputs on them are refused before the
// run starts, whether the file is there yet or not, and nothing is written.
TEST(WineHeadless, outputs_whose_names_differ_in_letter_case_are_one_file) {
    ASSERT_TRUE(WineEnvironment::s_error.empty()) << WineEnvironment::s_error;
    struct Case {
        char const* name;
        std::vector<std::string> arguments;
        char const* existing;  // a file there before, or null
        char const* errors;
    };
    Case const cases[] = {
        {"new",
         {"--shot", "up.png", "--trace", "UP.png"},
         nullptr,
         "locus: --trace UP.png and --shot up.png are the same file\n"},
        {"existing",
         {"--shot", "up.png", "--trace", "UP.png"},
         "up.png",
         "locus: --trace UP.png and --shot up.png are the same file\n"},
        {"script",
         {"--text", "Sub/../Screen.TXT", "--keys", "1{shot .\\screen.txt}"},
         nullptr,
         "locus: --text Sub/../Screen.TXT and {shot .\\screen.txt} are the same file\n"},
        {"trailing-dot",
         {"--shot", "a.png", "--text", "A.PNG."},
         nullptr,
         "locus: --shot a.png and --text A.PNG. are the same file\n"},
        // FOLDER stands for the case's folder as Windows names it: a name
        // with the long-path prefix names the file the short one does.
        {"long-path-prefix",
         {"--shot", "\\\\?\\FOLDER\\Run.out", "--trace", "run.out"},
         nullptr,
         "locus: --trace run.out and --shot \\\\?\\FOLDER\\Run.out are the same file\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const folder = Work / "letter-case" / c.name;
        fs::create_directories(folder / "sub");
        if (c.existing != nullptr) {
            std::ofstream(folder / c.existing) << "kept";
        }
        auto windows_folder = "Z:" + folder.string();
        std::replace(windows_folder.begin(), windows_folder.end(), '/', '\\');
        auto const with_folder = [&](std::string text) {
            if (auto const at = text.find("FOLDER"); at != std::string::npos) {
                text.replace(at, 6, windows_folder);
            }
            return text;
        };
        std::vector<std::string> arguments = {"--headless", "--seed", "1"};
        for (auto const& argument : c.arguments) {
            arguments.push_back(with_folder(argument));
        }
        std::string errors;
        auto const status = run_windows(folder, c.name, arguments, errors);
        ASSERT_TRUE(status) << "the run did not end";
        EXPECT_EQ(*status, 2);
        EXPECT_EQ(errors, with_folder(c.errors));
        std::set<std::string> names;
        for (auto const& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        auto expected = std::set<std::string>{"sub"};
        if (c.existing != nullptr) {
            expected.insert(c.existing);
            EXPECT_EQ(read_file(folder / c.existing), "kept");
        }
        EXPECT_EQ(names, expected) << "nothing was written";
    }
}

// A file that cannot be written is told with the reason in words, the
// system's own where the C library has none: never as a bare error number.
TEST(WineHeadless, a_file_that_cannot_be_written_is_told_why_in_words) {
    ASSERT_TRUE(WineEnvironment::s_error.empty()) << WineEnvironment::s_error;
    struct Case {
        char const* path;
        char const* reason;  // the whole reason, where it is known
    };
    Case const cases[] = {
        {"CON", nullptr},
        {"missing/x.png", "No such file or directory"},
        {"a<b.png", "Invalid file name on Windows"},
    };
    for (auto const& [path, expected_reason] : cases) {
        SCOPED_TRACE(path);
        std::string errors;
        auto const status = run_windows(Work / "reasons" / "run", "reasons",
                                        {"--headless", "--seed", "1", "--shot", path}, errors);
        ASSERT_TRUE(status) << "the run did not end";
        if (*status == 0) {
            continue;  // a console that took the picture
        }
        EXPECT_EQ(*status, 1);
        auto const prefix = std::string("locus: cannot write ") + path + ": ";
        ASSERT_TRUE(errors.starts_with(prefix)) << errors;
        auto const reason = errors.substr(prefix.size());
        EXPECT_FALSE(reason.starts_with("error ")) << errors;
        EXPECT_GT(reason.size(), 4u) << errors;
        if (expected_reason != nullptr) {
            EXPECT_EQ(reason, std::string(expected_reason) + "\n");
        }
    }
}

// Names up to the 255 characters Windows takes are written and rewritten:
// the new file beside one keeps only the start of its name, as on Linux.
TEST(WineHeadless, names_of_the_longest_length_are_written) {
    ASSERT_TRUE(WineEnvironment::s_error.empty()) << WineEnvironment::s_error;
    for (std::size_t const length : {243u, 250u, 255u}) {
        SCOPED_TRACE(length);
        auto const name = std::string(length - 4, 'n') + ".png";
        auto const folder = Work / "long-names" / std::to_string(length);
        fs::remove_all(folder);
        std::string errors;
        auto const status =
            run_windows(folder, "long-names",
                        {"--headless", "--seed", "1", "--keys", "{shot " + name + "}1", "--shot",
                         "last.png", "--text", name.substr(0, length - 4) + ".txt"},
                        errors);
        ASSERT_TRUE(status) << "the run did not end";
        EXPECT_EQ(*status, 0) << errors;
        EXPECT_EQ(errors, "");
        EXPECT_TRUE(fs::is_regular_file(folder / name));
        std::set<std::string> names;
        for (auto const& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        EXPECT_EQ(names,
                  (std::set<std::string>{name, "last.png", name.substr(0, length - 4) + ".txt"}));
    }
}

// ---------------------------------------------------------------------------
// The window, under Wine in Xvfb without a window manager: Wine's window in
// X is then the client area alone.

class WineWindow : public e2e::SharedServerTest {
protected:
    static void SetUpTestSuite() {
        s_server.set_error(WineEnvironment::s_error);
        if (!s_server.error().empty()) {
            return;
        }
        // The session's desktop was made without a display by the headless
        // runs; the window's programs start a new one on the X server.
        stop_wine_server();
        s_server.start(1280, 1024, Work / "xvfb.log");
    }

    static x11_driver::ChildOptions window_options(std::string const& name) {
        auto options = wine_options(Work, name);
        options.unset_environment = {"WAYLAND_DISPLAY"};
        options.set_environment.emplace_back("DISPLAY", s_server.display_name());
        return options;
    }

    static std::unique_ptr<ChildProcess> start_locus(std::vector<std::string> arguments,
                                                     x11_driver::ChildOptions const& options) {
        arguments.insert(arguments.begin(), {wine(), WindowsExe.string()});
        return std::make_unique<ChildProcess>(arguments, options);
    }

    // The Linux build's headless picture for the keys, as NAME.expected.png.
    static RgbImage expected_picture(std::string const& name, std::string const& keys) {
        return e2e::headless_picture(LinuxExe.string(), Seed, keys, Work / (name + ".expected.png"),
                                     Work / (name + ".expected.err"), RunTimeout)
            .value_or(RgbImage(PictureWidthPx, PictureHeightPx));
    }

    // Looks at the window until it shows the picture or the time is up; the
    // last look is left as NAME.png.
    testing::AssertionResult shows(WindowId window, std::string const& name,
                                   RgbImage const& expected) {
        return e2e::shows(x(), window, expected, {Work / (name + ".png"), {}}, ShowTimeout);
    }

    void type_text(WindowId window, std::string const& text) { e2e::type_text(x(), window, text); }
    void tap_key(WindowId window, std::string const& keys) { e2e::tap_key(x(), window, keys); }

    // Closes the window as its close button does; the status must be 0.
    void close_with_status_0(ChildProcess& program, WindowId window, std::string const& name) {
        e2e::close_with_status_0(x(), program, window, Work / (name + ".err"), ShowTimeout);
    }
};

TEST_F(WineWindow, two_point_lesson_shows_the_headless_pictures_and_closes_with_status_0) {
    auto const menu = expected_picture("menu", "");
    auto const ignored = expected_picture("ignored", "x");
    auto const distance =
        expected_picture("two-point", std::string("x1") + TwoPointDistance + "{Enter}");

    TraceWatch trace((Work / "two-point.trace").string());
    auto const program = start_locus(
        {"--scale", "1", "--seed", Seed, "--trace", (Work / "two-point.trace").string()},
        window_options("two-point"));
    auto const found = x().find_window(Caption, {}, ShowTimeout);
    ASSERT_TRUE(found) << "no window appeared: " << read_file(Work / "two-point.err");
    auto const window = *found;

    EXPECT_EQ(x().title(window), Caption);
    // The program's own icon, drawn by the code that draws the Linux one.
    auto const icons = test::window_icons(s_server.display_name(), window);
    ASSERT_FALSE(icons.empty()) << "the window has no icon";
    for (auto const& icon : icons) {
        SCOPED_TRACE(std::to_string(icon.size_px) + " px");
        auto const drawn = runtime::desktop::draw_program_icon(icon.size_px);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < icon.pixels.size(); ++i) {
            differing += icon.pixels[i] != drawn.pixels[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u) << "pixels differ from the program's icon";
    }
    auto const size = x().geometry(window);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width_px, PictureWidthPx) << "--scale 1: a client area of 640x430";
    EXPECT_EQ(size->height_px, PictureHeightPx) << "--scale 1: a client area of 640x430";

    EXPECT_TRUE(shows(window, "menu", menu)) << "the menu";
    type_text(window, "x");
    ASSERT_TRUE(trace.wait_for({"\"event\":\"key\",\"key\":\"x\""}, ShowTimeout))
        << "the typed x never reached the program";
    EXPECT_TRUE(shows(window, "ignored", ignored)) << "a key the menu ignores (x)";

    type_text(window, "1");
    ASSERT_TRUE(trace.wait_for({"\"stage\":\"two-point\""}, ShowTimeout));
    type_text(window, TwoPointDistance);
    tap_key(window, "Return");
    ASSERT_TRUE(trace.wait_for({"\"event\":\"pause\""}, 60s))
        << "the construction never reached the pause";
    EXPECT_TRUE(shows(window, "two-point", distance)) << "an accepted distance, at the pause";

    // A larger window shows the core scaler's pixels, 1:1: the sharp fill,
    // then after F9 the largest whole factor.
    // Moved first, so that the larger window fits on the screen.
    x().move(window, 0, 0);
    x().resize(window, 1000, 800);
    auto const sharp = e2e::fitted(distance, runtime::FitMode::Sharp, 1000, 800);
    EXPECT_TRUE(shows(window, "two-point-sharp", sharp)) << "resized to 1000x800, sharp fill";
    tap_key(window, "F9");
    auto const whole = e2e::fitted(distance, runtime::FitMode::Whole, 1000, 800);
    EXPECT_TRUE(shows(window, "two-point-whole", whole)) << "F9: whole factors (1x in 1000x800)";
    close_with_status_0(*program, window, "two-point");
}

TEST_F(WineWindow, two_line_lesson_shows_the_headless_picture_and_f1_pauses_its_demonstration) {
    auto const distance =
        expected_picture("two-line", std::string("2") + TwoLineDistance + "{Enter}");

    TraceWatch trace((Work / "two-line.trace").string());
    auto const program = start_locus({"--scale", "1", "--seed", Seed, "--speed", "4", "--trace",
                                      (Work / "two-line.trace").string()},
                                     window_options("two-line"));
    auto const found = x().find_window(Caption, {}, ShowTimeout);
    ASSERT_TRUE(found) << "no window appeared: " << read_file(Work / "two-line.err");
    auto const window = *found;
    type_text(window, "2");
    ASSERT_TRUE(trace.wait_for({"\"stage\":\"two-line\""}, ShowTimeout));
    type_text(window, TwoLineDistance);
    tap_key(window, "Return");
    ASSERT_TRUE(trace.wait_for({"\"event\":\"pause\""}, 60s))
        << "the construction never reached the pause";
    EXPECT_TRUE(shows(window, "two-line", distance)) << "an accepted distance, at the pause";

    // On to the prompt, then the demonstration, which F1 pauses.
    type_text(window, " ");
    auto const resumed = trace.wait_for({"\"event\":\"resume\""}, ShowTimeout);
    ASSERT_TRUE(resumed);
    type_text(window, "0");
    tap_key(window, "Return");
    std::optional<x11_driver::TraceLine> enter;
    do {
        enter = trace.wait_for({"\"event\":\"key\",\"key\":\"Enter\""}, ShowTimeout);
    } while (enter && enter->virtual_s < resumed->virtual_s);
    ASSERT_TRUE(enter) << "the Enter after 0 never reached the program";
    // The demonstration is under way once the picture moves on from the one
    // the Enter left.
    auto const at_enter = x().capture(window);
    ASSERT_TRUE(at_enter);
    auto const deadline = Clock::now() + ShowTimeout;
    auto drawing = false;
    while (!drawing && Clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        auto const now = x().capture(window);
        drawing = now && *now != *at_enter;
    }
    ASSERT_TRUE(drawing) << "the demonstration never drew";
    tap_key(window, "F1");
    ASSERT_TRUE(trace.wait_for({"\"event\":\"pause\""}, ShowTimeout))
        << "F1 did not pause the demonstration";
    type_text(window, " ");
    EXPECT_TRUE(trace.wait_for({"\"event\":\"resume\""}, ShowTimeout))
        << "a key did not end the pause";
    close_with_status_0(*program, window, "two-line");
}

TEST_F(WineWindow, fault_shows_the_error_box_with_its_text_and_ends_with_status_1) {
    TraceWatch trace((Work / "fault.trace").string());
    auto options = window_options("fault");
    options.set_environment.emplace_back("LOCUS_TEST_FAULT_AT_KEY", "z");
    auto const program = start_locus(
        {"--scale", "1", "--seed", Seed, "--mute", "--trace", (Work / "fault.trace").string()},
        options);
    auto const main_window = x().find_window(Caption, {}, ShowTimeout);
    ASSERT_TRUE(main_window) << "no window appeared: " << read_file(Work / "fault.err");
    type_text(*main_window, "z");

    auto const box = x().find_window(Caption, {*main_window}, ShowTimeout);
    ASSERT_TRUE(box) << "no error box appeared after the fault";
    auto const fault = trace.wait_for({"\"event\":\"fault\""}, ShowTimeout);
    ASSERT_TRUE(fault) << "the trace has no fault";
    auto const line = e2e::fault_line(fault->text);
    ASSERT_TRUE(line) << fault->text;
    auto const expected_text = e2e::fault_report(*line);

    // The box's own text, as Windows holds it, read by a helper in the same
    // Wine session.
    ChildProcess reader({wine(), BoxTextExe.string(), Caption}, window_options("box-text"));
    EXPECT_EQ(reader.wait_exit(ShowTimeout), 0) << "the helper found no box captioned " << Caption;
    EXPECT_EQ(read_file(Work / "box-text.out"), expected_text);
    // Its output was redirected, so the report went there too.
    EXPECT_EQ(linux_lines(read_file(Work / "fault.err")), expected_text);
    if (auto const picture = x().capture(*box)) {
        write_png(Work / "wine-fault-box.png", *picture);
    }

    tap_key(*box, "Return");
    auto const status = program->wait_exit(ShowTimeout);
    ASSERT_TRUE(status) << "the process still runs after the error box was answered";
    EXPECT_EQ(*status, 1) << "after the error box the process ends with status 1";
}

// F12 saves the picture of the moment in the Pictures folder (which Wine
// links to the home folder) and says so in the caption.
TEST_F(WineWindow, f12_saves_the_picture_in_the_pictures_folder) {
    auto const menu = expected_picture("menu", "");
    auto const program =
        start_locus({"--scale", "1", "--seed", Seed, "--mute"}, window_options("save"));
    auto const window = x().find_window(Caption, {}, ShowTimeout);
    ASSERT_TRUE(window) << "no window appeared: " << read_file(Work / "save.err");
    ASSERT_TRUE(shows(*window, "save", menu));
    tap_key(*window, "F12");
    std::optional<fs::path> saved;
    auto const deadline = Clock::now() + ShowTimeout;
    while (!saved && Clock::now() < deadline) {
        for (auto const& entry : fs::directory_iterator(Work / "home")) {
            auto const name = entry.path().filename().string();
            if (name.starts_with("軌跡-") && name.ends_with(".png")) {
                saved = entry.path();
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(saved) << "no picture was saved: " << read_file(Work / "save.err");
    auto const picture = read_png(*saved);
    ASSERT_TRUE(picture);
    EXPECT_EQ(difference(*picture, menu), "") << "the saved picture is the menu";
    EXPECT_EQ(x().title(*window), std::string(Caption) + " ― 保存しました");
    fs::remove(*saved);
    // The notice has its time on the wall clock, and the caption comes back.
    auto const back = Clock::now() + ShowTimeout;
    while (x().title(*window) != Caption && Clock::now() < back) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(x().title(*window), Caption);
    close_with_status_0(*program, *window, "save");
}

// A --scale larger than the screen opens the window at the largest that fits
// and says so, as on Linux.
TEST_F(WineWindow, a_scale_that_does_not_fit_the_screen_is_lowered_and_told) {
    auto const program =
        start_locus({"--scale", "9", "--seed", Seed, "--mute"}, window_options("scale"));
    auto const window = x().find_window(Caption, {}, ShowTimeout);
    ASSERT_TRUE(window) << "no window appeared: " << read_file(Work / "scale.err");
    auto const place = x().geometry(*window);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->width_px, 2 * PictureWidthPx);
    EXPECT_EQ(place->height_px, 2 * PictureHeightPx);
    close_with_status_0(*program, *window, "scale");
    EXPECT_EQ(linux_lines(read_file(Work / "scale.err")),
              "locus: --scale 9 does not fit the screen (1280x1024); using 2\n");
}

// Full screen without a window manager: Wine's window covers the screen, and
// F11 and Alt+Enter switch back and forth.
TEST_F(WineWindow, full_screen_by_option_f11_and_alt_enter) {
    auto const menu = expected_picture("menu", "");
    auto const full = e2e::fitted(menu, runtime::FitMode::Sharp, ScreenWidthPx, ScreenHeightPx);
    auto const program = start_locus({"--scale", "1", "--seed", Seed, "--mute", "--fullscreen"},
                                     window_options("fullscreen"));
    auto const window = x().find_window(Caption, {}, ShowTimeout);
    ASSERT_TRUE(window) << "no window appeared: " << read_file(Work / "fullscreen.err");
    EXPECT_TRUE(shows(*window, "fullscreen", full)) << "--fullscreen: the sharp fill of the screen";
    tap_key(*window, "F11");
    EXPECT_TRUE(shows(*window, "windowed", menu)) << "F11 leaves full screen for the 1x window";
    tap_key(*window, "alt+Return");
    EXPECT_TRUE(shows(*window, "fullscreen-alt-enter", full)) << "Alt+Enter: full screen again";
    close_with_status_0(*program, *window, "fullscreen");
}

// F12 in full screen, where the caption does not show: the notice stands in
// the black margin below the picture for its two seconds, as on Linux, and
// goes; the picture itself never changes.
TEST_F(WineWindow, full_screen_shows_the_save_notice_in_the_margin_for_its_time) {
    auto const menu = expected_picture("menu", "");
    auto const fit = runtime::fit_picture(ScreenWidthPx, ScreenHeightPx, runtime::FitMode::Sharp);
    auto const full = e2e::fitted(menu, runtime::FitMode::Sharp, ScreenWidthPx, ScreenHeightPx);
    auto const notice =
        runtime::place_margin_notice("保存しました", ScreenWidthPx, ScreenHeightPx, fit);
    ASSERT_TRUE(notice) << "the bars of 1280x1024 hold the notice";
    EXPECT_GE(notice->scale, 2) << "82-pixel bars show it at 2x or more";
    auto with_notice = full;
    for (int y = 0; y < notice->where.height_px; ++y) {
        for (int x = 0; x < notice->where.width_px; ++x) {
            with_notice.at(notice->where.x_px + x, notice->where.y_px + y) =
                notice->picture.at(x, y);
        }
    }
    auto const program =
        start_locus({"--seed", Seed, "--mute", "--fullscreen"}, window_options("notice"));
    auto const window = x().find_window(Caption, {}, ShowTimeout);
    ASSERT_TRUE(window) << "no window appeared: " << read_file(Work / "notice.err");
    ASSERT_TRUE(shows(*window, "notice-before", full));
    tap_key(*window, "F12");
    EXPECT_TRUE(shows(*window, "notice-saved", with_notice))
        << "the notice below the picture, the picture as it was";
    EXPECT_TRUE(shows(*window, "notice-after", full)) << "the notice goes after its time";
    close_with_status_0(*program, *window, "notice");
    for (auto const& entry : fs::directory_iterator(Work / "home")) {
        auto const name = entry.path().filename().string();
        if (name.starts_with("軌跡-") && name.ends_with(".png")) {
            fs::remove(entry.path());
        }
    }
}

// Started without a console and without redirected output (as by a double
// click; here by cmd's start), --version shows its text in a message box.
TEST_F(WineWindow, without_a_console_the_output_is_shown_in_a_box) {
    auto const program = std::make_unique<ChildProcess>(
        std::vector<std::string>{wine(), "cmd", "/c", "start", "/wait", "/unix",
                                 WindowsExe.string(), "--version"},
        window_options("no-console"));
    auto const box = x().find_window("locus", {}, ShowTimeout);
    ASSERT_TRUE(box) << "no box titled locus appeared";
    ChildProcess reader({wine(), BoxTextExe.string(), "locus"}, window_options("version-box"));
    EXPECT_EQ(reader.wait_exit(ShowTimeout), 0) << "the helper found no box titled locus";
    EXPECT_EQ(read_file(Work / "version-box.out"), std::string("locus ") + LOCUS_VERSION + "\n");
    tap_key(*box, "Return");
    auto const status = program->wait_exit(ShowTimeout);
    ASSERT_TRUE(status) << "the process still runs after the box was answered";
    EXPECT_EQ(*status, 0);
}

// Not a check but a figure (run it with --gtest_also_run_disabled_tests):
// the CPU time that locus.exe and the Wine server use while the lesson waits
// at the menu, Wine's own overhead included.
TEST_F(WineWindow, DISABLED_idle_cpu_at_the_menu) {
    auto const program =
        start_locus({"--scale", "1", "--seed", Seed, "--mute"}, window_options("idle"));
    auto const window = x().find_window(Caption, {}, ShowTimeout);
    ASSERT_TRUE(window);
    std::this_thread::sleep_for(2s);
    auto server_cpu = [] {
        double total = 0;
        for (auto const& entry : fs::directory_iterator("/proc")) {
            auto const pid = std::atoi(entry.path().filename().c_str());
            if (pid <= 0) {
                continue;
            }
            auto const command = read_file(entry.path() / "cmdline");
            auto const environment = read_file(entry.path() / "environ");
            if (command.find("wineserver") != std::string::npos &&
                environment.find("WINEPREFIX=" + prefix().string()) != std::string::npos) {
                total += x11_driver::cpu_seconds(pid).value_or(0);
            }
        }
        return total;
    };
    auto const program_before = x11_driver::cpu_seconds(program->pid()).value_or(0);
    auto const server_before = server_cpu();
    constexpr auto Idle = 10s;
    ASSERT_FALSE(program->wait_exit(Idle));
    auto const program_after = x11_driver::cpu_seconds(program->pid()).value_or(0);
    auto const server_after = server_cpu();
    auto const seconds = std::chrono::duration<double>(Idle).count();
    note("idle at the menu for 10 s: locus.exe " +
         std::to_string((program_after - program_before) / seconds * 100) + " % of a core, " +
         "wineserver " + std::to_string((server_after - server_before) / seconds * 100) + " %");
    close_with_status_0(*program, *window, "idle");
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (wine().empty()) {
        std::cout << "wine is not installed (Debian: wine64); the Windows build is not tested\n";
        return 77;
    }
    if (!fs::exists(WindowsExe) || !fs::exists(BoxTextExe)) {
        std::cout << WindowsExe.string() << " is not built (preset windows-test; ./dev.sh test)\n";
        return 77;
    }
    testing::AddGlobalTestEnvironment(new WineEnvironment);
    return RUN_ALL_TESTS();
}
