/*
 * Checks the grid of text cells: how characters of one and two cells are placed, overwritten,
 * wrapped and scrolled, and how the grid reads back as text. Printing writes at the cursor and
 * moves it on; the wrap waits until the next character needs room, so the cursor may stand one
 * past the last column. Two counters serve different readers: generation() grows when the visible
 * content changes, while writes() marks a moment from which later printing can be told apart,
 * changed or not. Most tests use a grid of 6 by 3, small enough to write out whole.
 */
#include "core/text_layer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/char_width.h"

namespace {

using runtime::CellPart;
using runtime::TextLayer;

// Every WideLeft is followed by its WideRight with the same character and
// colour, every WideRight preceded by its WideLeft, and every empty cell is
// the default cell.
::testing::AssertionResult cells_consistent(TextLayer const& layer) {
    for (int row = 0; row < layer.rows(); ++row) {
        for (int column = 0; column < layer.columns(); ++column) {
            auto const& cell = layer.cell(column, row);
            if (cell.part == CellPart::WideLeft) {
                // The last column is checked first, so that the cell to the right is asked for
                // only when it exists.
                if (column + 1 >= layer.columns()) {
                    return ::testing::AssertionFailure()
                           << "left half in the last column, row " << row;
                }
                auto const& right = layer.cell(column + 1, row);
                if (right.part != CellPart::WideRight || right.ch != cell.ch ||
                    right.color != cell.color) {
                    return ::testing::AssertionFailure()
                           << "left half without its right half at " << column << "," << row;
                }
            } else if (cell.part == CellPart::WideRight) {
                // Comparing the part is enough here, since the left half has already checked
                // character and colour on its own turn. At column 0 the test stops before asking
                // for column -1.
                if (column == 0 || layer.cell(column - 1, row).part != CellPart::WideLeft) {
                    return ::testing::AssertionFailure()
                           << "right half without its left half at " << column << "," << row;
                }
            } else if (cell.part == CellPart::Empty && (cell.ch != U' ' || cell.color != 0)) {
                return ::testing::AssertionFailure()
                       << "empty cell with content at " << column << "," << row;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Gives the rows separately, so that a failed comparison shows which row differs.
std::vector<std::string> rows_of(TextLayer const& layer) {
    std::vector<std::string> rows;
    for (int row = 0; row < layer.rows(); ++row) {
        rows.push_back(layer.row_text(row));
    }
    return rows;
}

// The dump ends each row with a line end, the last one included. A layer made without sizes is 80
// by 26.
TEST(TextLayer, starts_empty_with_colour_seven_at_home) {
    TextLayer const layer(6, 3);
    EXPECT_EQ(layer.cursor_column(), 0);
    EXPECT_EQ(layer.cursor_row(), 0);
    EXPECT_EQ(layer.color(), 7);
    EXPECT_EQ(layer.dump(), "      \n      \n      \n");
    TextLayer const full;
    EXPECT_EQ(full.columns(), 80);
    EXPECT_EQ(full.rows(), 26);
    EXPECT_EQ(full.row_text(25), std::string(80, ' '));
}

TEST(TextLayer, prints_in_the_current_colour_and_advances) {
    TextLayer layer(6, 3);
    layer.locate(1, 1);
    layer.set_color(3);
    layer.print(U"Ab");
    EXPECT_EQ(layer.cell(1, 1).ch, U'A');
    EXPECT_EQ(layer.cell(1, 1).part, CellPart::Single);
    EXPECT_EQ(layer.cell(1, 1).color, 3);
    EXPECT_EQ(layer.cell(2, 1).ch, U'b');
    EXPECT_EQ(layer.cursor_column(), 3);
    EXPECT_EQ(layer.cursor_row(), 1);
    EXPECT_EQ(layer.row_text(1), " Ab   ");
}

// The wide character takes columns 1 and 2, and both halves hold it, so the cursor ends at 1 + 2 +
// 1 = 4. The row text shows it once: five characters stand for the six cells.
TEST(TextLayer, full_width_character_fills_two_cells) {
    TextLayer layer(6, 3);
    layer.set_color(5);
    layer.print(U"a\u3042b");
    EXPECT_EQ(layer.cell(1, 0).part, CellPart::WideLeft);
    EXPECT_EQ(layer.cell(2, 0).part, CellPart::WideRight);
    EXPECT_EQ(layer.cell(2, 0).ch, U'\u3042');
    EXPECT_EQ(layer.cursor_column(), 4);
    EXPECT_EQ(layer.row_text(0), "a\u3042b  ");
    EXPECT_TRUE(cells_consistent(layer));
}

// Half a wide character must never stay behind. When one half is overwritten, the other becomes an
// empty cell, even if it lies outside the cells being written.
TEST(TextLayer, writing_over_a_full_width_character_removes_all_of_it) {
    struct Case {
        char const* name;
        std::u32string before;
        int column;
        std::u32string written;
        std::string expected;
    };
    std::vector<Case> const cases = {
        {"narrow over the right half", U"\u3042\u3044", 1, U"x", " x\u3044  "},
        {"narrow over the left half", U"\u3042\u3044", 0, U"x", "x \u3044  "},
        {"wide over two halves of two", U"\u3042\u3044", 1, U"\u3046", " \u3046   "},
        {"wide over narrow ones", U"abc", 1, U"\u3042", "a\u3042   "},
        {"wide over the right half and a narrow one", U"\u3042bc", 1, U"\u3046", " \u3046c  "},
        {"blank over the right half", U"\u3042z", 1, U" ", "  z   "},
        {"ideographic space over two halves", U"a\u3042\u3044", 2, U"\u3000", "a     "},
        {"wide over the same place", U"\u3042", 0, U"\u3044", "\u3044    "},
    };
    for (auto const& test : cases) {
        TextLayer layer(6, 3);
        layer.print(test.before);
        layer.locate(test.column, 0);
        layer.print(test.written);
        EXPECT_EQ(layer.row_text(0), test.expected) << test.name;
        EXPECT_TRUE(cells_consistent(layer)) << test.name;
    }
}

// A blank is not stored as a character: it turns its cells into empty ones and moves the cursor by
// its width. The space removes b, and the ideographic space removes c and d, leaving a, three
// blanks and ef.
TEST(TextLayer, blanks_empty_their_cells_and_advance) {
    TextLayer layer(6, 3);
    layer.print(U"abcdef");
    layer.locate(1, 0);
    layer.print(U" ");
    EXPECT_EQ(layer.cell(1, 0).part, CellPart::Empty);
    EXPECT_EQ(layer.cursor_column(), 2);
    layer.print(U"\u3000");
    EXPECT_EQ(layer.cell(2, 0).part, CellPart::Empty);
    EXPECT_EQ(layer.cell(3, 0).part, CellPart::Empty);
    EXPECT_EQ(layer.cursor_column(), 4);
    EXPECT_EQ(layer.row_text(0), "a   ef");
    EXPECT_TRUE(cells_consistent(layer));
}

// A wide character needs two free cells in its row; with one left it moves whole to the next row.
// Blanks wrap by the same rule and take up their cells there.
TEST(TextLayer, wraps_a_character_that_does_not_fit) {
    struct Case {
        char const* name;
        std::u32string text;
        std::vector<std::string> rows;
        int column;
        int row;
    };
    std::vector<Case> const cases = {
        {"narrow past the end", U"abcdefg", {"abcdef", "g     ", "      "}, 1, 1},
        {"wide in the last column wraps whole",
         U"abcde\u3042",
         {"abcde ", "\u3042    ", "      "},
         2,
         1},
        {"wide exactly to the end stays", U"abcd\u3042", {"abcd\u3042", "      ", "      "}, 6, 0},
        {"blank after a full row goes to the next",
         U"abcdef x",
         {"abcdef", " x    ", "      "},
         2,
         1},
        {"ideographic space in the last column wraps",
         U"abcde\u3000x",
         {"abcde ", "  x   ", "      "},
         3,
         1},
    };
    for (auto const& test : cases) {
        TextLayer layer(6, 3);
        layer.print(test.text);
        EXPECT_EQ(rows_of(layer), test.rows) << test.name;
        EXPECT_EQ(layer.cursor_column(), test.column) << test.name;
        EXPECT_EQ(layer.cursor_row(), test.row) << test.name;
        EXPECT_TRUE(cells_consistent(layer)) << test.name;
    }
}

// The wrap must not blank the column it passes over: f stays in column 5 although the wide
// character was first tried there.
TEST(TextLayer, wrap_leaves_the_cell_it_skips_alone) {
    TextLayer layer(6, 3);
    layer.print(U"abcdef");
    layer.locate(5, 0);
    layer.print(U"\u3042");
    EXPECT_EQ(layer.row_text(0), "abcdef");
    EXPECT_EQ(layer.row_text(1), "\u3042    ");
}

// Since the wrap is still pending at column 6, new_line moves down once. Wrapping as soon as the
// row was full would leave an empty row between abcdef and g.
TEST(TextLayer, a_full_row_then_a_line_end_gives_one_new_line) {
    TextLayer layer(6, 3);
    layer.print(U"abcdef");
    EXPECT_EQ(layer.cursor_column(), 6);
    EXPECT_EQ(layer.cursor_row(), 0);
    layer.new_line();
    EXPECT_EQ(layer.cursor_column(), 0);
    EXPECT_EQ(layer.cursor_row(), 1);
    layer.print(U"g");
    EXPECT_EQ(rows_of(layer), (std::vector<std::string>{"abcdef", "g     ", "      "}));
}

// Both a line end and a wrap on the last row move the rows up by one and leave the cursor on that
// row, with an empty row to write in.
TEST(TextLayer, scrolls_up_from_the_last_row) {
    struct Case {
        char const* name;
        int column;
        std::u32string text;
        bool line_end;
        std::vector<std::string> rows;
        int cursor_column;
    };
    std::vector<Case> const cases = {
        {"line end", 2, U"x", true, {"222222", "33x333", "      "}, 0},
        {"narrow wrap", 5, U"xy", false, {"222222", "33333x", "y     "}, 1},
        {"wide wrap", 5, U"\u3042", false, {"222222", "333333", "\u3042    "}, 2},
        {"full row then line end", 0, U"xxxxxx", true, {"222222", "xxxxxx", "      "}, 0},
    };
    for (auto const& test : cases) {
        TextLayer layer(6, 3);
        // These 18 characters fill the grid exactly. No scroll follows, because the wrap after the
        // last one is still pending, so each case starts with all three rows in place.
        layer.print(U"111111222222333333");
        layer.locate(test.column, 2);
        layer.print(test.text);
        if (test.line_end) {
            layer.new_line();
        }
        EXPECT_EQ(rows_of(layer), test.rows) << test.name;
        EXPECT_EQ(layer.cursor_row(), 2) << test.name;
        EXPECT_EQ(layer.cursor_column(), test.cursor_column) << test.name;
        EXPECT_TRUE(cells_consistent(layer)) << test.name;
    }
}

// Positions are clamped to columns 0 to 5 and rows 0 to 2. A column of 6 becomes 5, so locate
// cannot set the waiting position that follows a full row. The extreme integers rule out
// arithmetic that overflows before the clamp.
TEST(TextLayer, locate_clamps_to_the_grid) {
    struct Case {
        int column;
        int row;
        int expected_column;
        int expected_row;
    };
    std::vector<Case> const cases = {
        {3, 1, 3, 1},
        {-1, -1, 0, 0},
        {6, 3, 5, 2},
        {INT_MIN, INT_MAX, 0, 2},
        {INT_MAX, INT_MIN, 5, 0},
    };
    for (auto const& test : cases) {
        TextLayer layer(6, 3);
        layer.locate(test.column, test.row);
        EXPECT_EQ(layer.cursor_column(), test.expected_column) << test.column << "," << test.row;
        EXPECT_EQ(layer.cursor_row(), test.expected_row) << test.column << "," << test.row;
    }
}

// The text is long enough to spill into the second row, so clearing is seen to reach beyond the
// first. The colour is a setting for later printing, not content, and survives.
TEST(TextLayer, clear_empties_and_homes_but_keeps_the_colour) {
    TextLayer layer(6, 3);
    layer.set_color(2);
    layer.print(U"abc\u3042defgh");
    layer.clear();
    EXPECT_EQ(layer.dump(), "      \n      \n      \n");
    EXPECT_EQ(layer.cursor_column(), 0);
    EXPECT_EQ(layer.cursor_row(), 0);
    EXPECT_EQ(layer.color(), 2);
    EXPECT_TRUE(cells_consistent(layer));
}

TEST(TextLayer, generation_grows_with_every_visible_change_only) {
    TextLayer layer(6, 3);
    auto generation = layer.generation();
    // Reports whether the generation has grown since the last call and takes the current one as
    // the new baseline. Each check thus covers just the steps since the one before it.
    auto const changed = [&] {
        bool const grew = layer.generation() > generation;
        generation = layer.generation();
        return grew;
    };
    // The cursor goes to row 1 so that new_line only moves it to the last row, with no scroll.
    layer.locate(2, 1);
    layer.set_color(4);
    layer.new_line();
    EXPECT_FALSE(changed()) << "cursor and colour only";
    layer.print(U" ");
    EXPECT_FALSE(changed()) << "blank over an empty cell";
    layer.print(U"a");
    EXPECT_TRUE(changed()) << "character";
    layer.locate(1, 2);
    layer.print(U"a");
    EXPECT_FALSE(changed()) << "same character, same colour";
    layer.locate(1, 2);
    layer.set_color(5);
    layer.print(U"a");
    EXPECT_TRUE(changed()) << "same character, other colour";
    layer.locate(2, 2);
    layer.print(U"\u3042");
    layer.locate(3, 2);
    // Takes a new baseline by hand, so that printing the wide character does not hide what the
    // blank over its right half does.
    generation = layer.generation();
    layer.print(U" ");
    EXPECT_TRUE(changed()) << "blank over a right half";
    // The cursor is now on the last row, so this line end scrolls. The first a moves up to row 1
    // and stays, which gives the following clear something to remove.
    layer.new_line();
    EXPECT_TRUE(changed()) << "scroll of a layer with content";
    layer.clear();
    EXPECT_TRUE(changed()) << "clear of a layer with content";
    layer.clear();
    EXPECT_FALSE(changed()) << "clear of an empty layer";
}

// The layer keeps a control character as it is, in a single cell; a line feed does not move to the
// next row. It is replaced by U+FFFD only when the row is read as text, so that the dump keeps its
// line structure.
TEST(TextLayer, control_characters_take_one_cell_uninterpreted) {
    TextLayer layer(6, 3);
    layer.print(U"a\nb\tc");
    EXPECT_EQ(layer.cursor_column(), 5);
    EXPECT_EQ(layer.cursor_row(), 0);
    EXPECT_EQ(layer.cell(1, 0).ch, U'\n');
    EXPECT_EQ(layer.cell(1, 0).part, CellPart::Single);
    EXPECT_EQ(layer.row_text(0), "a\uFFFDb\uFFFDc ");
}

// A surrogate and a value above 0x10FFFF are no characters and could not be written as UTF-8. They
// are replaced already when stored, unlike control characters.
TEST(TextLayer, code_units_beyond_unicode_print_as_replacement) {
    TextLayer layer(6, 3);
    layer.print(std::u32string{char32_t{0xD800}, char32_t{0x110000}});
    EXPECT_EQ(layer.cell(0, 0).ch, U'\uFFFD');
    EXPECT_EQ(layer.cell(1, 0).ch, U'\uFFFD');
    EXPECT_EQ(layer.cursor_column(), 2);
}

// The text fills the row exactly: 2 + 2 + 1 + 1 + 2 = 8 cells. Rows -1 and 2 lie outside the grid,
// and asking for them must not read past the cells.
TEST(TextLayer, row_text_shows_each_wide_character_once) {
    TextLayer layer(8, 2);
    layer.print(U"\u8DDD\u96E2 x\uFF11");
    EXPECT_EQ(layer.row_text(0), "\u8DDD\u96E2 x\uFF11");
    EXPECT_EQ(layer.row_text(-1), "");
    EXPECT_EQ(layer.row_text(2), "");
    EXPECT_EQ(layer.dump(), "\u8DDD\u96E2 x\uFF11\n        \n");
}

// What was printed after a mark: the cells printed over since, blanks
// printed included, and nothing that was left standing around them.
TEST(TextLayer, written_dump_shows_only_the_cells_printed_after_a_mark) {
    TextLayer layer(8, 3);
    layer.locate(0, 1);
    layer.print(U"\u8DDD\u96E2 ab");
    // The mark is the write counter at this moment, and cells printed later count as written after
    // it. Nothing has been printed since, so the dump shows blanks only.
    auto const mark = layer.writes();
    EXPECT_EQ(layer.written_dump(mark), "        \n        \n        \n");
    // A shorter text from the middle of the first wide character: it goes
    // whole, the one before it stays and is not written.
    layer.locate(3, 1);
    // The x falls on column 3, the right half of the second wide character, so column 2 is emptied
    // as a side effect without being written. The final blank removes a in column 5, while b in
    // column 6 was printed before the mark and is left out of the written text.
    layer.print(U"xy ");
    EXPECT_EQ(layer.row_text(1), "\u8DDD xy b ");
    EXPECT_EQ(layer.written_row_text(1, mark), "   xy   ");
    // The same text printed again is written again, though nothing changed.
    auto const again = layer.writes();
    layer.locate(3, 1);
    layer.print(U"x");
    EXPECT_EQ(layer.written_row_text(1, again), "   x    ");
    // A scroll moves the marks with their rows.
    layer.locate(0, 2);
    layer.new_line();
    EXPECT_EQ(layer.written_dump(again), "   x    \n        \n        \n");
    EXPECT_EQ(layer.written_row_text(3, mark), "");
}

// The grid is raised to 2 by 1, the least that can hold a wide character. The second character
// wraps, which scrolls the only row and leaves it alone there. Colour 0x13 becomes 3: the excess
// high bits are dropped, not clamped.
TEST(TextLayer, odd_sizes_and_colours_are_brought_into_range) {
    TextLayer layer(1, 0);
    EXPECT_EQ(layer.columns(), 2);
    EXPECT_EQ(layer.rows(), 1);
    layer.print(U"\u3042\u3044");
    EXPECT_EQ(layer.dump(), "\u3044\n");
    EXPECT_TRUE(cells_consistent(layer));
    layer.set_color(0x13);
    EXPECT_EQ(layer.color(), 3);
}

}  // namespace
