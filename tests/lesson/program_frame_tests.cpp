/*
 * Runs the lesson program, or single parts of it, on scripted keys and checks the text rows,
 * pixels, beeps and traced events left behind. The thread through the tests is the F1 trap:
 * start-up arms it, while the pause handler and the end prompt leave it disarmed, so what F1 does
 * at the menu depends on the route taken there. Tests of one part therefore call start_up() first
 * and then that part, in the order the program would. A script that runs out while a part waits
 * for a key ends the run with status 0, so the checks see the screen as it stood during that wait.
 */
#include <gtest/gtest.h>

#include <set>

#include "fake_backend.h"
#include "harness.h"
#include "lesson/lesson.h"

namespace {

using lesson::Stage;
using test::run_program;
using test::RunSettings;
using test::stages;

// Expected rows are full 80-column dumps in which a full-width character takes two columns: 20
// blanks + 18 characters * 2 + 24 blanks = 80. A changed text needs its padding recounted.
std::string const Row6 =
    std::string(20, ' ') + "１．２点から等しい距離にある点の集合" + std::string(24, ' ');
std::string const Row10 =
    std::string(20, ' ') + "２．２直線から等しい距離にある点の集合" + std::string(22, ' ');
std::string const Row15 =
    std::string(24, ' ') + "１または２の番号を入力して下さい。" + std::string(22, ' ');
// Not a whole row: 28 columns of text and 27 blanks make 55, and the tests add 7 blanks before and
// 18 after to reach 80.
std::string const PauseText = "エンターキーを押して下さい。" + std::string(27, ' ');
std::string const EndText = "終了しますか。（Ｙ＝１，Ｎ＝９）" + std::string(20, ' ');

// The colours of the lit pixels in one text row's cells from a column on.
std::set<int> text_colors(test::RunResult const& run, int row, int first_column, int columns) {
    std::set<int> colors;
    // A text cell is 8 pixels wide and 16 high, so row 6 from column 20 over 36 columns covers y
    // 96 to 111 and x 160 to 447.
    for (int y = row * 16; y < row * 16 + 16; ++y) {
        for (int x = first_column * 8; x < (first_column + columns) * 8; ++x) {
            // Colour 0 is the unlit background; counting it would put a 0 into the set beside the
            // text colour.
            if (auto const color = run.color_at(x, y); color != 0) {
                colors.insert(color);
            }
        }
    }
    return colors;
}

TEST(Menu, shows_both_lessons_and_the_request_in_colour_5) {
    auto const run = test::run_keys("");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.row(6), Row6);
    EXPECT_EQ(run.row(10), Row10);
    EXPECT_EQ(run.row(15), Row15);
    EXPECT_EQ(text_colors(run, 6, 20, 36), std::set<int>{7});
    EXPECT_EQ(text_colors(run, 10, 20, 38), std::set<int>{7});
    EXPECT_EQ(text_colors(run, 15, 24, 34), std::set<int>{5});
    for (int row : {0, 5, 7, 14, 16, 22, 25}) {
        EXPECT_EQ(run.row(row), std::string(80, ' ')) << "row " << row;
    }
    EXPECT_EQ(stages(run), std::vector<std::string>{"menu"});
}

TEST(Menu, ignores_every_key_but_1_and_2_without_a_trace) {
    auto const plain = test::run_keys("");
    // The full-width １ and ２ are ignored too; only the half-width digits choose a lesson.
    auto const typed = test::run_keys("3aZ{Enter}{Space}{Esc}{BS}１２9");
    EXPECT_EQ(typed.picture.pixels, plain.picture.pixels);
    EXPECT_EQ(typed.text, plain.text);
    EXPECT_EQ(stages(typed), std::vector<std::string>{"menu"});
    EXPECT_EQ(typed.beeps, 0);
}

TEST(Menu, one_or_two_starts_its_lesson_at_once) {
    struct Case {
        std::string keys;
        std::string stage;
    };
    for (auto const& c :
         {Case{"1", "two-point"}, Case{"x2", "two-line"}, Case{"{Enter}1", "two-point"}}) {
        auto const run = test::run_keys(c.keys);
        auto const seen = stages(run);
        // Stops here if no lesson started, because seen[1] would then be read past the end.
        ASSERT_GE(seen.size(), 2u) << c.keys;
        EXPECT_EQ(seen[1], c.stage) << c.keys;
        EXPECT_EQ(run.row(6), std::string(80, ' ')) << "the lesson cleared the menu";
    }
}

TEST(Menu, f1_pauses_the_first_menu_with_one_beep) {
    auto const run = test::run_keys("{F1}x");
    EXPECT_EQ(run.events("pause").size(), 1u);
    EXPECT_EQ(run.events("resume").size(), 1u);
    EXPECT_EQ(run.beeps, 1);
    // The pause text is still on row 22 after the resume, since nothing redraws the menu.
    EXPECT_EQ(run.row(22), std::string(7, ' ') + PauseText + std::string(18, ' '));
    // The key that ended the pause is not taken as a menu choice.
    EXPECT_EQ(stages(run), std::vector<std::string>{"menu"});
    EXPECT_EQ(run.row(6), Row6);
}

TEST(Menu, a_pause_between_the_read_and_the_comparison_replaces_the_key) {
    // "3" and F1 arrive together: the menu reads "3", the pause runs at the
    // comparison's statement boundary and stores the "1" that ends it, and
    // the menu then compares that key.
    test::FakeBackend backend;
    // The second bundle holds the key that ends the pause. Without the replacement the menu would
    // compare "3", ignore it and stay.
    backend.bundles = {std::u32string{U'3', runtime::KeyF1}, U"1"};
    RunSettings settings;
    settings.backend = &backend;
    auto const run = run_program(settings);
    EXPECT_EQ(stages(run), (std::vector<std::string>{"menu", "two-point"}));
    EXPECT_EQ(backend.beeps, 1);
}

