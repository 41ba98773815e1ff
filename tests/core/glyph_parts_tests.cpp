/*
 * Tests adding glyph parts to the process-wide table. Two tests build part files in memory, entry
 * by entry, and hand them to add_glyph_part: a good one must make its glyphs available, a
 * malformed one must leave its character without a glyph. The last test adds nothing; it parses a
 * part file from disk and compares each entry with the built-in glyph, then checks that the part
 * holds no character of a set that must come earlier.
 */
#include "runtime/glyph_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/glyph_table.h"
#include "runtime/utf8.h"

namespace {

// A glyph table part as runtime/glyph_parts.h lays it out.
struct PartEntry {
    std::uint32_t code_point = 0;
    // Counted in bytes from the start of the bitmaps, not of the file.
    std::uint32_t offset = 0;
    // A glyph takes 16 bytes per cell, so this also fixes how many bytes are read at the offset.
    std::uint32_t width_cells = 1;
};

// Lowest byte first, the order that word_at reads back.
void put_word(std::vector<std::uint8_t>& out, std::uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>((word >> shift) & 0xff));
    }
}

// Writes entries as given, without sorting or checking them, so the tests can also build malformed
// parts.
std::vector<std::uint8_t> part_file(std::vector<PartEntry> const& entries,
                                    std::vector<std::uint8_t> const& bitmaps) {
    std::vector<std::uint8_t> file{'L', 'G', 'T', '1'};
    put_word(file, static_cast<std::uint32_t>(entries.size()));
    for (auto const& entry : entries) {
        put_word(file, entry.code_point);
        put_word(file, entry.offset);
        put_word(file, entry.width_cells);
    }
    put_word(file, static_cast<std::uint32_t>(bitmaps.size()));
    file.insert(file.end(), bitmaps.begin(), bitmaps.end());
    return file;
}

// Starts at 1 and stays distinct for up to 256 bytes, so a glyph read from a wrong offset compares
// unequal.
std::vector<std::uint8_t> numbered_rows(std::size_t count) {
    std::vector<std::uint8_t> rows(count);
    for (std::size_t i = 0; i < count; ++i) {
        rows[i] = static_cast<std::uint8_t>(i + 1);
    }
    return rows;
}

// Code points of the private use area, which the built-in table lacks; each
// test takes its own, since what one adds stays for the process.
TEST(GlyphParts, an_added_part_gives_its_glyphs_and_the_table_keeps_its_own) {
    constexpr char32_t Narrow = 0xe010;
    constexpr char32_t Wide = 0xe011;
    ASSERT_FALSE(runtime::has_own_glyph(Narrow));
    auto const a_before = runtime::glyph_for(U'A');
    // Copied before the part is added, so that the last check compares with the earlier pixels.
    std::vector<std::uint8_t> a_rows(a_before.rows.begin(), a_before.rows.end());
    auto const bitmaps = numbered_rows(16 + 32 + 16);
    // Entries ascend by code point, but their bitmaps need not: Narrow has bytes 0 to 15, Wide 16
    // to 47, and the competing 'A' 48 to 63.
    ASSERT_TRUE(
        runtime::add_glyph_part(part_file({{'A', 48, 1}, {Narrow, 0, 1}, {Wide, 16, 2}}, bitmaps)));

    EXPECT_TRUE(runtime::has_own_glyph(Narrow));
    EXPECT_TRUE(runtime::has_own_glyph(Wide));
    auto const narrow = runtime::glyph_for(Narrow);
    EXPECT_EQ(narrow.width_cells, 1);
    EXPECT_TRUE(std::ranges::equal(narrow.rows, std::span(bitmaps).subspan(0, 16)));
    auto const wide = runtime::glyph_for(Wide);
    EXPECT_EQ(wide.width_cells, 2);
    EXPECT_TRUE(std::ranges::equal(wide.rows, std::span(bitmaps).subspan(16, 32)));
    EXPECT_TRUE(std::ranges::equal(runtime::glyph_for(U'A').rows, a_rows));
}

