/*
 * Converts between UTF-8 and UTF-16 by way of whole code points, so each direction resolves its
 * input to scalar values before it encodes anything. The wchar_t overloads, built on Windows only,
 * copy units one for one and leave surrogates to the char16_t versions.
 */
#include "wide_text.h"

#include "runtime/utf8.h"

namespace runtime::io {
namespace {

constexpr char32_t ReplacementCharacter = U'\uFFFD';

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::u16string to_utf16(std::string_view text) {
    std::u16string out;
    // Enough for the whole result: no UTF-8 sequence gives more UTF-16 units than it has bytes
    // (four bytes make two units).
    out.reserve(text.size());
    // decode_utf8 gives scalar values only: no surrogates, nothing above
    // U+10FFFF.
    for (auto const code_point : decode_utf8(text)) {
        if (code_point < 0x10000) {
            out.push_back(static_cast<char16_t>(code_point));
        } else {
            // U+1F600 has offset 0xF600: the top ten bits, 0x3D, give 0xD83D and the low ten,
            // 0x200, give 0xDE00.
            auto const offset = code_point - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        }
    }
    return out;
}

std::string to_utf8(std::u16string_view text) {
    std::u32string code_points;
    code_points.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        auto const unit = text[index];
        // The bounds test must come before the look ahead. A high surrogate without a low one
        // after it uses up only itself, so the next unit is still decoded on its own.
        if (is_high_surrogate(unit) && index + 1 < text.size() &&
            is_low_surrogate(text[index + 1])) {
            auto const low = text[++index];
            code_points.push_back(0x10000 + ((char32_t{unit} - 0xD800) << 10) +
                                  (char32_t{low} - 0xDC00));
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            code_points.push_back(ReplacementCharacter);
        } else {
            code_points.push_back(unit);
        }
    }
    return encode_utf8(code_points);
}

#ifdef _WIN32
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wchar_t holds UTF-16 units");

std::wstring to_wide(std::string_view text) {
    auto const utf16 = to_utf16(text);
    return std::wstring(utf16.begin(), utf16.end());
}

std::string to_utf8(std::wstring_view text) {
    return to_utf8(std::u16string(text.begin(), text.end()));
}
#endif

}  // namespace runtime::io
