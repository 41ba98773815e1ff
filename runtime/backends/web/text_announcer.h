#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace runtime::web {

// What a screen reader is told of the text screen: the rows that appeared or
// changed since the last look, each once. It is shown the text layer as its
// dump (one row a line) whenever the picture may have changed, and answers
// with the rows whose text differs from what that row held at the last look,
// top to bottom, without the blanks at their ends. A row that became blank is
// not said, and an unchanged screen says nothing.
class TextAnnouncer {
public:
    std::vector<std::string> changed_rows(std::string_view dump);

private:
    std::vector<std::string> m_rows;
};

}  // namespace runtime::web
