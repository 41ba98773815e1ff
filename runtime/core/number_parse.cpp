#include "core/number_parse.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "runtime/decimal_chars.h"
#include "runtime/utf8.h"

namespace runtime {

namespace {

constexpr char32_t IdeographicSpace = U'\u3000';

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_sign(char c) { return c == '+' || c == '-'; }

// The length of the longest prefix of an ASCII text that is a number:
// [sign] (digits [ "." [digits] ] | "." digits) [ ("e" | "E") [sign] digits ].
// An exponent marker without digits after it is not part of the number.
// Returns 0 when the text does not start with a number; mantissa_is_zero
// tells whether every mantissa digit is 0.
std::size_t number_prefix_length(std::string_view text, bool& mantissa_is_zero) {
    std::size_t const size = text.size();
    std::size_t index = 0;
    mantissa_is_zero = true;
    if (index < size && is_sign(text[index])) {
        ++index;
    }
    std::size_t digits = 0;
    auto const take_digits = [&](std::size_t& position) {
        std::size_t count = 0;
        while (position < size && is_digit(text[position])) {
            if (text[position] != '0') {
                mantissa_is_zero = false;
            }
            ++position;
            ++count;
        }
        return count;
    };
    digits += take_digits(index);
    if (index < size && text[index] == '.') {
        std::size_t after_point = index + 1;
        std::size_t const fraction_digits = take_digits(after_point);
        if (digits > 0 || fraction_digits > 0) {
            index = after_point;
            digits += fraction_digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    if (index < size && (text[index] == 'e' || text[index] == 'E')) {
        std::size_t exponent = index + 1;
        if (exponent < size && is_sign(text[exponent])) {
            ++exponent;
        }
        std::size_t const exponent_start = exponent;
        while (exponent < size && is_digit(text[exponent])) {
            ++exponent;
        }
        if (exponent > exponent_start) {
            index = exponent;
        }
    }
    return index;
}

// The half-width form of a character the number input accepts, or 0 for any
// other character.
char half_width_form(char32_t c) {
    if (c >= U'0' && c <= U'9') {
        return static_cast<char>(c);
    }
    if (c >= U'\uFF10' && c <= U'\uFF19') {
        return static_cast<char>(U'0' + (c - U'\uFF10'));
    }
    switch (c) {
    case U'+':
    case U'\uFF0B': return '+';
    case U'-':
    case U'\uFF0D':
    case U'\u2212': return '-';
    case U'.':
    case U'\uFF0E': return '.';
    case U'e': return 'e';
    case U'E': return 'E';
    default: return 0;
    }
}

bool is_blank(char32_t c) { return c == U' ' || c == IdeographicSpace; }

// from_chars takes no leading '+'; a leading '-' it reads itself.
std::string_view without_plus(std::string_view number) {
    if (!number.empty() && number.front() == '+') {
        number.remove_prefix(1);
    }
    return number;
}

}  // namespace

// Blanks are the ASCII space and U+3000; other white space, like every
// control character, makes the input invalid. The exponent marker is the
// half-width 'e' or 'E' only. Zero is accepted however it is written and
// gives +0. Malformed UTF-8 decodes to U+FFFD, which is invalid like any
// other foreign character.
std::optional<float> parse_number(std::string_view utf8) {
    std::u32string const decoded = decode_utf8(utf8);
    std::size_t begin = 0;
    std::size_t end = decoded.size();
    while (begin < end && is_blank(decoded[begin])) {
        ++begin;
    }
    while (end > begin && is_blank(decoded[end - 1])) {
        --end;
    }

    std::string ascii;
    ascii.reserve(end - begin);
    for (std::size_t index = begin; index < end; ++index) {
        char const c = half_width_form(decoded[index]);
        if (c == 0) {
            return std::nullopt;
        }
        ascii.push_back(c);
    }

    bool mantissa_is_zero = true;
    if (ascii.empty() || number_prefix_length(ascii, mantissa_is_zero) != ascii.size()) {
        return std::nullopt;
    }
    if (mantissa_is_zero) {
        return 0.0f;
    }

    std::string_view const number = without_plus(ascii);
    float value = 0;
    auto const result = decimal_from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec != std::errc{} || result.ptr != number.data() + number.size()) {
        return std::nullopt;
    }
    // A non-zero input whose nearest float is zero, a subnormal or beyond the
    // largest float does not fit.
    if (!std::isfinite(value) || std::fabs(value) < FLT_MIN) {
        return std::nullopt;
    }
    return value;
}

// Leading blanks are ASCII spaces and U+3000. A number outside the range of
// double gives 0, as does a text that does not start with one.
double text_value(std::string_view utf8) {
    constexpr std::string_view IdeographicSpaceUtf8 = "\xE3\x80\x80";
    while (!utf8.empty()) {
        if (utf8.front() == ' ') {
            utf8.remove_prefix(1);
        } else if (utf8.starts_with(IdeographicSpaceUtf8)) {
            utf8.remove_prefix(IdeographicSpaceUtf8.size());
        } else {
            break;
        }
    }
    bool mantissa_is_zero = true;
    std::size_t const length = number_prefix_length(utf8, mantissa_is_zero);
    if (length == 0 || mantissa_is_zero) {
        return 0.0;
    }
    std::string_view const number = without_plus(utf8.substr(0, length));
    double value = 0;
    auto const result = decimal_from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec != std::errc{} || !std::isfinite(value)) {
        return 0.0;
    }
    return value;
}

}  // namespace runtime
