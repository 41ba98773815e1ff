#pragma once

// The answer field of a number input: a one-row line editor on the text
// layer. It opens at the text cursor, takes the typed keys one at a time,
// echoes them and hands back the number once Enter ends an answer that reads
// as one.
//
// The editor works at the text layer's cursor as it finds it at each key, so
// whatever moves the cursor between two keys (a trap handler that prints)
// moves where the next character is echoed; the field's own place is used
// only to blank it.

#include <optional>
#include <string>
#include <vector>

#include "core/compositor.h"
#include "core/text_layer.h"
#include "runtime/keys.h"

namespace runtime {

class NumberField {
public:
    // At most this many characters are typed into the field.
    static constexpr int MaxCharacters = 10;
    // A full-width character fills two cells, so the field may need twice as
    // many columns; it never runs past the row's last column.
    static constexpr int MaxColumns = 2 * MaxCharacters;

    // Opens the field at the text cursor, or at the start of the next row
    // when the cursor stands past the last column, and blanks it: what an
    // earlier, longer answer left there goes.
    explicit NumberField(TextLayer& text);
    NumberField(NumberField const&) = delete;
    NumberField& operator=(NumberField const&) = delete;

    int column() const { return m_column; }
    int row() const { return m_row; }
    int columns() const { return m_columns; }
    // The answer as typed so far.
    std::u32string const& typed() const { return m_typed; }

    // The input cursor: under the cell where the next character goes, in the
    // text colour.
    CursorMark cursor() const;

    // Takes one key. A printable character is echoed when it fits in the
    // field; Backspace takes back the last character; Enter returns the
    // number typed, with the cursor moved to the next line, or blanks the
    // field for a new answer when the text is no number. Every other key is
    // ignored.
    std::optional<float> take(Key key);

private:
    void blank();

    TextLayer& m_text;
    int m_column = 0;
    int m_row = 0;
    int m_columns = 0;
    std::u32string m_typed;
    // The cells each typed character took.
    std::vector<int> m_widths;
};

}  // namespace runtime
