#include "core/float_chars.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace runtime {
namespace c_library {
namespace {

template <typename Number>
Number c_parse(char const* text, char** end);

template <>
float c_parse<float>(char const* text, char** end) {
    return std::strtof(text, end);
}

template <>
double c_parse<double>(char const* text, char** end) {
    return std::strtod(text, end);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the longest decimal at the start of the text, as from_chars
// reads it: an optional '-', digits with an optional point (at least one
// digit in all), and an exponent only where digits follow its marker.
std::size_t decimal_length(std::string_view text) {
    std::size_t position = text.starts_with('-') ? 1 : 0;
    std::size_t digits = 0;
    while (position < text.size() && is_digit(text[position])) {
        ++position;
        ++digits;
    }
    if (position < text.size() && text[position] == '.') {
        ++position;
        while (position < text.size() && is_digit(text[position])) {
            ++position;
            ++digits;
        }
    }
    if (digits == 0) {
        return 0;
    }
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        auto exponent = position + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        if (exponent < text.size() && is_digit(text[exponent])) {
            while (exponent < text.size() && is_digit(text[exponent])) {
                ++exponent;
            }
            position = exponent;
        }
    }
    return position;
}

// Like from_chars, for decimals (no infinity or NaN): a value beyond the
// type's range, or so small that it reads as zero, is reported and leaves
// `value` as it was; a subnormal one is read as it is.
template <typename Number>
std::from_chars_result parse(char const* first, char const* last, Number& value) {
    auto const length =
        decimal_length(std::string_view(first, static_cast<std::size_t>(last - first)));
    if (length == 0) {
        return {first, std::errc::invalid_argument};
    }
    // strtod needs a terminated text; only the decimal reaches it.
    std::string const decimal(first, length);
    errno = 0;
    auto const parsed = c_parse<Number>(decimal.c_str(), nullptr);
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0)) {
        return {first + length, std::errc::result_out_of_range};
    }
    value = parsed;
    return {first + length, std::errc{}};
}

std::to_chars_result copy_out(char* first, char* last, std::string_view text) {
    if (static_cast<std::size_t>(last - first) < text.size()) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc{}};
}

// A decimal d.ddd x 10^exponent, as its digits and the exponent of the first.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

std::string scientific_text(Decimal const& decimal) {
    std::string text = decimal.digits.substr(0, 1);
    if (decimal.digits.size() > 1) {
        text += "." + decimal.digits.substr(1);
    }
    std::array<char, 16> exponent{};
    std::snprintf(exponent.data(), exponent.size(), "e%c%02d", decimal.exponent < 0 ? '-' : '+',
                  decimal.exponent < 0 ? -decimal.exponent : decimal.exponent);
    return text + exponent.data();
}

// The value rounded to `count` significant digits.
Decimal nearest_decimal(double value, int count) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*e", count - 1, value);
    std::string_view const text(buffer.data());
    auto const marker = text.find('e');
    Decimal decimal;
    for (char const c : text.substr(0, marker)) {
        if (c != '.') {
            decimal.digits.push_back(c);
        }
    }
    decimal.exponent = std::atoi(buffer.data() + marker + 1);
    return decimal;
}

// The decimal one unit of its last digit up or down, with as many digits.
Decimal stepped(Decimal decimal, int step) {
    auto& digits = decimal.digits;
    auto position = digits.size();
    while (position > 0) {
        --position;
        if (step > 0 && digits[position] != '9') {
            ++digits[position];
            break;
        }
        if (step < 0 && digits[position] != '0') {
            --digits[position];
            break;
        }
        digits[position] = step > 0 ? '0' : '9';
    }
    if (step > 0 && digits.front() == '0') {
        // 999 became 000: it is 1000, kept to three digits.
        digits.front() = '1';
        ++decimal.exponent;
    } else if (step < 0 && digits.front() == '0') {
        // 100 became 099: it is 99, given back its lost digit.
        digits.erase(0, 1);
        digits.push_back('9');
        --decimal.exponent;
    }
    return decimal;
}

template <typename Number>
bool reads_back(Decimal const& decimal, Number value) {
    return c_parse<Number>(scientific_text(decimal).c_str(), nullptr) == value;
}

long double distance(Decimal const& decimal, double value) {
    return std::fabs(std::strtold(scientific_text(decimal).c_str(), nullptr) -
                     static_cast<long double>(value));
}

