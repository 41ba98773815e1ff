#include "core/text_layer.h"

#include <algorithm>
#include <array>

#include "core/char_width.h"
#include "runtime/utf8.h"

namespace runtime {

namespace {

// A full-width character needs two columns in one row; the upper bound keeps
// every cell index within int.
constexpr int MinimumColumns = 2;
constexpr int MaximumExtent = 4096;
constexpr char32_t ReplacementCharacter = U'\uFFFD';
constexpr char32_t IdeographicSpace = U'\u3000';

bool same_cell(Cell const& a, Cell const& b) {
    return a.ch == b.ch && a.color == b.color && a.part == b.part;
}

bool is_scalar_value(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

bool is_blank(char32_t c) { return c == U' ' || c == IdeographicSpace; }

// Control characters show as the replacement box; in text they appear as
// U+FFFD, so a dump keeps one line per row.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

TextLayer::TextLayer(int columns, int rows)
    : m_columns(std::clamp(columns, MinimumColumns, MaximumExtent)),
      m_rows(std::clamp(rows, 1, MaximumExtent)),
      m_cells(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows)),
      m_written(m_cells.size(), 0) {}

void TextLayer::clear() {
    bool const had_content = std::any_of(m_cells.begin(), m_cells.end(), [](Cell const& entry) {
        return entry.part != CellPart::Empty;
    });
    std::fill(m_cells.begin(), m_cells.end(), Cell{});
    m_column = 0;
    m_row = 0;
    if (had_content) {
        ++m_generation;
    }
}

void TextLayer::locate(int column, int row) {
    m_column = std::clamp(column, 0, m_columns - 1);
    m_row = std::clamp(row, 0, m_rows - 1);
}

void TextLayer::set_color(ColorIndex color) { m_color = static_cast<ColorIndex>(color & 0x0Fu); }

void TextLayer::print(std::u32string_view text) {
    for (char32_t c : text) {
        if (!is_scalar_value(c)) {
            c = ReplacementCharacter;
        }
        put(c, cell_width(c));
    }
}

void TextLayer::new_line() {
    m_column = 0;
    if (m_row + 1 < m_rows) {
        ++m_row;
    } else {
        scroll_up();
    }
}

std::string TextLayer::row_text(int row) const { return written_row_text(row, 0); }

std::string TextLayer::written_row_text(int row, std::uint64_t since) const {
    std::string text;
    if (row < 0 || row >= m_rows) {
        return text;
    }
    for (int column = 0; column < m_columns; ++column) {
        Cell const& current = cell(column, row);
        bool const written =
            since == 0 || m_written[static_cast<std::size_t>(row * m_columns + column)] > since;
        switch (written ? current.part : CellPart::Empty) {
        case CellPart::Empty: text.push_back(' '); break;
        case CellPart::Single:
        case CellPart::WideLeft:
            text += encode_utf8(is_control(current.ch) ? ReplacementCharacter : current.ch);
            break;
        case CellPart::WideRight: break;
        }
    }
    return text;
}

std::string TextLayer::dump() const {
    std::string text;
    for (int row = 0; row < m_rows; ++row) {
        text += row_text(row);
        text.push_back('\n');
    }
    return text;
}

std::string TextLayer::written_dump(std::uint64_t since) const {
    std::string text;
    for (int row = 0; row < m_rows; ++row) {
        text += written_row_text(row, since);
        text.push_back('\n');
    }
    return text;
}

// Writes one character of the given width at the cursor, wrapping first when
// it does not fit in what is left of the row. Only the cells from one left of
// the cursor to one right of the character can change (the far halves of
// full-width characters it overwrites), so those are compared to decide
// whether the write was visible.
void TextLayer::put(char32_t c, int width) {
    if (m_column + width > m_columns) {
        new_line();
    }
    int const first = std::max(m_column - 1, 0);
    int const end = std::min(m_column + width + 1, m_columns);
    std::array<Cell, 4> before{};
    for (int column = first; column < end; ++column) {
        before[static_cast<std::size_t>(column - first)] = cell(column, m_row);
    }

    ++m_writes;
    for (int offset = 0; offset < width; ++offset) {
        clear_cell(m_column + offset, m_row);
        m_written[static_cast<std::size_t>(m_row * m_columns + m_column + offset)] = m_writes;
    }
    if (!is_blank(c)) {
        auto const index = static_cast<std::size_t>(m_row * m_columns + m_column);
        if (width == 1) {
            m_cells[index] = Cell{c, m_color, CellPart::Single};
        } else {
            m_cells[index] = Cell{c, m_color, CellPart::WideLeft};
            m_cells[index + 1] = Cell{c, m_color, CellPart::WideRight};
        }
    }

    for (int column = first; column < end; ++column) {
        if (!same_cell(before[static_cast<std::size_t>(column - first)], cell(column, m_row))) {
            ++m_generation;
            break;
        }
    }
    m_column += width;
}

// Empties one cell; when it holds half of a full-width character, the other
// half goes with it.
void TextLayer::clear_cell(int column, int row) {
    auto const index = static_cast<std::size_t>(row * m_columns + column);
    CellPart const part = m_cells[index].part;
    if (part == CellPart::WideLeft && column + 1 < m_columns) {
        m_cells[index + 1] = Cell{};
    } else if (part == CellPart::WideRight && column > 0) {
        m_cells[index - 1] = Cell{};
    }
    m_cells[index] = Cell{};
}

void TextLayer::scroll_up() {
    bool const had_content = std::any_of(m_cells.begin(), m_cells.end(), [](Cell const& entry) {
        return entry.part != CellPart::Empty;
    });
    auto const row_length = static_cast<std::ptrdiff_t>(m_columns);
    std::move(m_cells.begin() + row_length, m_cells.end(), m_cells.begin());
    std::fill(m_cells.end() - row_length, m_cells.end(), Cell{});
    std::move(m_written.begin() + row_length, m_written.end(), m_written.begin());
    std::fill(m_written.end() - row_length, m_written.end(), 0);
    if (had_content) {
        ++m_generation;
    }
}

}  // namespace runtime
