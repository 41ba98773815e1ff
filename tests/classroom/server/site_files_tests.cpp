/*
 * Checks how an Accept-Encoding header becomes an ordered list of codings and how a request path
 * becomes a file of the site. For the latter a fixture builds a small site in a temporary folder,
 * with compressed copies, a hidden file and links that lead outside, and then takes its canonical
 * root. The tests ask through served(), which folds the file's text, content type and coding into
 * one string to compare, or "none".
 */
#include "classroom/server/site_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_files.h"

namespace {

using classroom::accepted_site_encodings;
using classroom::find_site_file;

// The higher weight comes first, and br before gzip on a tie. A weight of 0 refuses a coding, and
// * stands for those not named: "*;q=0.5, br;q=0" leaves gzip alone.
TEST(SiteEncodings, accept_encoding_weights_choose_the_copies) {
    struct Case {
        char const* header;
        std::vector<std::string> expected;
    };
    Case const cases[] = {
        {"", {}},
        {"gzip, deflate, br", {"br", "gzip"}},
        {"gzip;q=1.0, br;q=0.5", {"gzip", "br"}},
        {"br;q=0, gzip", {"gzip"}},
        {"br;q=0.000, gzip;q=0.001", {"gzip"}},
        {"BR, GZip", {"br", "gzip"}},
        {"*", {"br", "gzip"}},
        {"*;q=0.5, br;q=0", {"gzip"}},
        {"identity", {}},
        // Weights that are not qvalues refuse their coding.
        {"br;q=2, gzip", {"gzip"}},
        {"br;q=1.5, gzip;q=0.9", {"gzip"}},
        {"br;q=0.1234, gzip;q=x", {}},
        {"br;q=, gzip", {"gzip"}},
        {" gzip ; q=0.8 ,br ;q=0.9", {"br", "gzip"}},
        {"deflate;q=1, gzip;level=3", {"gzip"}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(accepted_site_encodings(c.header), c.expected) << c.header;
}

class SiteFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_site / "icons");
        write(m_site / "index.html", "<p>page</p>");
        write(m_site / "index.html.br", "brotli");
        write(m_site / "index.html.gz", "gzip");
        write(m_site / "locus.wasm", "wasm");
        write(m_site / "locus.wasm.gz", "wasm gzip");
        write(m_site / "icons" / "locus-192.png", "png");
        write(m_site / ".hidden", "no");
        // Beside the site folder, not in it: the target that the links and the ../ path aim at.
        write(m_folder / "secret.txt", "outside");
        std::filesystem::create_symlink(m_folder / "secret.txt", m_site / "link.txt");
        std::filesystem::create_directory_symlink(m_folder.path(), m_site / "up");
        m_root = *classroom::canonical_site_root(m_site);
    }

    static void write(std::filesystem::path const& path, std::string_view text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    // The last field is empty when the file is sent uncompressed, so such an answer ends in a bar.
    std::string served(std::string_view path, std::string_view accept = "") const {
        std::optional<classroom::SiteFile> const file = find_site_file(m_root, path, accept);
        if (!file)
            return "none";
        return test::read_file(file->path) + "|" + file->content_type + "|" +
               file->content_encoding;
    }

    // Declared before m_site, whose initializer uses it.
    test::TemporaryFolder m_folder;
    std::filesystem::path m_site = m_folder / "site";
    std::filesystem::path m_root;
};

TEST_F(SiteFiles, serve_the_site_files_and_their_compressed_copies) {
    EXPECT_EQ(served("/"), "<p>page</p>|text/html; charset=utf-8|");
    EXPECT_EQ(served("/index.html", "gzip, br"), "brotli|text/html; charset=utf-8|br");
    EXPECT_EQ(served("/", "gzip"), "gzip|text/html; charset=utf-8|gzip");
    // The preferred coding has no copy: the next accepted one does.
    EXPECT_EQ(served("/locus.wasm", "br, gzip"), "wasm gzip|application/wasm|gzip");
    EXPECT_EQ(served("/locus.wasm", "br"), "wasm|application/wasm|");
    EXPECT_EQ(served("/icons/locus-192.png"), "png|image/png|");
}

TEST_F(SiteFiles, answer_nothing_outside_the_site_nor_a_folder) {
    char const* const refused[] = {
        "",
        "index.html",
        "/../secret.txt",
        "/icons/../index.html",
        "/./index.html",
        "/icons/",
        "/icons",
        "//index.html",
        "/.hidden",
        "/link.txt",
        "/up/secret.txt",
        "/icons\\..\\index.html",
        "/C:/index.html",
        "/missing.js",
    };
    for (char const* path : refused)
        EXPECT_EQ(served(path), "none") << path;
    // The length is given because the text holds a zero byte: 11 characters, the zero and 4 more
    // make 16. Without it the view would end at /index.html, which is served.
    EXPECT_EQ(served(std::string_view("/index.html\0.png", 16)), "none");
}

TEST_F(SiteFiles, a_compressed_copy_that_leaves_the_site_is_not_sent) {
    // Named as the br copy of locus.js but leading outside the site, so the plain file has to be
    // sent.
    std::filesystem::create_symlink(m_folder / "secret.txt", m_site / "locus.js.br");
    write(m_site / "locus.js", "js");
    EXPECT_EQ(served("/locus.js", "br"), "js|text/javascript; charset=utf-8|");
}

}  // namespace