TEST(GlyphParts, bytes_that_are_no_part_add_nothing) {
    constexpr char32_t C = 0xe020;
    auto const rows = numbered_rows(16);
    auto wrong_magic = part_file({{C, 0, 1}}, rows);
    wrong_magic[3] = '2';
    auto truncated = part_file({{C, 0, 1}}, rows);
    // The size word still says 16 bitmap bytes, but 15 follow.
    truncated.pop_back();
    auto short_index = part_file({{C, 0, 1}}, rows);
    // Keeps the magic, the count of one and half of the 12-byte entry.
    short_index.resize(8 + 6);
    struct Case {
        char const* name;
        std::vector<std::uint8_t> file;
    };
    // Each file breaks one rule. The three-cell glyph has all its 48 bytes, so only its width is
    // wrong. Offset 1 needs 17 bytes of 16, and offset 0xffffffff plus 16 would wrap to 15 in 32
    // bits and seem to fit.
    std::vector<Case> const cases{
        {"empty", {}},
        {"wrong magic", wrong_magic},
        {"bitmaps cut short", truncated},
        {"index cut short", short_index},
        {"unsorted", part_file({{C + 1, 0, 1}, {C, 0, 1}}, rows)},
        {"repeated", part_file({{C, 0, 1}, {C, 0, 1}}, rows)},
        {"three cells wide", part_file({{C, 0, 3}}, numbered_rows(48))},
        {"rows past the bitmaps", part_file({{C, 1, 1}}, rows)},
        {"offset past the bitmaps", part_file({{C, 0xffffffff, 1}}, rows)},
        {"count past the file",
         [&] {
             auto file = part_file({{C, 0, 1}}, rows);
             // The count becomes 0x7fffffff, whose product with 12 does not fit in 32 bits.
             file[4] = 0xff;
             file[5] = 0xff;
             file[6] = 0xff;
             file[7] = 0x7f;
             return file;
         }()},
    };
    for (auto const& c : cases) {
        EXPECT_FALSE(runtime::add_glyph_part(c.file)) << c.name;
        // C is shared by the cases and additions last, so one wrongly accepted file can fail the
        // later cases here too.
        EXPECT_FALSE(runtime::has_own_glyph(C)) << c.name;
    }
}

// A file that cannot be opened gives an empty vector, which the caller's size check catches.
std::vector<std::uint8_t> read_bytes(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t word_at(std::vector<std::uint8_t> const& bytes, std::size_t at) {
    // Each byte is widened to unsigned first, since a plain int would have its sign bit set by a
    // high byte shifted by 24.
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The page's split of the table: the later part holds the built-in glyphs
// exactly, and none of the characters that the golden runs' text screens
// show or that a keyboard types without an input method, which the first
// part must carry.
TEST(GlyphParts, the_pages_later_part_leaves_every_printed_character_to_the_first) {
    auto const file = read_bytes(LOCUS_GLYPH_REST);
    // Twelve bytes are a part with no entries: magic, count and bitmap size.
    ASSERT_GT(file.size(), 12u);
    std::set<char32_t> later;
    auto const count = word_at(file, 4);
    // Skips the 8-byte header, the entries and the size word; two entries would put the bitmaps at
    // 8 + 24 + 4 = 36.
    auto const bitmaps_at = 8 + 12 * static_cast<std::size_t>(count) + 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto const at = 8 + 12 * static_cast<std::size_t>(i);
        auto const code_point = static_cast<char32_t>(word_at(file, at));
        auto const offset = word_at(file, at + 4);
        auto const width_cells = static_cast<int>(word_at(file, at + 8));
        later.insert(code_point);
        auto const own = runtime::glyph_for(code_point);
        // Checked before the rows, whose length is taken from the built-in glyph.
        ASSERT_EQ(own.width_cells, width_cells)
            << std::hex << static_cast<unsigned long>(code_point);
        ASSERT_TRUE(std::ranges::equal(
            own.rows, std::span(file).subspan(bitmaps_at + offset, own.rows.size())))
            << std::hex << static_cast<unsigned long>(code_point);
    }
    EXPECT_GT(later.size(), 6000u);

    auto const golden_runs =
        std::filesystem::path(LOCUS_TEST_DATA_DIR).parent_path() / "golden" / "runs";
    std::set<char32_t> printed;
    for (auto const& entry : std::filesystem::directory_iterator(golden_runs)) {
        if (entry.path().extension() == ".txt") {
            auto const bytes = read_bytes(entry.path());
            for (auto const c : runtime::decode_utf8(std::string(bytes.begin(), bytes.end()))) {
                printed.insert(c);
            }
        }
    }
    for (char32_t c = 0x20; c <= 0x7e; ++c) {
        printed.insert(c);
    }
    for (char32_t c = 0xff01; c <= 0xff5e; ++c) {
        printed.insert(c);
    }
    // The two ranges above give 95 + 94 = 189 characters, so this fails unless the golden texts
    // add at least 12 others.
    ASSERT_GT(printed.size(), 200u);
    for (auto const c : printed) {
        EXPECT_EQ(later.count(c), 0u) << "U+" << std::hex << static_cast<unsigned long>(c);
    }
}

}  // namespace
