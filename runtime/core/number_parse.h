#pragma once

#include <optional>
#include <string_view>

namespace runtime {

// What the number input accepts: optional sign, digits with an optional point
// and fraction (".5" and "13." included), and an optional exponent, with
// full-width digits, point and minus read as their half-width forms. Leading
// and trailing blanks are allowed. Anything else, and a value that does not
// fit single precision (overflow, or a non-zero value that rounds to zero or a
// subnormal), gives nothing.
std::optional<float> parse_number(std::string_view utf8);

// VAL: the number at the start of a text (blanks skipped), 0 where there is
// none; never fails.
double text_value(std::string_view utf8);

}  // namespace runtime
