#pragma once

#include <span>
#include <string>
#include <string_view>

namespace runtime {

// Formatted print: the format's literal parts are copied, and each field, a run
// of '#' with at most one '.' inside ("##.#", "###"), takes the next value,
// rounded half away from zero to the field's decimals and right-aligned in the
// field's width. A value too wide for its field is printed whole with a
// leading "%". A field without a value is left out; values without a field are
// ignored. Non-finite values print as "%" followed by "inf", "-inf" or "nan".
// Precisely:
// - a field starts at '#'; a '.' is part of it only when a '#' follows, so
//   "##." is the field "##" then a literal '.', and ".##" is a literal '.'
//   then the field "##"; a second '.' ends the field;
// - the field's width counts its '#' and '.' characters, its decimals the
//   '#' after the '.';
// - the exact binary value of the float is rounded, so 2.05f (just below
//   2.05) gives "2.0" and 0.25f gives "0.3"; below 1 the integer part is "0";
// - a negative value's '-' counts in the width; a value that rounds to zero,
//   -0 included, has no sign;
// - the non-finite markers are written as they are, without padding;
// - the literal parts, malformed UTF-8 included, are copied byte for byte.
std::string format_using(std::string_view format_utf8, std::span<float const> values);

}  // namespace runtime
