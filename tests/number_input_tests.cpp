/*
 * Feeds scripted key presses to a Screen over a fake backend and checks both the number that
 * input_number returns and the text left on the row. The keys go into the backend's bundles before
 * the screen runs, because nothing types once the run has begun. Most tests go through one helper
 * that starts at column 0; two build their own screen because they need another start column or
 * text already on the row.
 */
#include <gtest/gtest.h>

#include "core/text_layer.h"
#include "fake_backend.h"
#include "runtime/screen.h"

namespace {

using runtime::KeyBackspace;
using runtime::KeyEnter;
using runtime::Screen;

runtime::ScreenOptions unpaced() {
    runtime::ScreenOptions options;
    options.paced = false;
    return options;
}

// Types each text as keys, one bundle per keyboard wait, and reads one number
// at column 0 of row 22 with the prompt "P".
struct InputRun {
    std::optional<float> value;
    std::string row;
    int status = -1;
};

// The split into strings only helps the reader: U"19" and U"2\r" become four bundles of one key
// each.
InputRun type_number(std::vector<std::u32string> const& typed) {
    test::FakeBackend backend;
    for (auto const& text : typed) {
        for (auto const key : text) {
            backend.bundles.push_back(std::u32string(1, key));
        }
    }
    Screen screen(backend, unpaced());
    InputRun run;
    run.status = screen.run([&] {
        screen.locate(0, 22);
        run.value = screen.input_number("P");
    });
    run.row = screen.text().row_text(22);
    // A row comes back padded with spaces to the screen width, so the padding is cut to let tests
    // compare with short text such as "P? 7".
    auto const last = run.row.find_last_not_of(' ');
    run.row = last == std::string::npos ? "" : run.row.substr(0, last + 1);
    return run;
}

TEST(NumberInput, accepts_a_number_ended_by_enter) {
    struct Case {
        std::u32string typed;
        float expected;
    } const cases[] = {
        {U"13\r", 13.0f},   {U"0.5\r", 0.5f}, {U".5\r", 0.5f},    {U"13.\r", 13.0f},
        {U"+3\r", 3.0f},    {U"-1\r", -1.0f}, {U"１３\r", 13.0f}, {U"１．５\r", 1.5f},
        {U"－１\r", -1.0f}, {U"0\r", 0.0f},   {U"2e1\r", 20.0f},  {U"3.14159\r", 3.14159f},
    };
    for (auto const& c : cases) {
        auto const run = type_number({c.typed});
        ASSERT_TRUE(run.value.has_value()) << run.row;
        EXPECT_EQ(*run.value, c.expected) << run.row;
    }
}

TEST(NumberInput, rejects_anything_else_by_blanking_the_field_and_waiting_again) {
    // 1e39 is beyond the largest float, about 3.4e38, and 1e-50 is below the smallest, about
    // 1.4e-45; the latter must be refused, not read as 0.
    std::u32string const rejected[] = {
        U"\r", U"abc\r", U"nan\r", U"inf\r", U"1e39\r", U"-1e39\r", U"0x10\r", U"1e-50\r",
    };
    for (auto const& bad : rejected) {
        auto const run = type_number({bad, U"7\r"});
        ASSERT_TRUE(run.value.has_value());
        EXPECT_EQ(*run.value, 7.0f) << "after a rejected answer the next one counts";
        EXPECT_EQ(run.row, "P? 7") << "the rejected answer leaves nothing behind";
    }
}

TEST(NumberInput, backspace_edits_the_answer) {
    auto run = type_number({U"19", std::u32string(1, KeyBackspace), U"2\r"});
    EXPECT_EQ(run.value, 12.0f);
    EXPECT_EQ(run.row, "P? 12");
    // Backspace in an empty field does nothing, and a full-width digit goes
    // back as a whole.
    run = type_number(
        {std::u32string(2, KeyBackspace), U"１", std::u32string(1, KeyBackspace), U"4\r"});
    EXPECT_EQ(run.value, 4.0f);
    EXPECT_EQ(run.row, "P? 4");
}

TEST(NumberInput, field_holds_ten_characters_and_ignores_control_keys) {
    // Of the fifteen digits the first ten stay. A float cannot hold 1234567890 exactly, but the
    // expected literal rounds to the same value, 1234567936.
    auto const run =
        type_number({U"\x1b\t\x01"
                     U"123456789012345\r"});
    EXPECT_EQ(run.value, 1234567890.0f);
    EXPECT_EQ(run.row, "P? 1234567890");
}

TEST(NumberInput, a_long_paste_is_cut_to_the_field_and_then_judged) {
    // The second answer would be returned as 5 if the cut one were refused, so the check tells the
    // two outcomes apart.
    auto const run = type_number({std::u32string(200, U'9') + U"\r", U"5\r"});
    // Ten nines fit single precision, so they are accepted.
    EXPECT_EQ(run.value, 9999999999.0f);
}

TEST(NumberInput, field_never_runs_past_the_last_column) {
    test::FakeBackend backend;
    for (auto const key : std::u32string(U"１２３４５６７８９\r")) {
        backend.bundles.push_back(std::u32string(1, key));
    }
    Screen screen(backend, unpaced());
    std::optional<float> value;
    screen.run([&] {
        screen.locate(70, 22);
        value = screen.input_number("P");
    });
    // "P? " fills columns 70 to 72; seven columns are left, three full-width digits.
    EXPECT_EQ(value, 123.0f);
    // The three digits take columns 73 to 78, and a fourth would need 79 and 80. A blank next row
    // shows that nothing wrapped.
    EXPECT_EQ(screen.text().row_text(23), std::string(80, ' '));
}

TEST(NumberInput, blanks_what_an_earlier_longer_answer_left_in_the_field) {
    test::FakeBackend backend;
    for (auto const key : std::u32string(U"5\r")) {
        backend.bundles.push_back(std::u32string(1, key));
    }
    Screen screen(backend, unpaced());
    screen.run([&] {
        screen.locate(0, 22);
        screen.print("P? 1000000000", runtime::PrintEnd::Stay);
        screen.locate(0, 22);
        screen.input_number("P");
    });
    // Fourteen columns cover the prompt, the ten-character field and one column beyond it.
    EXPECT_EQ(screen.text().row_text(22).substr(0, 14), "P? 5          ");
}

}  // namespace
