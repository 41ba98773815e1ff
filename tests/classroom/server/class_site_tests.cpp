/*
 * Checks which folder site_beside picks for a program path. Each case builds its site folders in a
 * temporary folder of its own, asks with the program's path and compares the answer with the
 * expected folder, or with an empty path where none should be found. No program file is created,
 * so the answer has to come from the path and the site folders.
 */
#include "classroom/server/class_site.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_files.h"

namespace {

void make_site(std::filesystem::path const& folder, bool with_program = true) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "index.html") << "page";
    if (with_program)
        std::ofstream(folder / "locus.wasm") << "wasm";
}

// Each layout that ships the page, and the first that holds it wins.
TEST(ClassSite, finds_the_page_beside_the_program_in_each_layout) {
    struct Case {
        char const* what;
        std::vector<std::pair<char const*, bool>> sites;  // folder, whole
        char const* program;
        char const* expected;
    };
    Case const cases[] = {
        {"the Windows zip: site/ beside locus.exe",
         {{"zip/site", true}},
         "zip/locus.exe",
         "zip/site"},
        {"an install: /usr/share/locus/site from /usr/bin",
         {{"usr/share/locus/site", true}},
         "usr/bin/locus",
         "usr/share/locus/site"},
        {"a build of the tree: build/web/site from build/dev/app",
         {{"build/web/site", true}},
         "build/dev/app/locus",
         "build/web/site"},
        {"beside the program before the others",
         {{"usr/bin/site", true}, {"usr/share/locus/site", true}},
         "usr/bin/locus",
         "usr/bin/site"},
        {"a site without its program is no site", {{"zip/site", false}}, "zip/locus.exe", ""},
        {"nothing there", {}, "zip/locus.exe", ""},
    };
    for (Case const& c : cases) {
        // The pointer difference is the case's index, 0 for the first, so each case passes its own
        // name.
        test::TemporaryFolder folder(std::to_string(&c - cases));
        for (auto const& [site, whole] : c.sites)
            make_site(folder / site, whole);
        std::filesystem::path const found = classroom::site_beside(folder / c.program);
        // An empty expected text becomes an empty path; joining it to the folder would give the
        // folder itself, which is not empty.
        std::filesystem::path const expected =
            *c.expected ? (folder / c.expected).lexically_normal() : std::filesystem::path();
        EXPECT_EQ(found, expected) << c.what;
    }
}

}  // namespace
