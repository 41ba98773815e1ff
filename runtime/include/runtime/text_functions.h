#pragma once

#include <string>
#include <string_view>

namespace runtime {

// SPACE$(n): n blanks; none for n <= 0.
std::string spaces(int count);

// RIGHT$(text, n): the last n characters (not bytes) of a text.
std::string right_text(std::string_view text, int count);

// VAL: the number at the start of a text (blanks skipped), 0 where there is
// none; never fails. The number is the longest prefix, after leading U+0020
// and U+3000 blanks, that follows the number input's grammar with half-width
// characters only ("1e" reads as 1, "12abc" as 12). A number outside the
// range of double also gives 0.
double text_value(std::string_view utf8);

}  // namespace runtime
