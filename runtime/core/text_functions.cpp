#include "runtime/text_functions.h"

#include <algorithm>
#include <cstddef>

#include "runtime/utf8.h"

namespace runtime {

std::string spaces(int count) {
    return std::string(static_cast<std::size_t>(std::max(count, 0)), ' ');
}

std::string right_text(std::string_view text, int count) {
    // Counts characters, not bytes, so a multibyte character is never split.
    auto const characters = decode_utf8(text);
    auto const keep = std::min(characters.size(), static_cast<std::size_t>(std::max(count, 0)));
    return encode_utf8(std::u32string_view(characters).substr(characters.size() - keep));
}

}  // namespace runtime
