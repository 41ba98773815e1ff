// What a pupil may type at the distance prompts of both lessons, run as whole
// programs from the menu: nonsense, numbers out of range, pastes, control
// characters, keys held down, and a hundred distances in one pass. A value in
// range is taken; anything else is asked for again; nothing is stored that
// the pupil did not ask for.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fake_backend.h"
#include "harness.h"
#include "lesson/lesson.h"
#include "runtime/palette.h"
#include "runtime/screen.h"

namespace {

// A whole run, with what the lesson held when it stopped.
struct Run {
    int status = -1;
    std::vector<std::string> trace;
    std::string row22;
    runtime::RgbFrame picture;
    double stored = 0;        // II
    std::vector<double> ten;  // entries 1 to II
    std::vector<double> tem;  // as far as TEM reaches

    std::vector<std::string> events(std::string const& event) const {
        return test::events(trace, event);
    }
    std::size_t beeps() const { return events("beep").size(); }
};

Run run_with(test::RunSettings settings) {
    Run run;
    settings.inspect = [&run](runtime::Screen&, lesson::Lesson& lesson) {
        auto& state = lesson.state();
        run.stored = state.II;
        for (int k = 1; k <= static_cast<int>(state.II); ++k) {
            run.ten.push_back(state.TEN.get(k));
            // The two-point lesson stores into TEN only.
            if (k <= state.TEM.upper_bound()) {
                run.tem.push_back(state.TEM.get(k));
            }
        }
    };
    auto result = test::run_program(settings);
    run.status = result.status;
    run.trace = std::move(result.trace);
    run.row22 = result.row(22);
    run.picture = std::move(result.picture);
    return run;
}

Run run_script(std::string const& keys, std::uint32_t seed) {
    test::RunSettings settings;
    settings.keys = keys;
    settings.seed = seed;
    return run_with(std::move(settings));
}

// Each bundle arrives at once when the program next waits for the keyboard
// with an empty queue, as a held key's auto-repeat or a paste would.
Run run_bundles(std::deque<std::u32string> bundles, std::uint32_t seed) {
    test::FakeBackend backend;
    backend.bundles = std::move(bundles);
    test::RunSettings settings;
    settings.backend = &backend;
    settings.seed = seed;
    return run_with(std::move(settings));
}

// One lesson's distance prompt: how to reach it, the values it takes, and
// what a stored point shows in its trace event.
struct Prompt {
    std::string name;
    std::string menu_key;
    std::uint32_t seed = 1;
    double lower = 0;  // both ends included; 0 itself starts the demonstration
    double upper = 0;
    std::size_t beeps_per_point = 0;  // the pause's key included
    std::string field;
    std::function<double(float)> stored_for;
    std::string good_distance;  // a distance the prompt takes
};

// The two-point lesson of the first seed whose figure passes the test; its
// range is L to CM, L = HANMIN * 15 / 400 + 0.1, read from the stage event.
Prompt two_point_prompt(std::string name,
                        std::function<bool(double lower, double cm)> const& wanted) {
    for (std::uint32_t seed = 1; seed < 1000; ++seed) {
        auto const stage = test::run_keys("1", seed).events("stage");
        if (stage.size() < 2) {
            continue;
        }
        auto const hanmin = test::number_field(stage[1], "HANMIN");
        auto const cm = test::number_field(stage[1], "CM");
        auto const lower = hanmin * 15 / 400 + double{0.1f};
        if (!wanted(lower, cm)) {
            continue;
        }
        Prompt prompt;
        prompt.name = std::move(name);
        prompt.menu_key = "1";
        prompt.seed = seed;
        prompt.lower = lower;
        prompt.upper = cm;
        prompt.beeps_per_point = 1;
        prompt.field = "value";
        // The half-chord of the circles of radius I = XX * 400 / 15, rounded
        // down.
        prompt.stored_for = [hanmin](float typed) {
            auto const radius =
                static_cast<double>(static_cast<float>(static_cast<double>(typed) * 400 / 15));
            return std::floor(std::sqrt(radius * radius - hanmin * hanmin));
        };
        prompt.good_distance = std::to_string(static_cast<int>(cm));
        return prompt;
    }
    ADD_FAILURE() << "no seed gives the figure for " << name;
    return {};
}

// The two-line lesson takes 0 to 13 whatever its figure; a point stores the
// height 350 - XX * 26 of the parallel to OA.
Prompt two_line_prompt() {
    Prompt prompt;
    prompt.name = "two-line";
    prompt.menu_key = "2";
    prompt.seed = 1;
    prompt.lower = 0;
    prompt.upper = 13;
    prompt.beeps_per_point = 2;
    prompt.field = "y";
    prompt.stored_for = [](float typed) { return 350 - 26 * static_cast<double>(typed); };
    prompt.good_distance = "5";
    return prompt;
}

std::vector<Prompt> const& all_prompts() {
    static std::vector<Prompt> const prompts = {
        // CM of 13 or more, so "１３" and "13." are taken; L is then above 6.
        two_point_prompt("two-point, wide figure", [](double, double cm) { return cm >= 13; }),
        // L below 2.9, so "+3" is taken; CM is then 5 at most.
        two_point_prompt("two-point, narrow figure",
                         [](double lower, double) { return lower < 2.9; }),
        two_line_prompt(),
    };
    return prompts;
}

struct Answer {
    std::string name;
    std::string keys;              // key script text, Enter not included
    std::optional<double> number;  // the number the text stands for, if any
};

std::string const Paste200Digits(200, '7');
std::string const PasteDigitAndBlanks = "4" + std::string(199, ' ');

std::vector<Answer> const BadInputs = {
    {"empty Enter", "", std::nullopt},
    {"letters", "abc", std::nullopt},
    {"a full-width letter and a kana", "ａあ", std::nullopt},
    {"a number with a letter after it", "12a", std::nullopt},
    {"nan", "nan", std::nullopt},
    {"inf", "inf", std::nullopt},
    {"beyond single precision", "1e39", std::nullopt},
    {"beyond single precision, negative", "-1e39", std::nullopt},
    {"too small for single precision", "1e-40", std::nullopt},
    {"hexadecimal", "0x10", std::nullopt},
    {"full-width 13", "１３", 13},
    {"full-width 1.5", "１．５", 1.5},
    {"full-width minus 1", "－１", -1},
    {"a point first", ".5", 0.5},
    {"a point last", "13.", 13},
    {"a plus sign", "+3", 3},
    // The field holds ten characters; the rest of a paste is dropped.
    {"200 digits pasted", Paste200Digits, 7777777777.0},
    {"a digit and 199 blanks pasted", PasteDigitAndBlanks, 4},
    // Control characters are not typed into the field.
    {"control characters around a digit", "{Tab}\x01{Esc}2\x7f\n\xc2\x85", 2},
    {"backspace edits the answer", "19{BS}{BS}6", 6},
};

bool accepts(Prompt const& prompt, std::optional<double> number) {
    if (!number) {
        return false;
    }
    auto const typed = static_cast<double>(static_cast<float>(*number));
    return typed != 0 && typed >= prompt.lower && typed <= prompt.upper;
}

TEST(BadInput, each_answer_is_taken_when_in_range_and_asked_for_again_otherwise) {
    for (auto const& prompt : all_prompts()) {
        SCOPED_TRACE(prompt.name + ", seed " + std::to_string(prompt.seed));
        auto const asked = run_script(prompt.menu_key, prompt.seed);
        ASSERT_EQ(asked.events("stage").size(), 2u);
        for (auto const& answer : BadInputs) {
            SCOPED_TRACE(answer.name);
            auto const accepted = accepts(prompt, answer.number);
            // An accepted distance ends in the pause, which the space ends.
            auto const run =
                run_script(prompt.menu_key + answer.keys + "{Enter}" + (accepted ? "{Space}" : ""),
                           prompt.seed);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.events("stage").size(), 2u)
                << "still in the lesson, not in its demonstration";
            EXPECT_EQ(run.row22, asked.row22) << "the prompt is back with an empty field";
            auto const points = run.events("point");
            if (!accepted) {
                EXPECT_TRUE(points.empty());
                EXPECT_EQ(run.stored, 0);
                EXPECT_EQ(run.beeps(), 0u);
                EXPECT_EQ(run.picture.pixels, asked.picture.pixels) << "nothing was drawn";
                continue;
            }
            ASSERT_EQ(points.size(), 1u);
            EXPECT_EQ(run.stored, 1);
            EXPECT_EQ(test::number_field(points[0], "index"), 1);
            EXPECT_NEAR(test::number_field(points[0], prompt.field),
                        prompt.stored_for(static_cast<float>(*answer.number)), 0.01);
            EXPECT_EQ(run.beeps(), prompt.beeps_per_point);
        }
    }
}

