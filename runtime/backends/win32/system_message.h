#pragma once

#include <string>

namespace runtime::win32 {

// The system's text for an error code (GetLastError), or its number.
std::string system_message(unsigned long code);

}  // namespace runtime::win32
