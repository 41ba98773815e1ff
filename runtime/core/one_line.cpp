/*
 * Makes text fit on a single line by writing ASCII control characters as visible escapes.
 */
#include "runtime/one_line.h"

namespace runtime {

std::string one_line(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (char const c : text) {
        // Where char is signed, UTF-8 bytes would be negative and pass for control characters
        // below 0x20.
        auto const byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += Hex[byte >> 4];
            shown += Hex[byte & 0x0F];
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace runtime
