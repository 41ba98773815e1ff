// The class view, drawn headless: after a class log made by the test from
// pupils' own lesson runs, its picture is compared byte for byte with the
// golden one in tests/golden/class/ (LOCUS_UPDATE_GOLDEN=1, or the target
// update_class_golden, writes the pictures made now over them; on a
// mismatch the picture made now is left beside the golden one as
// NAME.actual.png). The figure and the point marks are the lesson's own:
// above the lesson's prompt row they are the lesson's pixels.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/class_run.h"
#include "app/headless_run.h"
#include "classroom/class_log.h"
#include "harness.h"
#include "headless_backend.h"
#include "lesson/program_constants.h"
#include "picture_files.h"
#include "png_reader.h"

namespace {

namespace fs = std::filesystem;

fs::path const GoldenDir = fs::path(LOCUS_GOLDEN_DIR) / "class";

// The stage and point events of a pupil's lesson run, as the page sends
// them: the trace's objects without "t", with the device and its seq.
std::vector<std::string> pupil_events(std::uint32_t seed, std::string const& keys,
                                      std::string const& device, std::int64_t& seq) {
    test::RunSettings settings;
    settings.seed = seed;
    settings.keys = keys;
    std::vector<std::string> lines;
    for (auto const& line : test::run_program(settings).trace) {
        if (line.find("\"event\":\"stage\"") == std::string::npos &&
            line.find("\"event\":\"point\"") == std::string::npos) {
            continue;
        }
        auto const rest = line.substr(line.find(',') + 1);
        lines.push_back("{\"device\":\"" + device + "\",\"seq\":" + std::to_string(++seq) + "," +
                        rest);
    }
    return lines;
}

// A class log of the pupils' events, taken in the given order.
std::string class_log(std::vector<std::string> const& events) {
    std::string log;
    std::int64_t class_us = 0;
    for (auto const& text : events) {
        auto const parsed = classroom::parse_pupil_event(text);
        EXPECT_TRUE(parsed.event) << text << ": " << parsed.error;
        if (parsed.event) {
            log += classroom::class_log_line(*parsed.event, class_us += 250'000) + "\n";
        }
    }
    return log;
}

struct Replay {
    int status = -1;
    std::string errors;
    std::optional<runtime::RgbFrame> picture;
    std::string png;
};

Replay replay(test::TemporaryFolder const& folder, std::string const& log, std::uint32_t seed,
              std::string const& keys) {
    auto const log_path = folder / "class.log";
    std::ofstream(log_path, std::ios::binary) << log;
    app::Options options;
    options.headless = true;
    options.seed = seed;
    options.keys = keys;
    options.class_replay_path = log_path.string();
    options.shot_path = (folder / "shot.png").string();
    std::ostringstream errors;
    Replay made;
    made.status = app::run_class_replay(options, errors);
    made.errors = errors.str();
    made.picture = test::read_png(options.shot_path);
    made.png = test::read_file(options.shot_path);
    return made;
}

bool updating() {
    auto const* value = std::getenv("LOCUS_UPDATE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

// Empty when the PNG bytes are the golden picture's; else what differs.
std::string compare_with_golden(std::string const& name, std::string const& png) {
    auto const golden = GoldenDir / (name + ".png");
    auto const actual = GoldenDir / (name + ".actual.png");
    std::error_code ignored;
    fs::create_directories(GoldenDir, ignored);
    if (updating()) {
        std::ofstream(golden, std::ios::binary) << png;
        fs::remove(actual, ignored);
        return "";
    }
    if (test::read_file(golden) == png && !png.empty()) {
        fs::remove(actual, ignored);
        return "";
    }
    std::ofstream(actual, std::ios::binary) << png;
    return name +
           ".png differs from the golden picture (or is missing); the picture made now "
           "is " +
           actual.string();
}

// Pupils of seed 7's class: two on its two-point figure, one on its
// two-line figure, and one who went on to a second round (the menu's 9),
// whose points there are kept apart.
std::string seven_class_log() {
    std::int64_t a = 0;
    std::int64_t b = 0;
    std::int64_t c = 0;
    std::int64_t d = 0;
    std::vector<std::string> events;
    auto const add = [&events](std::vector<std::string> const& more) {
        events.insert(events.end(), more.begin(), more.end());
    };
    add(pupil_events(7, "15{Enter}x6{Enter}x", "pupil-a-1234", a));
    add(pupil_events(7, "17{Enter}x", "pupil-b-1234", b));
    add(pupil_events(7, "23{Enter}x5{Enter}x9{Enter}x", "pupil-c-1234", c));
    add(pupil_events(7, "15{Enter}x0{Enter}{wait 200}9 13{Enter}x4{Enter}x", "pupil-d-1234", d));
    return class_log(events);
}

struct GoldenCase {
    char const* name;
    char const* keys;
};

TEST(ClassViewGolden, every_replay_draws_its_golden_picture) {
    auto const log = seven_class_log();
    GoldenCase const cases[] = {
        {"seven-two-point", ""},
        {"seven-two-line", "2"},
        // Q does nothing where there is no class code to show.
        {"seven-two-point", "q21"},
        {"empty-class", ""},
    };
    for (auto const& [name, keys] : cases) {
        SCOPED_TRACE(std::string(name) + " after keys \"" + keys + "\"");
        test::TemporaryFolder folder;
        auto const made = replay(folder, std::string(name) == "empty-class" ? "" : log, 7, keys);
        ASSERT_EQ(made.status, 0) << made.errors;
        EXPECT_EQ(made.errors, "");
        EXPECT_EQ(compare_with_golden(name, made.png), "");
    }
}

// Rows above the lesson's prompt row: the figure and the marks.
std::string difference_above_prompt(runtime::RgbFrame const& actual,
                                    runtime::RgbFrame const& expected) {
    auto const rows = lesson::PromptRow * runtime::CellHeightPx;
    int differing = 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < runtime::ScreenWidthPx; ++x) {
            differing += actual.at(x, y) != expected.at(x, y) ? 1 : 0;
        }
    }
    return differing == 0 ? "" : std::to_string(differing) + " pixels differ";
}

TEST(ClassView, draws_the_figure_and_marks_where_the_lesson_draws_them) {
    struct Case {
        char const* what;
        std::uint32_t seed;
        // A pupil who stored points and waits at the next distance, as the
        // lesson draws the figure and the stored points again there.
        char const* pupil_keys;
        char const* view_keys;
    } const cases[] = {
        {"the two-point lesson", 3, "15{Enter}x7{Enter}x", ""},
        {"the two-line lesson", 3, "24{Enter}x8{Enter}x", "2"},
        {"the two-line lesson with B above the top edge", 7, "23{Enter}x", "2"},
        {"no points", 11, "1", ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        std::int64_t seq = 0;
        auto const log = class_log(pupil_events(c.seed, c.pupil_keys, "pupil-a-1234", seq));
        test::RunSettings settings;
        settings.seed = c.seed;
        settings.keys = c.pupil_keys;
        auto const lesson = test::run_program(settings);
        test::TemporaryFolder folder;
        auto const made = replay(folder, log, c.seed, c.view_keys);
        ASSERT_EQ(made.status, 0) << made.errors;
        ASSERT_TRUE(made.picture);
        EXPECT_EQ(difference_above_prompt(*made.picture, lesson.picture), "");
    }
}

TEST(ClassView, a_log_that_is_not_one_is_refused_before_the_run) {
    test::TemporaryFolder folder;
    auto const made = replay(folder, "{\"t\":0.250000,\"device\":\"x\"}\n", 7, "");
    EXPECT_EQ(made.status, 2);
    EXPECT_EQ(made.errors, "locus: " + (folder / "class.log").string() +
                               ":1: \"device\" is not 8 to 64 characters of A-Z, a-z, 0-9, "
                               "'_' and '-'\n");
    EXPECT_FALSE(made.picture);

    app::Options options;
    options.headless = true;
    options.seed = 7;
    options.class_replay_path = (folder / "missing.log").string();
    std::ostringstream errors;
    EXPECT_EQ(app::run_class_replay(options, errors), 2);
    EXPECT_EQ(errors.str().rfind("locus: cannot read " + options.class_replay_path + ": ", 0), 0u)
        << errors.str();
}

// The window's view: the class's address as a QR code and beside it, shown
// and hidden by Q; the feed taken again whenever the view waits, with the
// refusals counted so far.
class RefusingFeed final : public classroom::ClassFeed {
public:
    classroom::InboxTake take() override {
        classroom::InboxTake taken;
        ++takes;
        taken.refusals.by_kind = {2, 1, 0, 0, 0};
        return taken;
    }
    int takes = 0;
};

TEST(ClassViewGolden, the_qr_code_of_the_classs_address) {
    struct Case {
        char const* name;
        char const* keys;
    } const cases[] = {{"qr-code", ""}, {"qr-code-hidden", "q"}, {"qr-code", "qQ"}};
    for (auto const& [name, keys] : cases) {
        SCOPED_TRACE(std::string(name) + " after keys \"" + keys + "\"");
        auto script = runtime::headless::parse_key_script(keys);
        ASSERT_EQ(script.error, "");
        std::ostringstream errors;
        runtime::headless::HeadlessBackend backend(std::move(script.script), errors);
        app::Options options;
        options.seed = 4'000'000'000u;
        RefusingFeed feed;
        classroom::ClassViewSettings settings;
        settings.seed = *options.seed;
        settings.address = "http://192.0.2.10:8000/?class=abcdefgh&seed=4000000000";
        app::ClassViewRun run(backend, options, app::RunClock::Virtual, nullptr, settings, feed);
        EXPECT_EQ(run.run(), 0);
        EXPECT_GT(feed.takes, static_cast<int>(std::string(keys).size()))
            << "the feed is taken at every wait";
        test::TemporaryFolder folder;
        std::string reason;
        ASSERT_TRUE(
            runtime::io::write_png((folder / "shot.png").string(), run.screen().picture(), reason))
            << reason;
        EXPECT_EQ(compare_with_golden(name, test::read_file(folder / "shot.png")), "");
    }
}

}  // namespace

namespace {

// Hands the events out a few at a time, one batch a take.
class SteppedFeed final : public classroom::ClassFeed {
public:
    SteppedFeed(std::vector<classroom::PupilEvent> events, std::size_t batch)
        : m_events(std::move(events)), m_batch(batch) {}
    classroom::InboxTake take() override {
        classroom::InboxTake taken;
        for (std::size_t i = 0; i < m_batch && m_next < m_events.size(); ++i) {
            taken.events.push_back(m_events[m_next++]);
        }
        return taken;
    }
    bool all_taken() const { return m_next == m_events.size(); }

private:
    std::vector<classroom::PupilEvent> m_events;
    std::size_t m_batch;
    std::size_t m_next = 0;
};

runtime::RgbFrame view_picture(std::vector<classroom::PupilEvent> const& events, std::size_t batch,
                               std::string const& keys) {
    auto script = runtime::headless::parse_key_script(keys);
    EXPECT_EQ(script.error, "");
    std::ostringstream errors;
    runtime::headless::HeadlessBackend backend(std::move(script.script), errors);
    app::Options options;
    SteppedFeed feed(events, batch);
    classroom::ClassViewSettings settings;
    settings.seed = 7;
    settings.address = "http://192.0.2.10:8000/?class=abcdefgh&seed=7";
    app::ClassViewRun run(backend, options, app::RunClock::Virtual, nullptr, settings, feed);
    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(feed.all_taken());
    return run.screen().picture();
}

// Events that arrive one by one are drawn on what is there; the picture is
// the one that all of them at once give: marks under the QR code stay under
// it, a point found again under its index replaces the one before, and the
// counts are written over the old ones.
TEST(ClassView, events_taken_one_by_one_draw_the_picture_of_all_at_once) {
    std::vector<classroom::PupilEvent> events;
    std::int64_t seq = 0;
    for (auto const& line : pupil_events(7, "15{Enter}x6{Enter}x7{Enter}x", "pupil-a-1234", seq)) {
        events.push_back(*classroom::parse_pupil_event(line).event);
    }
    // The same pupil again (the page reloaded): index 1 of the same figure
    // is another point now.
    seq = static_cast<std::int64_t>(events.size());
    for (auto const& line : pupil_events(7, "17{Enter}x", "pupil-a-1234", seq)) {
        events.push_back(*classroom::parse_pupil_event(line).event);
    }
    std::int64_t other = 0;
    for (auto const& line : pupil_events(7, "23{Enter}x", "pupil-b-1234", other)) {
        events.push_back(*classroom::parse_pupil_event(line).event);
    }
    // Points added after the replacing one's whole picture.
    std::int64_t third = 0;
    for (auto const& line : pupil_events(7, "14.5{Enter}x", "pupil-c-1234", third)) {
        events.push_back(*classroom::parse_pupil_event(line).event);
    }
    for (auto const& line : pupil_events(7, "24{Enter}x", "pupil-c-9999", third)) {
        events.push_back(*classroom::parse_pupil_event(line).event);
    }
    struct Case {
        char const* what;
        char const* keys;
    } const cases[] = {
        {"under the QR code", "{wait 1}"},
        {"with the QR code hidden", "q{wait 1}"},
        {"on the two-line figure", "2{wait 1}"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto const at_once = view_picture(events, events.size(), c.keys);
        auto const one_by_one = view_picture(events, 1, c.keys);
        EXPECT_EQ(difference_above_prompt(one_by_one, at_once), "");
        EXPECT_TRUE(one_by_one.pixels == at_once.pixels) << "the status rows differ";
    }
}

}  // namespace
