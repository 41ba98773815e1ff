#include "input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "wide_text.h"
#endif

namespace runtime::io {
namespace {

// The standard input, in binary mode on Windows, or the file; null with
// errno set when it cannot be opened.
std::FILE* open_input(std::string const& path) {
#ifdef _WIN32
    if (path == "-") {
        _setmode(_fileno(stdin), _O_BINARY);
        return stdin;
    }
    return ::_wfopen(to_wide(path).c_str(), L"rbN");
#else
    return path == "-" ? stdin : std::fopen(path.c_str(), "rbe");
#endif
}

}  // namespace

bool read_whole_input(std::string const& path, std::string& bytes, std::string& reason) {
    bytes.clear();
    errno = 0;
    auto* const file = open_input(path);
    if (file == nullptr) {
        reason = std::strerror(errno != 0 ? errno : ENOENT);
        return false;
    }
    char buffer[65536];
    std::size_t length = 0;
    while ((length = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, length);
    }
    auto const error = std::ferror(file) != 0 ? (errno != 0 ? errno : EIO) : 0;
    if (file != stdin) {
        std::fclose(file);
    }
    if (error != 0) {
        reason = std::strerror(error);
        return false;
    }
    return true;
}

}  // namespace runtime::io
