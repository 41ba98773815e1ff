/*
 * Splits each dump into trimmed rows and compares them by position with the rows kept from the
 * call before, so text that only moved sideways in its row counts as unchanged.
 */
#include "text_announcer.h"

#include <cstddef>

namespace runtime::web {
namespace {

// The row without the spaces that stand for its empty cells at its ends.
std::string trimmed(std::string_view row) {
    while (!row.empty() && row.back() == ' ') {
        row.remove_suffix(1);
    }
    while (!row.empty() && row.front() == ' ') {
        row.remove_prefix(1);
    }
    return std::string(row);
}

std::vector<std::string> split_rows(std::string_view dump) {
    std::vector<std::string> rows;
    while (!dump.empty()) {
        auto const end = dump.find('\n');
        rows.push_back(trimmed(dump.substr(0, end)));
        if (end == std::string_view::npos) {
            break;
        }
        // A final newline adds no empty row: "a\n" gives one row, "a\n\nb" three.
        dump.remove_prefix(end + 1);
    }
    return rows;
}

}  // namespace

std::vector<std::string> TextAnnouncer::changed_rows(std::string_view dump,
                                                     std::string_view written) {
    auto rows = split_rows(dump);
    auto const printed = split_rows(written);
    std::vector<std::string> said;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // A row past the end of the kept ones counts as changed, so the first call says every row
        // that is not blank.
        bool const same = row < m_rows.size() && m_rows[row] == rows[row];
        if (same || rows[row].empty()) {
            continue;
        }
        bool const printed_on = row < printed.size() && !printed[row].empty();
        said.push_back(printed_on ? printed[row] : rows[row]);
    }
    // Blank rows are kept too, so a text that is erased and later printed again is said again.
    m_rows = std::move(rows);
    return said;
}

}  // namespace runtime::web
