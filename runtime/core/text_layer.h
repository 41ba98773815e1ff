#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/geometry.h"

namespace runtime {

enum class CellPart : std::uint8_t { Empty, Single, WideLeft, WideRight };

struct Cell {
    char32_t ch = U' ';
    ColorIndex color = 0;
    CellPart part = CellPart::Empty;
};

// The text layer: columns x rows cells over the drawing area. Each character
// takes cell_width(c) cells in the current colour; control characters are not
// interpreted but take one cell and show as the replacement box. A printed
// blank (U+0020) empties its cell and the ideographic space U+3000 empties
// two, so the drawing beneath shows; both still advance the cursor. A
// full-width character fills two cells (WideLeft, WideRight), and writing over
// either half of one removes all of it. Printing past the last column wraps:
// a character that does not fit at the cursor goes whole to column 0 of the
// next row, and the cells it leaves at the end of the row keep what they
// held. A line end on the last row, and a wrap from it, scroll the layer up
// one row (the top row is lost, the new bottom row is empty) and the cursor
// stays on the last row. The cursor may stand one past the last column after
// the last column is written, until the next character or line end, so a row
// printed exactly full and then a line end give one new line.
class TextLayer {
public:
    // The grid is at least 2 columns (a full-width character must fit) and 1
    // row, at most 4096 of each; other sizes are brought into that range.
    explicit TextLayer(int columns = TextColumns, int rows = TextRows);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    // column and row must lie inside the grid. An empty cell is always Cell{}.
    Cell const& cell(int column, int row) const {
        return m_cells[static_cast<std::size_t>(row * m_columns + column)];
    }
    int cursor_column() const { return m_column; }
    int cursor_row() const { return m_row; }
    ColorIndex color() const { return m_color; }
    // Grows by at least one whenever the cells change; cursor moves, colour
    // changes and writes that leave every cell as it was do not count.
    std::uint64_t generation() const { return m_generation; }
    // Grows by one with every character printed, blanks too, whether or not
    // it changed a cell: a mark for written_row_text.
    std::uint64_t writes() const { return m_writes; }

    void clear();                      // all cells empty, cursor home, colour kept
    void locate(int column, int row);  // any int, clamped to the grid
    void set_color(ColorIndex color);  // keeps the low four bits, a palette index
    // Code units that are not Unicode scalar values print as U+FFFD.
    void print(std::u32string_view text);
    void new_line();  // column 0 of the next row, scrolling on the last

    // One row as UTF-8: a full-width character once, an empty cell as a space,
    // a control character as U+FFFD. A row outside the grid gives "".
    std::string row_text(int row) const;
    // All rows, each ended by "\n".
    std::string dump() const;
    // row_text with only the cells that a character printed after the mark
    // `since` (a value of writes()) fills; every other cell as a space.
    std::string written_row_text(int row, std::uint64_t since) const;
    // All rows so, each ended by "\n".
    std::string written_dump(std::uint64_t since) const;

private:
    void put(char32_t c, int width);
    void clear_cell(int column, int row);
    void scroll_up();

    int m_columns;
    int m_rows;
    std::vector<Cell> m_cells;
    // The writes() at which each cell was last printed over, 0 for never.
    std::vector<std::uint64_t> m_written;
    int m_column = 0;
    int m_row = 0;
    ColorIndex m_color = 7;
    std::uint64_t m_generation = 0;
    std::uint64_t m_writes = 0;
};

}  // namespace runtime
