#pragma once

#include <string>
#include <string_view>

namespace runtime {

// A text as it stands inside a one-line message: a file name or an option's
// value, which may hold any byte. A line break, a tab or another control
// character is written as an escape (\n, \r, \t, \xNN), so that the message
// stays one line and shows what was given; every other byte, UTF-8 text and
// backslashes included, is kept as it is.
std::string one_line(std::string_view text);

}  // namespace runtime
