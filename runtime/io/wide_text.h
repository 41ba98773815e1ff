#pragma once

#include <string>
#include <string_view>

namespace runtime::win32 {

// UTF-8 to the UTF-16 of the W functions, and back. Invalid sequences become
// U+FFFD.
std::wstring to_wide(std::string_view text);
std::string to_utf8(std::wstring_view text);

// The system's text for an error code (GetLastError), or its number.
std::string system_message(unsigned long code);

}  // namespace runtime::win32
