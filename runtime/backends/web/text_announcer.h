#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace runtime::web {

// What a screen reader is told of the text screen: the rows that appeared or
// changed since the last look, each once. It is shown the text layer as its
// dump (one row a line) whenever the picture may have changed, with the dump
// of what the program printed since the last look (the cells it did not
// print over blank), and answers with the changed rows top to bottom, each
// as the program printed it: the cells printed since, without the blanks at
// their ends, so that a character left standing beside a shorter text is
// not read as part of it. A row that changed with nothing printed on it
// (only erased) is said as it now stands. A row that became blank is not
// said, and an unchanged screen says nothing.
class TextAnnouncer {
public:
    std::vector<std::string> changed_rows(std::string_view dump, std::string_view written);

private:
    std::vector<std::string> m_rows;
};

}  // namespace runtime::web
