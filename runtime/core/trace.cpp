/*
 * Writes each event as one line of JSON: the virtual time, the event name, then the fields in the
 * order given. The line is built up in m_line through the two helpers and goes to the stream in
 * one piece. Once the stream fails, tracing stops for good unless m_out is set again.
 */
#include "runtime/trace.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <type_traits>

#include "runtime/decimal_chars.h"

namespace runtime {
namespace {

// Besides what JSON must escape, the line and paragraph separators U+2028 and
// U+2029 and the next-line character U+0085 are escaped: JavaScript before
// ES2019 ends a string at them, and Python's splitlines() a line.
void write_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto const c = text[i];
        auto const byte = static_cast<unsigned char>(c);
        // Clipped at the end of the text, so a truncated multi-byte sequence matches no prefix
        // below and is copied byte by byte.
        auto const rest = text.substr(i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            std::array<char, 8> escaped{};
            // Six characters and the terminator fit in the eight bytes.
            std::snprintf(escaped.data(), escaped.size(), "\\u%04x", static_cast<unsigned>(byte));
            out += escaped.data();
        } else if (rest.starts_with("\xc2\x85")) {
            out += "\\u0085";
            // The loop's own increment steps over the remaining byte.
            i += 1;
        } else if (rest.starts_with("\xe2\x80\xa8") || rest.starts_with("\xe2\x80\xa9")) {
            out += rest[2] == '\xa8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += c;
        }
    }
    out += '"';
}

template <typename Number>
void write_number(std::string& out, Number value) {
    std::array<char, 64> digits{};
    auto const result = [&] {
        if constexpr (std::is_floating_point_v<Number>) {
            return shortest_to_chars(digits.data(), digits.data() + digits.size(), value);
        } else {
            return std::to_chars(digits.data(), digits.data() + digits.size(), value);
        }
    }();
    // The number is not null-terminated, so its length comes from the end pointer.
    std::string_view const text(digits.data(),
                                static_cast<std::size_t>(result.ptr - digits.data()));
    // JSON has no infinities or NaN; those are written as strings.
    if (text.find_first_of("in") != std::string_view::npos) {
        write_json_string(out, text);
    } else {
        out += text;
    }
}

}  // namespace

void Trace::write(std::int64_t virtual_us, std::string_view event,
                  std::initializer_list<TraceField> fields) {
    if (m_out == nullptr) {
        return;
    }
    m_line.clear();
    std::array<char, 32> time{};
    // The remainder is zero-padded to six digits: 2000042 gives 2.000042, which without padding
    // would read 2.42.
    std::snprintf(time.data(), time.size(), "%lld.%06lld",
                  static_cast<long long>(virtual_us / 1'000'000),
                  static_cast<long long>(virtual_us % 1'000'000));
    m_line += "{\"t\":";
    m_line += time.data();
    m_line += ",\"event\":";
    write_json_string(m_line, event);
    for (auto const& field : fields) {
        m_line += ',';
        write_json_string(m_line, field.name);
        m_line += ':';
        std::visit(
            [this](auto const& value) {
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, std::string_view>) {
                    write_json_string(m_line, value);
                } else {
                    write_number(m_line, value);
                }
            },
            field.value);
    }
    m_line += "}\n";
    m_out->write(m_line.data(), static_cast<std::streamsize>(m_line.size()));
    // Flushing per event hands each line on before the program continues, and lets the check below
    // see a failed write at once.
    m_out->flush();
    if (!*m_out) {
        m_out = nullptr;
    }
}

}  // namespace runtime
