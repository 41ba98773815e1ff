#include "runtime/decimal_chars.h"

#include <fast_float/fast_float.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace runtime {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the mantissa of a decimal (the text before its exponent marker)
// has a digit other than 0.
bool has_non_zero_digit(char const* first, char const* last) {
    for (char const* at = first; at != last && *at != 'e' && *at != 'E'; ++at) {
        if (*at >= '1' && *at <= '9') {
            return true;
        }
    }
    return false;
}

// fast_float reads "inf" and "nan" too, and gives infinity or zero where the
// value is out of range; both are turned into what from_chars reports.
template <typename Number>
std::from_chars_result parse(char const* first, char const* last, Number& value) {
    char const* const unsigned_first = first != last && *first == '-' ? first + 1 : first;
    if (unsigned_first == last || !(is_digit(*unsigned_first) || *unsigned_first == '.')) {
        return {first, std::errc::invalid_argument};
    }
    Number parsed = 0;
    auto const result = fast_float::from_chars(first, last, parsed);
    if (result.ec != std::errc{}) {
        return {first, result.ec};
    }
    if (std::isinf(parsed) || (parsed == 0 && has_non_zero_digit(unsigned_first, result.ptr))) {
        return {result.ptr, std::errc::result_out_of_range};
    }
    value = parsed;
    return {result.ptr, std::errc{}};
}

std::to_chars_result copy_out(char* first, char* last, std::string_view text) {
    if (static_cast<std::size_t>(last - first) < text.size()) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

std::string_view non_finite_text(double value) {
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    return value < 0 ? "-inf" : "inf";
}

// {fmt} writes at most 767 digits of a fixed text, counted from its first
// significant one (the most the exact value of a double has), and leaves out
// the zeros that would follow. With up to 309 whole digits, a precision up to
// this one stays within them; a higher one is written here, from the exact
// digits.
constexpr int FmtMaxDigits = 767;
constexpr int FmtMaxFractionDigits = FmtMaxDigits - 309;

// The increment of a decimal's last digit, carried to the front; a carry out
// of the first digit is reported (the caller puts a 1 before the digits).
bool increment(char* first, char* last) {
    while (last != first) {
        --last;
        if (*last != '9') {
            ++*last;
            return false;
        }
        *last = '0';
    }
    return true;
}

// The fixed notation of a finite value with a precision beyond {fmt}'s, from
// the value's exact digits, correctly rounded (to even on a tie).
std::to_chars_result exact_fixed_to_chars(char* first, char* last, double value,
                                          std::size_t precision) {
    // d.ddd...e+XX with every digit of the exact value.
    auto const scientific = fmt::format("{:.{}e}", std::fabs(value), FmtMaxDigits - 1);
    auto const marker = scientific.find('e');
    int exponent = 0;
    auto const* const exponent_first =
        scientific.data() + marker + (scientific[marker + 1] == '+' ? 2 : 1);
    std::from_chars(exponent_first, scientific.data() + scientific.size(), exponent);
    std::string digits = scientific.substr(0, 1) + scientific.substr(2, marker - 2);

    // The whole digits, then the fraction's, with at least one whole digit.
    std::size_t whole_count = 1;
    if (exponent >= 0) {
        whole_count = static_cast<std::size_t>(exponent) + 1;
    } else {
        digits.insert(0, static_cast<std::size_t>(-exponent), '0');
    }
    std::size_t const kept = whole_count + precision;
    if (digits.size() > kept) {
        auto const first_dropped = digits[kept];
        auto const rest_is_zero = digits.find_first_not_of('0', kept + 1) == std::string::npos;
        auto const last_kept_is_odd = (digits[kept - 1] - '0') % 2 == 1;
        auto const round_up =
            first_dropped > '5' || (first_dropped == '5' && (!rest_is_zero || last_kept_is_odd));
        digits.resize(kept);
        if (round_up && increment(digits.data(), digits.data() + digits.size())) {
            digits.insert(0, 1, '1');
            ++whole_count;
        }
    }
    std::size_t const fraction_written = digits.size() - whole_count;
    std::size_t const length = (std::signbit(value) ? 1 : 0) + whole_count + 1 + precision;
    if (static_cast<std::size_t>(last - first) < length) {
        return {last, std::errc::value_too_large};
    }
    char* out = first;
    if (std::signbit(value)) {
        *out++ = '-';
    }
    out = std::copy_n(digits.data(), whole_count, out);
    *out++ = '.';
    out = std::copy_n(digits.data() + whole_count, fraction_written, out);
    out = std::fill_n(out, precision - fraction_written, '0');
    return {out, std::errc{}};
}

// A decimal d.ddd x 10^exponent, as its significant digits (no leading or
// trailing zeros) and the exponent of the first.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// The shortest digits of a positive finite value, as {fmt} writes them
// with no format given: in fixed or in scientific notation, with zeros
// padding a whole number. Only the digits and the point's place are taken.
template <typename Number>
Decimal shortest_decimal(Number magnitude) {
    std::array<char, 64> buffer{};
    auto const written = fmt::format_to_n(buffer.data(), buffer.size(), "{}", magnitude);
    std::string_view const text(buffer.data(), std::min(written.size, buffer.size()));

    Decimal decimal;
    auto point = std::string::npos;
    int written_exponent = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        char const c = text[index];
        if (is_digit(c)) {
            decimal.digits.push_back(c);
        } else if (c == '.') {
            point = decimal.digits.size();
        } else if (c == 'e') {
            auto const* exponent_first = text.data() + index + 1;
            auto const* const exponent_last = text.data() + text.size();
            if (exponent_first != exponent_last && *exponent_first == '+') {
                ++exponent_first;
            }
            std::from_chars(exponent_first, exponent_last, written_exponent);
            break;
        }
    }
    if (point == std::string::npos) {
        point = decimal.digits.size();
    }
    auto const leading_zeros = decimal.digits.find_first_not_of('0');
    auto const trailing_zeros = decimal.digits.find_last_not_of('0');
    decimal.exponent =
        static_cast<int>(point) - static_cast<int>(leading_zeros) - 1 + written_exponent;
    decimal.digits = decimal.digits.substr(leading_zeros, trailing_zeros - leading_zeros + 1);
    return decimal;
}

