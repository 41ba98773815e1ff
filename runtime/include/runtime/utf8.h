#pragma once

#include <string>
#include <string_view>

namespace runtime {

// Decodes UTF-8; every malformed or overlong sequence and every surrogate
// becomes one U+FFFD, so any byte string decodes.
std::u32string decode_utf8(std::string_view text);

// Encodes one code point; values that are not Unicode scalar values encode as
// U+FFFD.
std::string encode_utf8(char32_t code_point);
std::string encode_utf8(std::u32string_view text);

}  // namespace runtime
