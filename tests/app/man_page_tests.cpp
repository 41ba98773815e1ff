// The man page's options against the options table: each option that the
// command line takes, with the name of its value, and each item of the key
// script that --help lists, stand in the man page, and nothing else does.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/options.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

fs::path const ManPage =
    fs::path(LOCUS_TEST_DATA_DIR).parent_path().parent_path() / "data" / "locus.1.in";

// An option as written: its name and its value's name (empty for a flag).
using OptionName = std::pair<std::string, std::string>;

std::string plain_troff(std::string text) {
    for (std::string::size_type at = 0; (at = text.find("\\-", at)) != std::string::npos;) {
        text.replace(at, 2, "-");
    }
    return text;
}

// A request's arguments, as troff splits them: words, or quoted strings.
std::vector<std::string> arguments(std::string const& line) {
    std::vector<std::string> found;
    std::string::size_type at = line.find(' ');
    while (at != std::string::npos && at < line.size()) {
        if (line[at] == ' ') {
            ++at;
        } else if (line[at] == '"') {
            auto const end = line.find('"', at + 1);
            found.push_back(plain_troff(line.substr(at + 1, end - at - 1)));
            at = end == std::string::npos ? end : end + 1;
        } else {
            auto const end = line.find(' ', at);
            found.push_back(plain_troff(line.substr(at, end - at)));
            at = end;
        }
    }
    return found;
}

std::string trimmed(std::string const& text) {
    auto const first = text.find_first_not_of(' ');
    auto const last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The key script's items in a text, "{wait S}", with the spaces in them
// made single.
std::set<std::string> script_items(std::string const& text) {
    std::set<std::string> items;
    std::regex const item(R"(\{([^{}]*)\})");
    for (std::sregex_iterator it(text.begin(), text.end(), item), end; it != end; ++it) {
        std::istringstream words((*it)[1].str());
        std::string word;
        std::string inside;
        while (words >> word) {
            inside += (inside.empty() ? "" : " ") + word;
        }
        items.insert("{" + inside + "}");
    }
    return items;
}

struct ManOptions {
    std::set<OptionName> options;
    // The text of the --keys entry, its requests and quotes taken out.
    std::string keys_entry;
};

// The entries of the OPTIONS section: each .TP's tag line names the
// options (".BR \-h \", \" \-\-help") and, in italics, the value
// (".BI \-\-seed \" N\"").
ManOptions man_options(std::string const& page) {
    ManOptions found;
    std::istringstream lines(page);
    std::string line;
    auto in_options = false;
    auto tag_next = false;
    auto in_keys = false;
    while (std::getline(lines, line)) {
        if (line.starts_with(".SH")) {
            in_options = line == ".SH OPTIONS";
            continue;
        }
        if (!in_options) {
            continue;
        }
        if (line == ".TP") {
            tag_next = true;
            in_keys = false;
            continue;
        }
        if (tag_next) {
            tag_next = false;
            auto const words = arguments(line);
            auto const value =
                line.starts_with(".BI ") && words.size() > 1 ? trimmed(words[1]) : "";
            for (auto const& word : words) {
                if (word.starts_with("-")) {
                    found.options.insert({word, value});
                    in_keys = word == "--keys";
                }
            }
            continue;
        }
        if (in_keys) {
            auto text =
                line.starts_with(".") ? line.substr(std::min(line.find(' '), line.size())) : line;
            std::erase(text, '"');
            found.keys_entry += plain_troff(text) + " ";
        }
    }
    return found;
}

// The --keys entry of the help: its lines up to the next option's.
std::string help_keys_entry(std::string const& help) {
    auto const start = help.find("\n  --keys ");
    auto const end = help.find("\n  --", start + 1);
    return help.substr(start, end - start);
}

TEST(ManPage, names_every_option_of_the_table_with_its_value_and_no_other) {
    auto const man = man_options(test::read_file(ManPage));
    std::set<OptionName> table;
    for (auto const& usage : app::option_usages()) {
        table.insert({std::string(usage.name), std::string(usage.value_name)});
    }
    ASSERT_FALSE(man.options.empty()) << "no options found in " << ManPage;
    for (auto const& [name, value] : table) {
        EXPECT_TRUE(man.options.contains({name, value}))
            << "the man page lacks " << name << (value.empty() ? "" : " " + value);
    }
    for (auto const& [name, value] : man.options) {
        EXPECT_TRUE(table.contains({name, value}))
            << "the man page has " << name << (value.empty() ? "" : " " + value)
            << ", which the options table does not";
    }
}

TEST(ManPage, lists_the_key_script_items_that_the_help_lists) {
    auto const man = script_items(man_options(test::read_file(ManPage)).keys_entry);
    auto const help = script_items(help_keys_entry(app::usage_text(true)));
    ASSERT_TRUE(help.contains("{wait S}") && help.contains("{record on}"))
        << help_keys_entry(app::usage_text(true));
    EXPECT_EQ(man, help);
}

}  // namespace
