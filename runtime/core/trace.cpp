#include "runtime/trace.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <type_traits>

#include "runtime/decimal_chars.h"

namespace runtime {
namespace {

void write_json_string(std::ostream& out, std::string_view text) {
    out << '"';
    for (char const c : text) {
        auto const byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else if (byte < 0x20 || byte == 0x7f) {
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\u%04x", static_cast<unsigned>(byte));
            out << escaped.data();
        } else {
            out << c;
        }
    }
    out << '"';
}

template <typename Number>
void write_number(std::ostream& out, Number value) {
    std::array<char, 64> digits{};
    auto const result = [&] {
        if constexpr (std::is_floating_point_v<Number>) {
            return shortest_to_chars(digits.data(), digits.data() + digits.size(), value);
        } else {
            return std::to_chars(digits.data(), digits.data() + digits.size(), value);
        }
    }();
    std::string_view const text(digits.data(),
                                static_cast<std::size_t>(result.ptr - digits.data()));
    // JSON has no infinities or NaN; those are written as strings.
    if (text.find_first_of("in") != std::string_view::npos) {
        write_json_string(out, text);
    } else {
        out << text;
    }
}

}  // namespace

void Trace::write(std::int64_t virtual_us, std::string_view event,
                  std::initializer_list<TraceField> fields) {
    if (m_out == nullptr) {
        return;
    }
    auto& out = *m_out;
    std::array<char, 32> time{};
    std::snprintf(time.data(), time.size(), "%lld.%06lld",
                  static_cast<long long>(virtual_us / 1'000'000),
                  static_cast<long long>(virtual_us % 1'000'000));
    out << "{\"t\":" << time.data() << ",\"event\":";
    write_json_string(out, event);
    for (auto const& field : fields) {
        out << ',';
        write_json_string(out, field.name);
        out << ':';
        std::visit(
            [&out](auto const& value) {
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, std::string_view>) {
                    write_json_string(out, value);
                } else {
                    write_number(out, value);
                }
            },
            field.value);
    }
    out << "}\n";
    out.flush();
}

}  // namespace runtime
