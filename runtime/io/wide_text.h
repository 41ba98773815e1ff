#pragma once

// UTF-8 text in UTF-16 and back: the paths, captions and messages that
// Windows' W functions take and give. The conversion is the program's own,
// so it reads the same on every build, and the native test suite checks it.

#include <string>
#include <string_view>

namespace runtime::io {

// A malformed UTF-8 sequence becomes one U+FFFD per maximal subpart, as the
// core decodes UTF-8, and so does a UTF-16 surrogate without its partner:
// any text converts.
std::u16string to_utf16(std::string_view text);
std::string to_utf8(std::u16string_view text);

#ifdef _WIN32
// The same in the wchar_t of the W functions, which is UTF-16 on Windows.
std::wstring to_wide(std::string_view text);
std::string to_utf8(std::wstring_view text);
#endif

}  // namespace runtime::io
