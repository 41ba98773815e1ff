/*
 * Tests the typing of a number at two levels. The first tests queue keys in a FakeBackend, then
 * call input_number inside Screen::run; the later ones build a NumberField straight on a TextLayer
 * and feed it keys through take. Both look at the value and at the text left in the row, because
 * editing or rejecting an answer must also clean up the display. Order matters in the setup: keys
 * are queued before the run, and the cursor is placed before the field opens, since the field
 * starts there.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/number_field.h"
#include "core/text_layer.h"
#include "fake_backend.h"
#include "harness.h"
#include "runtime/screen.h"

namespace {

using runtime::KeyBackspace;
using runtime::KeyEnter;
using runtime::Screen;
using test::unpaced;

// Types each text as keys, one bundle per keyboard wait, and reads one number
// at column 0 of row 22 with the prompt "P".
struct InputRun {
    // Stays empty unless the callback gets as far as storing an answer, so tests check it before
    // reading it where they dereference it.
    std::optional<float> value;
    std::string row;
    int status = -1;
};

// The split into several texts is only for reading: all keys join one sequence, so "19", a
// backspace and "2\r" are five bundles.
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
    // row_text pads the row with blanks to its full width; they are cut here so that tests can
    // compare short strings. An all-blank row finds no last character and becomes empty.
    auto const last = run.row.find_last_not_of(' ');
    run.row = last == std::string::npos ? "" : run.row.substr(0, last + 1);
    return run;
}

// Full-width digits, point and minus count as their ASCII forms. A leading plus, a missing digit
// on either side of the point and an exponent are accepted too.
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

// Each rejected text is followed by a good 7, which can only be returned if the first Enter was
// refused. 1e39 is above the largest float, about 3.4e38, and 1e-50 is below the smallest
// denormal, about 1.4e-45, so both are out of range although well formed.
TEST(NumberInput, rejects_anything_else_by_blanking_the_field_and_waiting_again) {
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
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
    // and the digits of the number would become part of it. The three control keys use up none of
    // the ten places.
    auto const run =
        type_number({U"\x1b\t\x01"
                     U"123456789012345\r"});
    EXPECT_EQ(run.value, 1234567890.0f);
    EXPECT_EQ(run.row, "P? 1234567890");
}

// The 5 shows which way it went: judged at its full length, the paste would overflow a float and
// be rejected, and 5 would come back instead.
TEST(NumberInput, a_long_paste_is_cut_to_the_field_and_then_judged) {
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
    // A digit that wrapped past column 79 would show up in this row.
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
        // Back to the same cell, so that the new prompt and field cover the old ones. Without
        // blanking, the 5 would replace only the first digit and the row would read "P?
        // 5000000000".
        screen.locate(0, 22);
        screen.input_number("P");
    });
    EXPECT_EQ(screen.text().row_text(22).substr(0, 14), "P? 5          ");
}

// ---- The field alone, on a small text layer ----

using runtime::NumberField;
using runtime::TextLayer;

// The row as text, without its trailing blanks.
std::string row_of(TextLayer const& text, int row) {
    auto const full = text.row_text(row);
    auto const last = full.find_last_not_of(' ');
    return last == std::string::npos ? "" : full.substr(0, last + 1);
}

// Takes each key in turn; the value is the one Enter handed back, if any.
std::optional<float> take_all(NumberField& field, std::u32string_view keys) {
    std::optional<float> value;
    for (auto const key : keys) {
        // An ordinary key and a rejected Enter both give no value, so neither overwrites an answer
        // accepted earlier in the sequence.
        if (auto const taken = field.take(key)) {
            value = taken;
        }
    }
    return value;
}

// The width is the smaller of 20 and the columns left in the row: at column 60 of 80 both are 20,
// at column 70 only 10 are left.
TEST(NumberField, opens_at_the_cursor_and_runs_to_twenty_columns_or_the_row_end) {
    struct Case {
        int text_columns;
        int cursor_column;
        int field_columns;
    };
    for (auto const c :
         {Case{80, 0, 20}, Case{80, 60, 20}, Case{80, 70, 10}, Case{80, 79, 1}, Case{8, 3, 5}}) {
        TextLayer text(c.text_columns, 2);
        text.locate(c.cursor_column, 1);
        NumberField const field(text);
        EXPECT_EQ(field.column(), c.cursor_column);
        EXPECT_EQ(field.row(), 1);
        EXPECT_EQ(field.columns(), c.field_columns) << c.text_columns << " at " << c.cursor_column;
    }
}

TEST(NumberField, a_prompt_that_fills_the_row_puts_the_field_on_the_next) {
    TextLayer text(4, 3);
    text.print(U"AB? ");
    // Column 4 is one past the end of a four-column row: the cursor has not wrapped yet, and a
    // field opened there would have no columns.
    ASSERT_EQ(text.cursor_column(), 4);
    NumberField field(text);
    EXPECT_EQ(field.row(), 1);
    EXPECT_EQ(field.column(), 0);
    EXPECT_EQ(field.columns(), 4);
    EXPECT_EQ(take_all(field, U"12\r"), 12.0f);
    EXPECT_EQ(row_of(text, 0), "AB?");
    EXPECT_EQ(row_of(text, 1), "12");
}

TEST(NumberField, blanks_only_its_own_columns_when_it_opens) {
    TextLayer text(8, 1);
    text.print(U"ABCDEFGH");
    text.locate(2, 0);
    TextLayer wide(30, 1);
    wide.print(std::u32string(30, U'x'));
    wide.locate(5, 0);
    // Constructing the field is what blanks the columns. The narrow one covers columns 2 to 7, up
    // to the row end; the wide one covers 5 to 24, so the last five x's must survive.
    NumberField const narrow_field(text);
    NumberField const wide_field(wide);
    EXPECT_EQ(text.row_text(0), "AB      ");
    EXPECT_EQ(wide.row_text(0), "xxxxx" + std::string(20, ' ') + "xxxxx");
    EXPECT_EQ(text.cursor_column(), 2);
}

// The last column of a field fits a single-width character but not a
// full-width one; a refused character does not count towards the ten.
TEST(NumberField, a_full_width_character_that_does_not_fit_is_refused) {
    TextLayer text(5, 1);
    text.locate(2, 0);
    NumberField field(text);
    // The field has three columns. The first digit takes two, the second needs two where one is
    // left and is refused, and the narrow 3 still fits.
    take_all(field, U"１２3");
    EXPECT_EQ(field.typed(), U"１3");
    EXPECT_EQ(text.row_text(0), "  １3");
    EXPECT_EQ(take_all(field, U"\r"), 13.0f);
}

// The cursor moves back by the width of the character removed, here from column 3 to 1. Backspaces
// beyond the first character are ignored, so the cursor stops at the field's start.
TEST(NumberField, backspace_takes_back_a_whole_full_width_character) {
    TextLayer text(10, 1);
    NumberField field(text);
    take_all(field, U"1２");
    EXPECT_EQ(text.cursor_column(), 3);
    take_all(field, U"\b");
    EXPECT_EQ(field.typed(), U"1");
    EXPECT_EQ(text.row_text(0), "1         ");
    EXPECT_EQ(text.cursor_column(), 1);
    take_all(field, U"\b\b\b");
    EXPECT_EQ(field.typed(), U"");
    EXPECT_EQ(text.cursor_column(), 0);
}

TEST(NumberField, ignores_control_characters_delete_and_c1_controls) {
    TextLayer text(20, 1);
    NumberField field(text);
    take_all(field, U"\x1b\t\x01\x1f\x7f\u0080\u009f4\u00a0");
    EXPECT_EQ(field.typed(), U"4\u00a0");
}

// The same field object goes on after a rejection: its text is emptied and the cursor returns to
// column 3, just behind the prompt, which stays.
TEST(NumberField, enter_on_no_number_blanks_the_field_and_starts_again) {
    TextLayer text(20, 2);
    text.print(U"P? ");
    NumberField field(text);
    EXPECT_EQ(take_all(field, U"1x\r"), std::nullopt);
    EXPECT_EQ(field.typed(), U"");
    EXPECT_EQ(row_of(text, 0), "P?");
    EXPECT_EQ(text.cursor_column(), 3);
    EXPECT_EQ(text.cursor_row(), 0);
    EXPECT_EQ(take_all(field, U"-2\r"), -2.0f);
    EXPECT_EQ(row_of(text, 0), "P? -2");
    EXPECT_EQ(text.cursor_row(), 1) << "an accepted answer ends the line";
    EXPECT_EQ(text.cursor_column(), 0);
}

// The cursor mark and the echo go where the text cursor is at each key, so a
// trap handler that printed between two keys moves them with it.
TEST(NumberField, cursor_and_echo_follow_the_text_cursor_and_colour) {
    TextLayer text(20, 2);
    text.set_color(4);
    NumberField field(text);
    take_all(field, U"12");
    auto cursor = field.cursor();
    EXPECT_EQ(cursor.column, 2);
    EXPECT_EQ(cursor.row, 0);
    EXPECT_EQ(cursor.color, 4);
    text.locate(5, 1);
    text.set_color(2);
    // Asked again without a key in between, the field already reports the new place and colour.
    cursor = field.cursor();
    EXPECT_EQ(cursor.column, 5);
    EXPECT_EQ(cursor.row, 1);
    EXPECT_EQ(cursor.color, 2);
    take_all(field, U"3");
    EXPECT_EQ(row_of(text, 1), "     3");
    // The answer comes from the characters typed, not from the screen: 12 stands in row 0 and 3 in
    // row 1, yet the value is 123.
    EXPECT_EQ(take_all(field, U"\r"), 123.0f);
}

}  // namespace