// d.ddde+XX, with at least two digits of exponent.
std::string scientific_text(Decimal const& decimal) {
    std::string text = decimal.digits.substr(0, 1);
    if (decimal.digits.size() > 1) {
        text += '.';
        text.append(decimal.digits, 1);
    }
    fmt::format_to(std::back_inserter(text), "e{}{:02}", decimal.exponent < 0 ? '-' : '+',
                   std::abs(decimal.exponent));
    return text;
}

template <typename Number>
std::to_chars_result shortest(char* first, char* last, Number value) {
    if (!std::isfinite(value)) {
        return copy_out(first, last, non_finite_text(value));
    }
    std::string text = std::signbit(value) ? "-" : "";
    if (value == 0) {
        return copy_out(first, last, text + "0");
    }
    auto const magnitude = std::fabs(value);
    auto const decimal = shortest_decimal(magnitude);
    auto const& digits = decimal.digits;
    auto const exponent = decimal.exponent;
    auto const count = static_cast<int>(digits.size());

    auto const scientific = scientific_text(decimal);
    auto const fixed_length = exponent < 0            ? count + 1 - exponent
                              : exponent + 1 >= count ? exponent + 1
                                                      : count + 1;
    if (static_cast<int>(scientific.size()) < fixed_length) {
        text += scientific;
    } else if (exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    } else if (exponent + 1 >= count) {
        // Every whole number of this length reads back; the nearest to the
        // value wins, so the digits are the value's own, not zeros.
        fmt::format_to(std::back_inserter(text), "{:.0f}", static_cast<double>(magnitude));
    } else {
        auto const whole = static_cast<std::size_t>(exponent + 1);
        text.append(digits, 0, whole);
        text += '.';
        text.append(digits, whole);
    }
    return copy_out(first, last, text);
}

}  // namespace

std::from_chars_result decimal_from_chars(char const* first, char const* last, float& value) {
    return parse(first, last, value);
}

std::from_chars_result decimal_from_chars(char const* first, char const* last, double& value) {
    return parse(first, last, value);
}

std::to_chars_result fixed_to_chars(char* first, char* last, double value, int precision) {
    if (!std::isfinite(value)) {
        return copy_out(first, last, non_finite_text(value));
    }
    if (precision < 0) {
        precision = 6;
    }
    if (precision > FmtMaxFractionDigits) {
        return exact_fixed_to_chars(first, last, value, static_cast<std::size_t>(precision));
    }
    auto const size = static_cast<std::size_t>(last - first);
    auto const written = fmt::format_to_n(first, size, "{:.{}f}", value, precision);
    if (written.size > size) {
        return {last, std::errc::value_too_large};
    }
    return {written.out, std::errc{}};
}

std::to_chars_result shortest_to_chars(char* first, char* last, float value) {
    return shortest(first, last, value);
}

std::to_chars_result shortest_to_chars(char* first, char* last, double value) {
    return shortest(first, last, value);
}

}  // namespace runtime
