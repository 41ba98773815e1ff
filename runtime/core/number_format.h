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
std::string format_using(std::string_view format_utf8, std::span<float const> values);

}  // namespace runtime
