#pragma once

#include <string>

#include "system_error_text.h"

namespace runtime::win32 {

// The system's text for an error code (GetLastError), or its number.
inline std::string system_message(unsigned long code) { return io::system_error_text(code); }

}  // namespace runtime::win32
