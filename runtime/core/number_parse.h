#pragma once

#include <optional>
#include <string_view>

#include "runtime/text_functions.h"

namespace runtime {

// What the number input accepts: optional sign, digits with an optional point
// and fraction (".5" and "13." included), and an optional exponent, with
// full-width digits, point and minus read as their half-width forms. Leading
// and trailing blanks are allowed. Anything else, and a value that does not
// fit single precision (overflow, or a non-zero value that rounds to zero or a
// subnormal), gives nothing.
// Precisely: [blanks] [sign] (digits ["." [digits]] | "." digits)
// [("e" | "E") [sign] digits] [blanks], where blanks are U+0020 and U+3000,
// a sign is '+', '-', U+FF0B, U+FF0D or U+2212, digits may be U+FF10..U+FF19
// and the point U+FF0E; the exponent marker is the half-width e or E only.
// Tabs and other control characters, letters, "nan", "inf", hexadecimal
// and malformed UTF-8 give nothing. The result is the correctly rounded float
// (ties to even); it must be a normal float or zero. Zero, however written
// ("-0", "0e99"), gives +0. The input may be of any length.
std::optional<float> parse_number(std::string_view utf8);

}  // namespace runtime
