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

// The text layer: columns x rows cells over the drawing area. A printed blank
// clears its cell; a full-width character fills two cells, and writing over
// either half of one removes all of it. Printing past the last column wraps
// (a character that does not fit wraps whole); a line end on the last row,
// and a wrap from it, scroll the layer up one row. The cursor may stand one
// past the last column until the next character or line end.
class TextLayer {
public:
    explicit TextLayer(int columns = TextColumns, int rows = TextRows);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    Cell const& cell(int column, int row) const {
        return m_cells[static_cast<std::size_t>(row * m_columns + column)];
    }
    int cursor_column() const { return m_column; }
    int cursor_row() const { return m_row; }
    ColorIndex color() const { return m_color; }
    std::uint64_t generation() const { return m_generation; }

    void clear();                        // all cells empty, cursor home
    void locate(int column, int row);    // clamped to the grid
    void set_color(ColorIndex color);
    void print(std::u32string_view text);
    void new_line();

    // One row as UTF-8: a full-width character once, an empty cell as a space.
    std::string row_text(int row) const;
    // All rows, each ended by "\n".
    std::string dump() const;

private:
    void put(char32_t c, int width);
    void clear_cell(int column, int row);
    void scroll_up();

    int m_columns;
    int m_rows;
    std::vector<Cell> m_cells;
    int m_column = 0;
    int m_row = 0;
    ColorIndex m_color = 7;
    std::uint64_t m_generation = 0;
};

}  // namespace runtime
