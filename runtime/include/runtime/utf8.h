#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace runtime {

// Decodes UTF-8; every malformed or overlong sequence and every surrogate
// becomes one U+FFFD, so any byte string decodes.
std::u32string decode_utf8(std::string_view text);

// Decodes the one character at index, as decode_utf8 would, and moves index
// past it; index must lie inside the text.
char32_t decode_utf8_at(std::string_view text, std::size_t& index);

// Encodes one code point; values that are not Unicode scalar values encode as
// U+FFFD.
std::string encode_utf8(char32_t code_point);
std::string encode_utf8(std::u32string_view text);

}  // namespace runtime
