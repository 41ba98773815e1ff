#pragma once

// Floating-point std::from_chars and std::to_chars. Where the standard library
// lacks them (the WebAssembly build's), the C library stands in: strtof and
// strtod, which round correctly, and snprintf, whose digits are exact. For
// what the callers pass, plain decimals (digits with an optional '-', a point
// and an exponent), both give the same results.

#include <charconv>

namespace runtime {

std::from_chars_result decimal_from_chars(char const* first, char const* last, float& value);
std::from_chars_result decimal_from_chars(char const* first, char const* last, double& value);

// The fixed notation with `precision` digits after the point, correctly
// rounded (exact when the precision reaches the value's last binary digit).
std::to_chars_result fixed_to_chars(char* first, char* last, double value, int precision);

// The shortest text that reads back as the same value, in fixed or in
// scientific notation, whichever is shorter (fixed on a tie).
std::to_chars_result shortest_to_chars(char* first, char* last, float value);
std::to_chars_result shortest_to_chars(char* first, char* last, double value);

// The C library's stand-ins, built everywhere so that they can be checked
// against the standard library where it has both.
namespace c_library {

std::from_chars_result decimal_from_chars(char const* first, char const* last, float& value);
std::from_chars_result decimal_from_chars(char const* first, char const* last, double& value);
std::to_chars_result fixed_to_chars(char* first, char* last, double value, int precision);
std::to_chars_result shortest_to_chars(char* first, char* last, float value);
std::to_chars_result shortest_to_chars(char* first, char* last, double value);

}  // namespace c_library

}  // namespace runtime