// Auto-repeat and pastes put many keys in the queue at once; it holds 32 and
// drops the rest, and the answer field holds 10 characters.
TEST(HeldKeys, fill_the_queue_and_the_field_but_store_only_what_was_asked_for) {
    struct Case {
        std::string name;
        // After the menu key; {good} stands for a distance the prompt takes.
        std::vector<std::u32string> bundles;
        bool menu_key_held = false;
        std::size_t points = 0;
    };
    std::u32string const good = U"\uFFFF";  // replaced by the prompt's good distance
    std::vector<Case> const cases = {
        {"a digit held down, then Enter", {std::u32string(40, U'7'), U"\r"}, false, 0},
        {"Backspace held down clears the field",
         {U"99", std::u32string(40, U'\b'), good + U"\r", U" "},
         false,
         1},
        {"Enter held down at the prompt", {std::u32string(40, U'\r')}, false, 0},
        {"Enter held down at the pause", {good + U"\r", std::u32string(40, U'\r')}, false, 1},
        {"the menu key held down spills into the prompt", {U"\r"}, true, 0},
    };
    for (auto const& prompt : all_prompts()) {
        SCOPED_TRACE(prompt.name);
        auto const asked = run_script(prompt.menu_key, prompt.seed);
        auto const menu_key = static_cast<char32_t>(prompt.menu_key.front());
        std::u32string good_keys(prompt.good_distance.begin(), prompt.good_distance.end());
        for (auto const& c : cases) {
            SCOPED_TRACE(c.name);
            std::deque<std::u32string> bundles;
            bundles.push_back(c.menu_key_held ? std::u32string(40, menu_key)
                                              : std::u32string(1, menu_key));
            for (auto bundle : c.bundles) {
                if (auto const at = bundle.find(good.front()); at != std::u32string::npos) {
                    bundle.replace(at, 1, good_keys);
                }
                bundles.push_back(bundle);
            }
            auto const run = run_bundles(bundles, prompt.seed);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.row22, asked.row22) << "the prompt is back with an empty field";
            EXPECT_EQ(run.events("point").size(), c.points);
            EXPECT_EQ(run.stored, static_cast<double>(c.points));
            if (c.points == 1) {
                EXPECT_NEAR(test::number_field(run.events("point")[0], prompt.field),
                            prompt.stored_for(std::stof(prompt.good_distance)), 0.01);
            }
        }
    }
}