TEST(StartUp, arms_the_trap_draws_nothing_and_goes_to_the_menu) {
    bool armed = false;
    auto const run = test::run_part("", [&](runtime::Screen& screen, lesson::Lesson& lesson) {
        EXPECT_EQ(lesson.start_up(), Stage::Menu);
        // Read while the part runs, because the screen is handed to the part alone; the check
        // follows after the run.
        armed = screen.trap_armed();
        EXPECT_EQ(lesson.state().TEN.upper_bound(), 30);
        EXPECT_EQ(lesson.state().TEM.upper_bound(), 30);
    });
    EXPECT_TRUE(armed);
    // Compared with a part that does nothing, so the text of an untouched screen need not be
    // spelled out here.
    EXPECT_EQ(run.text, test::run_part("", [](runtime::Screen&, lesson::Lesson&) {}).text);
    for (auto const pixel : run.picture.pixels) {
        ASSERT_EQ(pixel, 0u);
    }
}

TEST(StartUp, seeds_from_the_seconds_of_the_clock) {
    auto first_draws = [](std::string const& time) {
        test::FakeBackend backend;
        auto options = test::unpaced();
        // Captures the string by copy, so the clock gives the same time however often it is asked.
        options.time_of_day = [time] { return time; };
        runtime::Screen screen(backend, options);
        lesson::Lesson program(screen);
        std::vector<float> draws;
        screen.run([&] {
            // Must come before the draws, as it sets the seed they depend on.
            program.start_up();
            draws = {screen.rnd(), screen.rnd()};
        });
        return draws;
    };
    // Hour and minute differ but both end in second 07, so the draws agree; one second more must
    // change them.
    EXPECT_EQ(first_draws("08:15:07"), first_draws("23:59:07"));
    EXPECT_NE(first_draws("08:15:07"), first_draws("08:15:08"));
}

TEST(EndPrompt, ignores_other_keys_and_f1_and_returns_to_the_menu_on_9) {
    std::vector<Stage> next;
    auto const run =
        test::run_part("2{Enter}{Space}１{F1}a9", [&](runtime::Screen&, lesson::Lesson& lesson) {
            lesson.start_up();
            next.push_back(lesson.end_prompt());
            // The script is used up by the 9, so menu() waits, the run ends there and this push
            // never happens. That is why the expected list holds one stage.
            next.push_back(lesson.menu());
        });
    EXPECT_EQ(next, std::vector<Stage>{Stage::Menu});
    EXPECT_TRUE(run.events("pause").empty()) << "the end prompt disarms the trap";
    EXPECT_EQ(run.beeps, 0);
    EXPECT_EQ(stages(run), (std::vector<std::string>{"end-prompt", "menu"}));
    EXPECT_EQ(run.row(6), Row6);
    EXPECT_EQ(run.row(22), std::string(80, ' ')) << "the menu cleared the prompt";
}

TEST(EndPrompt, shows_its_question_and_waits) {
    auto const run = test::run_part("2{Enter}", [&](runtime::Screen&, lesson::Lesson& lesson) {
        lesson.start_up();
        lesson.end_prompt();
    });
    EXPECT_EQ(run.row(22), std::string(5, ' ') + EndText + std::string(23, ' '));
    EXPECT_EQ(run.status, 0);
    // "script" means the keys ran out while the prompt waited; "program" in the next test means
    // the lesson itself ended the run.
    EXPECT_EQ(test::text_field(run.events("end").at(0), "reason"), "script");
}

TEST(EndPrompt, one_ends_the_program) {
    auto const run = test::run_part("1", [&](runtime::Screen&, lesson::Lesson& lesson) {
        lesson.start_up();
        lesson.end_prompt();
        // Reached only if end_prompt() returns, which answering 1 must prevent.
        ADD_FAILURE() << "the end prompt came back";
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(test::text_field(run.events("end").at(0), "reason"), "program");
}

TEST(TrapLifeCycle, after_a_return_through_the_end_prompt_f1_does_nothing_at_the_menu) {
    // The 9 answers the end prompt and leaves the trap disarmed, so the menu meets F1 as one more
    // key to ignore, and then the x.
    auto const run = test::run_part("9{F1}x", [&](runtime::Screen& screen, lesson::Lesson& lesson) {
        lesson.start_up();
        lesson.end_prompt();
        EXPECT_FALSE(screen.trap_armed());
        lesson.menu();
    });
    EXPECT_TRUE(run.events("pause").empty());
    EXPECT_EQ(run.beeps, 0);
    EXPECT_EQ(run.row(22), std::string(80, ' '));
}

TEST(PauseHandler, accepts_any_key_beeps_once_and_returns_disarmed) {
    for (std::string const key : {"{Space}", "q", "{Enter}", "{Esc}", "７"}) {
        // Starts as true so that a handler that never returns fails the check below instead of
        // passing by default.
        bool armed_after = true;
        auto const run = test::run_part(key, [&](runtime::Screen& screen, lesson::Lesson& lesson) {
            // Arms the trap first; otherwise finding it disarmed afterwards would say nothing
            // about the handler, which is called directly here without F1.
            lesson.start_up();
            lesson.pause_handler();
            armed_after = screen.trap_armed();
        });
        EXPECT_EQ(run.beeps, 1) << key;
        EXPECT_FALSE(armed_after) << key;
        EXPECT_EQ(run.row(22), std::string(7, ' ') + PauseText + std::string(18, ' ')) << key;
    }
}

}  // namespace
