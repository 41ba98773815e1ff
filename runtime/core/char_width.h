#pragma once

namespace runtime {

// Text cells a character fills: 2 for full-width forms, kana, kanji, the
// ideographic space and the other wide characters of the JIS X 0208 set and
// of the East Asian wide ranges; 1 for ASCII, half-width katakana and the rest.
// Precisely, 2 for:
// - the Wide and Fullwidth characters of Unicode's East Asian Width property,
//   with the CJK, kana and Hangul blocks taken whole (unassigned code points
//   included) and all of U+3000..U+303F;
// - every non-kana, non-kanji character of JIS X 0208 (rows 1 to 8), under
//   both its JIS and its Windows Unicode mapping, except ASCII: the symbols
//   such as U+00B0, U+00D7, U+2212, U+203B, U+25CB, plus the whole Greek
//   (U+0391..U+03A9, U+03B1..U+03C9) and Cyrillic (U+0401, U+0410..U+044F,
//   U+0451) alphabets and the whole Box Drawing block U+2500..U+257F.
// Everything else is 1, control characters, combining marks and values
// beyond U+10FFFF included.
int cell_width(char32_t c);

}  // namespace runtime
