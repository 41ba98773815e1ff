#pragma once

namespace runtime {

// Text cells a character fills: 2 for full-width forms, kana, kanji, the
// ideographic space and the other wide characters of the JIS X 0208 set and
// of the East Asian wide ranges; 1 for ASCII, half-width katakana and the rest.
int cell_width(char32_t c);

}  // namespace runtime
