#pragma once

// Windows' own words for its error codes, for the messages of every part
// that calls the Win32 API (files, the window).

#include <string>

namespace runtime::io {

// The system's text for an error code (GetLastError), in the language the
// system speaks, without the full stop and line end; the number only when
// the system has no text for it.
std::string system_error_text(unsigned long code);

}  // namespace runtime::io
