/*
 * Runs a one-row number editor directly on the text layer: the constructor places and blanks the
 * field, then each key given to take edits the screen and the typed text together. m_typed and
 * m_widths grow and shrink in step, so Backspace knows how many cells to erase.
 */
#include "core/number_field.h"

#include <algorithm>

#include "core/char_width.h"
#include "core/number_parse.h"
#include "runtime/utf8.h"

namespace runtime {
namespace {

// Printable: not a C0 or C1 control character, nor DEL.
bool is_printable(Key key) { return key >= 0x20 && key != 0x7f && !(key >= 0x80 && key < 0xa0); }

}  // namespace

NumberField::NumberField(TextLayer& text) : m_text(text) {
    if (m_text.cursor_column() >= m_text.columns()) {
        m_text.new_line();
    }
    m_column = m_text.cursor_column();
    m_row = m_text.cursor_row();
    // A field opened near the right edge is cut short: with 5 columns left it gets 5, not
    // MaxColumns.
    m_columns = std::min(MaxColumns, m_text.columns() - m_column);
    blank();
}

CursorMark NumberField::cursor() const {
    return CursorMark{m_text.cursor_column(), m_text.cursor_row(), m_text.color()};
}

void NumberField::blank() {
    m_text.locate(m_column, m_row);
    m_text.print(std::u32string(static_cast<std::size_t>(m_columns), U' '));
    // Printing the spaces moved the cursor, so it returns to the field's start for the first
    // character.
    m_text.locate(m_column, m_row);
}

std::optional<float> NumberField::take(Key key) {
    if (key == KeyEnter) {
        if (auto const value = parse_number(encode_utf8(m_typed))) {
            m_text.new_line();
            return value;
        }
        blank();
        m_typed.clear();
        m_widths.clear();
    } else if (key == KeyBackspace) {
        if (!m_typed.empty()) {
            auto const width = m_widths.back();
            m_typed.pop_back();
            m_widths.pop_back();
            auto const column = m_text.cursor_column() - width;
            m_text.locate(column, m_row);
            m_text.print(std::u32string(static_cast<std::size_t>(width), U' '));
            m_text.locate(column, m_row);
        }
    } else if (is_printable(key)) {
        auto const width = cell_width(key);
        // Both limits matter: ten half-width characters reach the count with columns to spare,
        // while a field cut short by the row's end runs out of cells first.
        if (static_cast<int>(m_typed.size()) < MaxCharacters &&
            m_text.cursor_column() + width <= m_column + m_columns) {
            m_text.print(std::u32string(1, key));
            m_typed.push_back(key);
            m_widths.push_back(width);
        }
    }
    return std::nullopt;
}

}  // namespace runtime
