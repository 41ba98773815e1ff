#include "core/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "runtime/decimal_chars.h"

namespace runtime {

namespace {

// A float's exact decimal expansion has at most 39 integer digits and, for
// the smallest subnormal, 149 fraction digits.
constexpr std::size_t ExactFractionDigits = 149;
constexpr std::size_t ExpansionBufferSize = 256;

struct Field {
    std::size_t width = 0;
    std::size_t decimals = 0;
};

// The value as text with the given number of decimals, rounded half away
// from zero on its exact binary value: the exact expansion is written out
// and the digit after the last kept one decides, so a tie is exactly a 5
// followed by zeros and never an artefact of an earlier rounding.
std::string fixed_text(float value, std::size_t decimals) {
    std::array<char, ExpansionBufferSize> buffer{};
    auto const magnitude = static_cast<double>(std::fabs(value));
    auto const result = fixed_to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                       static_cast<int>(ExactFractionDigits));
    std::string_view const expansion(buffer.data(),
                                     static_cast<std::size_t>(result.ptr - buffer.data()));
    std::size_t const point = expansion.find('.');
    std::string_view const whole = expansion.substr(0, point);
    std::string_view const fraction = expansion.substr(point + 1);

    std::size_t const kept = std::min(decimals, ExactFractionDigits);
    std::string digits(whole);
    digits += fraction.substr(0, kept);
    if (kept < fraction.size() && fraction[kept] >= '5') {
        std::size_t position = digits.size();
        while (position > 0) {
            --position;
            if (digits[position] != '9') {
                ++digits[position];
                break;
            }
            digits[position] = '0';
            if (position == 0) {
                digits.insert(digits.begin(), '1');
            }
        }
    }
    digits.append(decimals - kept, '0');

    bool const is_zero = digits.find_first_not_of('0') == std::string::npos;
    std::size_t const whole_length = digits.size() - decimals;
    std::string text;
    if (std::signbit(value) && !is_zero) {
        text.push_back('-');
    }
    text.append(digits, 0, whole_length);
    if (decimals > 0) {
        text.push_back('.');
        text.append(digits, whole_length);
    }
    return text;
}

std::string field_text(float value, Field const& field) {
    if (std::isnan(value)) {
        return "%nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "%inf" : "%-inf";
    }
    std::string text = fixed_text(value, field.decimals);
    if (text.size() > field.width) {
        return "%" + text;
    }
    return std::string(field.width - text.size(), ' ') + text;
}

}  // namespace

// A field starts at a '#'; a '.' belongs to it only when a '#' follows, so
// "##." is the field "##" and a literal point. The format is scanned byte by
// byte: '#' and '.' never occur inside a multi-byte UTF-8 sequence, so the
// literal parts, including any malformed bytes, are copied unchanged.
std::string format_using(std::string_view format_utf8, std::span<float const> values) {
    std::string out;
    std::size_t next_value = 0;
    std::size_t index = 0;
    while (index < format_utf8.size()) {
        if (format_utf8[index] != '#') {
            out.push_back(format_utf8[index]);
            ++index;
            continue;
        }
        std::size_t const start = index;
        while (index < format_utf8.size() && format_utf8[index] == '#') {
            ++index;
        }
        Field field;
        if (index + 1 < format_utf8.size() && format_utf8[index] == '.' &&
            format_utf8[index + 1] == '#') {
            std::size_t const point = index;
            ++index;
            while (index < format_utf8.size() && format_utf8[index] == '#') {
                ++index;
            }
            field.decimals = index - point - 1;
        }
        field.width = index - start;
        if (next_value < values.size()) {
            out += field_text(values[next_value], field);
            ++next_value;
        }
    }
    return out;
}

}  // namespace runtime