// The point arrays are declared for 30 entries; a pupil who goes on stores
// every point all the same, and every one is drawn again after each
// distance. Run under the sanitizers this also shows that no store or read
// leaves the arrays.
void hundred_distances(Prompt const& prompt) {
    std::vector<float> distances;
    std::string keys = prompt.menu_key;
    for (int k = 1; k <= 100; ++k) {
        // Spread over the range, none of them 0, the last one its top.
        auto const distance = prompt.lower + (prompt.upper - prompt.lower) * k / 100.0;
        std::ostringstream text;
        text.precision(3);
        text << std::fixed << (k == 100 ? prompt.upper : distance);
        distances.push_back(std::stof(text.str()));
        keys += text.str() + "{Enter}{Space}";
    }
    auto const run = run_script(keys, prompt.seed);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.stored, 100);
    auto const points = run.events("point");
    ASSERT_EQ(points.size(), 100u);
    for (std::size_t k = 0; k < points.size(); ++k) {
        SCOPED_TRACE("distance " + std::to_string(k + 1));
        EXPECT_EQ(test::number_field(points[k], "index"), static_cast<double>(k + 1));
        EXPECT_NEAR(test::number_field(points[k], prompt.field), prompt.stored_for(distances[k]),
                    0.01);
    }

    // Every point that lies on the drawing area shows as a dot of colour
    // 5 on the screen the prompt came back to.
    auto const stage = run.events("stage")[1];
    std::size_t visible = 0;
    for (std::size_t k = 0; k < 100; ++k) {
        // The two-point lesson's upper point of each pair, at
        // AX + HANMIN + 1; the two-line lesson's point where it was stored.
        auto const x = prompt.menu_key == "1" ? test::number_field(stage, "AX") +
                                                    test::number_field(stage, "HANMIN") + 1
                                              : run.ten[k];
        auto const y = prompt.menu_key == "1" ? 200 - run.ten[k] : run.tem[k];
        auto const column = static_cast<int>(std::floor(x + 0.5));
        auto const row = static_cast<int>(std::floor(y + 0.5));
        if (column < 0 || column >= run.picture.width || row < 0 || row >= run.picture.height) {
            continue;
        }
        ++visible;
        EXPECT_EQ(run.picture.at(column, row), runtime::Palette[5])
            << "point " << k + 1 << " at " << x << "," << y;
    }
    EXPECT_GT(visible, 0u);
}

TEST(ManyPoints, a_hundred_distances_in_one_two_point_pass_are_stored_drawn_and_counted) {
    hundred_distances(all_prompts()[0]);
}

TEST(ManyPoints, a_hundred_distances_in_one_two_line_pass_are_stored_drawn_and_counted) {
    hundred_distances(all_prompts()[2]);
}

}  // namespace