// The fewest significant digits that read back as the value, nearest to it
// among those. The nearest decimal of a length may miss where the next
// one up or down reads back, next to a power of two, where the values that
// read back do not lie evenly around the value.
template <typename Number>
Decimal shortest_decimal(Number value) {
    constexpr int MaxDigits = std::numeric_limits<Number>::max_digits10;
    auto const wide = static_cast<double>(value);
    for (int count = 1; count < MaxDigits; ++count) {
        auto const nearest = nearest_decimal(wide, count);
        if (reads_back(nearest, value)) {
            return nearest;
        }
        auto const up = stepped(nearest, 1);
        auto const down = stepped(nearest, -1);
        auto const up_reads_back = reads_back(up, value);
        auto const down_reads_back = reads_back(down, value);
        if (up_reads_back && down_reads_back) {
            return distance(up, wide) < distance(down, wide) ? up : down;
        }
        if (up_reads_back) {
            return up;
        }
        if (down_reads_back) {
            return down;
        }
    }
    return nearest_decimal(wide, MaxDigits);
}

template <typename Number>
std::to_chars_result shortest(char* first, char* last, Number value) {
    if (std::isnan(value)) {
        return copy_out(first, last, std::signbit(value) ? "-nan" : "nan");
    }
    if (std::isinf(value)) {
        return copy_out(first, last, value < 0 ? "-inf" : "inf");
    }
    std::string const sign = std::signbit(value) ? "-" : "";
    if (value == 0) {
        return copy_out(first, last, sign + "0");
    }
    auto const decimal = shortest_decimal(std::fabs(value));
    auto const& digits = decimal.digits;
    auto const exponent = decimal.exponent;
    auto const count = static_cast<int>(digits.size());

    std::string fixed;
    if (exponent < 0) {
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (exponent + 1 >= count) {
        // Every whole number of this length reads back; the nearest to the
        // value wins, so the digits are the value's own, not zeros.
        std::array<char, 400> whole{};
        std::snprintf(whole.data(), whole.size(), "%.0f", static_cast<double>(std::fabs(value)));
        fixed = whole.data();
    } else {
        fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    auto const scientific = scientific_text(decimal);

    return copy_out(first, last, sign + (scientific.size() < fixed.size() ? scientific : fixed));
}

}  // namespace

std::from_chars_result decimal_from_chars(char const* first, char const* last, float& value) {
    return parse(first, last, value);
}

std::from_chars_result decimal_from_chars(char const* first, char const* last, double& value) {
    return parse(first, last, value);
}

std::to_chars_result fixed_to_chars(char* first, char* last, double value, int precision) {
    auto const length = std::snprintf(nullptr, 0, "%.*f", precision, value);
    if (length < 0) {
        return {last, std::errc::value_too_large};
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", precision, value);
    text.pop_back();
    return copy_out(first, last, text);
}

std::to_chars_result shortest_to_chars(char* first, char* last, float value) {
    return shortest(first, last, value);
}

std::to_chars_result shortest_to_chars(char* first, char* last, double value) {
    return shortest(first, last, value);
}

}  // namespace c_library

#if defined(__cpp_lib_to_chars)

std::from_chars_result decimal_from_chars(char const* first, char const* last, float& value) {
    return std::from_chars(first, last, value);
}

std::from_chars_result decimal_from_chars(char const* first, char const* last, double& value) {
    return std::from_chars(first, last, value);
}

std::to_chars_result fixed_to_chars(char* first, char* last, double value, int precision) {
    return std::to_chars(first, last, value, std::chars_format::fixed, precision);
}

std::to_chars_result shortest_to_chars(char* first, char* last, float value) {
    return std::to_chars(first, last, value);
}

std::to_chars_result shortest_to_chars(char* first, char* last, double value) {
    return std::to_chars(first, last, value);
}

#else

std::from_chars_result decimal_from_chars(char const* first, char const* last, float& value) {
    return c_library::decimal_from_chars(first, last, value);
}

std::from_chars_result decimal_from_chars(char const* first, char const* last, double& value) {
    return c_library::decimal_from_chars(first, last, value);
}

std::to_chars_result fixed_to_chars(char* first, char* last, double value, int precision) {
    return c_library::fixed_to_chars(first, last, value, precision);
}

std::to_chars_result shortest_to_chars(char* first, char* last, float value) {
    return c_library::shortest_to_chars(first, last, value);
}

std::to_chars_result shortest_to_chars(char* first, char* last, double value) {
    return c_library::shortest_to_chars(first, last, value);
}

#endif

}  // namespace runtime
