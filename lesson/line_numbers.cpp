/*
 * Converts between a file's line and its reported number through the file's table position.
 */
#include "lesson/line_numbers.h"

#include <cstddef>

namespace lesson {

unsigned reported_line(char const* file_name, unsigned line) {
    std::string_view path = file_name != nullptr ? file_name : "";
    auto const separator = path.find_last_of("/\\");
    auto const name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    for (std::size_t k = 0; k < LessonSourceFiles.size(); ++k) {
        if (LessonSourceFiles[k] == name) {
            return static_cast<unsigned>(k + 1) * LinesPerFile + line;
        }
    }
    return line;
}

std::optional<SourceLine> source_line(unsigned reported) {
    auto const k = reported / LinesPerFile;
    auto const line = reported % LinesPerFile;
    if (k == 0 || k > LessonSourceFiles.size() || line == 0) {
        return std::nullopt;
    }
    return SourceLine{LessonSourceFiles[k - 1], line};
}

}  // namespace lesson
