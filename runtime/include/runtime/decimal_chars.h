#pragma once

// Reading and writing floating-point decimals, the same on every build: the
// reading is fast_float's and the digits are {fmt}'s, laid out as
// std::from_chars and std::to_chars lay them out. (The web build's standard
// library has neither for floating point.)

#include <charconv>

namespace runtime {

// Like std::from_chars in the general format, for decimals only: an optional
// '-', digits with an optional point (at least one digit in all), and an
// exponent only where digits follow its marker. "inf", "nan" and a leading '+'
// are refused (invalid_argument). The value is correctly rounded, subnormals
// included; a value beyond the type's range, or a non-zero one so small that it
// reads as zero, gives result_out_of_range. `value` is left as it was on any
// error.
std::from_chars_result decimal_from_chars(char const* first, char const* last, float& value);
std::from_chars_result decimal_from_chars(char const* first, char const* last, double& value);

// The fixed notation with `precision` digits after the point, correctly
// rounded (exact when the precision reaches the value's last binary digit); a
// negative precision means 6. Non-finite values are "inf", "-inf", "nan" and
// "-nan". A buffer too small gives value_too_large and `last`.
std::to_chars_result fixed_to_chars(char* first, char* last, double value, int precision);

// The shortest text that reads back as the same value, in fixed or in
// scientific notation ("1e+20", "1.5e-07"), whichever is shorter (fixed on a
// tie). A whole number in fixed notation shows the value's own digits
// ("123456790528" for the float 1.2345679e+11). Non-finite values are written
// as fixed_to_chars writes them, zero as "0" or "-0". A buffer too small gives
// value_too_large and `last`.
std::to_chars_result shortest_to_chars(char* first, char* last, float value);
std::to_chars_result shortest_to_chars(char* first, char* last, double value);

}  // namespace runtime
