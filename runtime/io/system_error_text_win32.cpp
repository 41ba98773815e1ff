/*
 * Asks Windows for an error code's text, converts it to UTF-8 and trims its end.
 */
#include "system_error_text.h"

#include <windows.h>

#include "wide_text.h"

namespace runtime::io {

std::string system_error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, hence the LocalFree below; inserts such as %1 stay
    // unexpanded, as no arguments are passed.
    auto const length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message;
    if (length > 0 && buffer != nullptr) {
        message = to_utf8(std::wstring_view(buffer, length));
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                    message.back() == ' ' || message.back() == '.')) {
            message.pop_back();
        }
    }
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    // A text trimmed down to nothing also falls back to the number.
    return message.empty() ? "error " + std::to_string(code) : message;
}

}  // namespace runtime::io
