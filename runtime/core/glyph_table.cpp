/*
 * Looks up the 16-row bitmap of a code point, first in the built-in table, then in parts loaded at
 * run time, and falls back to an outline box. Both sources use the same entry layout and the same
 * binary search, so both must be sorted by code point. add_glyph_part checks a whole file before
 * its part joins added_parts, and the lookups then use entries without checking them again. The
 * glyphs returned are views into the tables, parts or boxes, not copies.
 */
#include "core/glyph_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/char_width.h"
#include "core/glyph_data.h"
#include "runtime/glyph_parts.h"

namespace runtime {

namespace {

constexpr int CellHeightRows = 16;

// An outline rectangle one pixel in from every edge of a cell width_cells
// wide, so a missing character still shows where it stands and how wide it is.
template <int WidthCells>
constexpr std::array<std::uint8_t, CellHeightRows * WidthCells> make_replacement_box() {
    std::array<std::uint8_t, CellHeightRows * WidthCells> rows{};
    constexpr int WidthPx = WidthCells * 8;
    auto set = [&rows](int x, int y) {
        auto& byte = rows[static_cast<std::size_t>(y * WidthCells + x / 8)];
        // For a two-cell box, x = 9, y = 1 gives byte 1 * 2 + 1 = 3 and mask 0x80 >> 1 = 0x40.
        byte = static_cast<std::uint8_t>(byte | (0x80u >> (x % 8)));
    };
    for (int x = 1; x < WidthPx - 1; ++x) {
        set(x, 1);
        set(x, CellHeightRows - 2);
    }
    for (int y = 1; y < CellHeightRows - 1; ++y) {
        set(1, y);
        set(WidthPx - 2, y);
    }
    return rows;
}

// These have static storage, so the spans glyph_for returns over them never dangle.
constexpr auto NarrowReplacementBox = make_replacement_box<1>();
constexpr auto WideReplacementBox = make_replacement_box<2>();

std::span<glyph_data::GlyphIndexEntry const> glyph_index() {
    return {glyph_data::GlyphIndex, glyph_data::GlyphIndexSize};
}

glyph_data::GlyphIndexEntry const* find_in(std::span<glyph_data::GlyphIndexEntry const> index,
                                           char32_t c) {
    // The search lands on the first entry not below c, which may be the end or a larger code
    // point, hence the equality test after it.
    auto const entry =
        std::lower_bound(index.begin(), index.end(), c,
                         [](glyph_data::GlyphIndexEntry const& candidate, char32_t wanted) {
                             return candidate.code_point < wanted;
                         });
    if (entry == index.end() || entry->code_point != c) {
        return nullptr;
    }
    return &*entry;
}

// The glyphs added to the built-in ones (add_glyph_part), as a file gave
// them.
struct AddedPart {
    std::vector<glyph_data::GlyphIndexEntry> index;
    std::vector<std::uint8_t> bitmaps;
};
// Searched in the order added. Growing this vector moves the parts, and a moved vector keeps its
// buffer, so glyph spans handed out earlier stay valid.
std::vector<AddedPart> added_parts;

Glyph glyph_of(glyph_data::GlyphIndexEntry const& entry, std::span<std::uint8_t const> bitmaps) {
    int const width_cells = static_cast<int>(entry.width_cells);
    return Glyph{width_cells,
                 bitmaps.subspan(entry.bitmap_offset,
                                 static_cast<std::size_t>(CellHeightRows * width_cells))};
}

// Reads a little-endian word on any host and at any alignment; the caller makes sure that four
// bytes remain at the offset.
std::uint32_t word_at(std::span<std::uint8_t const> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

constexpr std::size_t WordBytes = 4;
constexpr std::size_t EntryBytes = 3 * WordBytes;

}  // namespace

Glyph glyph_for(char32_t c) {
    if (auto const* entry = find_in(glyph_index(), c); entry != nullptr) {
        return glyph_of(*entry, {glyph_data::GlyphBitmaps, glyph_data::GlyphBitmapsSize});
    }
    // Reached only when the built-in table lacks c, so a part cannot replace a built-in glyph, and
    // of two parts with the same code point the earlier wins.
    for (auto const& part : added_parts) {
        if (auto const* entry = find_in(part.index, c); entry != nullptr) {
            return glyph_of(*entry, part.bitmaps);
        }
    }
    if (cell_width(c) >= 2) {
        return Glyph{2, WideReplacementBox};
    }
    return Glyph{1, NarrowReplacementBox};
}

bool has_glyph(char32_t c) {
    if (find_in(glyph_index(), c) != nullptr) {
        return true;
    }
    return std::any_of(added_parts.begin(), added_parts.end(),
                       [c](AddedPart const& part) { return find_in(part.index, c) != nullptr; });
}

bool has_own_glyph(char32_t c) { return has_glyph(c); }

bool add_glyph_part(std::span<std::uint8_t const> file) {
    constexpr std::uint8_t Magic[] = {'L', 'G', 'T', '1'};
    if (file.size() < 2 * WordBytes ||
        !std::equal(std::begin(Magic), std::end(Magic), file.begin())) {
        return false;
    }
    // The layout is magic, count, entries, bitmap size, bitmaps. One narrow glyph makes 8 + 12 + 4
    // + 16 = 40 bytes, with index_end at 20.
    auto const count = static_cast<std::size_t>(word_at(file, WordBytes));
    auto const index_end = 2 * WordBytes + count * EntryBytes;
    if (count > file.size() / EntryBytes || index_end + WordBytes > file.size()) {
        return false;
    }
    auto const bitmap_bytes = static_cast<std::size_t>(word_at(file, index_end));
    // The size must match exactly, so trailing bytes are refused as well as a cut-off file.
    if (bitmap_bytes != file.size() - index_end - WordBytes) {
        return false;
    }
    // Filled locally, so a bad entry halfway through leaves added_parts untouched.
    AddedPart part;
    part.index.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto const at = 2 * WordBytes + i * EntryBytes;
        glyph_data::GlyphIndexEntry const entry{static_cast<char32_t>(word_at(file, at)),
                                                word_at(file, at + WordBytes),
                                                word_at(file, at + 2 * WordBytes)};
        auto const rows = static_cast<std::size_t>(CellHeightRows) * entry.width_cells;
        auto const sorted = part.index.empty() || part.index.back().code_point < entry.code_point;
        // The offset is compared first so that the subtraction cannot wrap. With 32 bitmap bytes,
        // offset 16 leaves room for a narrow glyph but not a wide one.
        if ((entry.width_cells != 1 && entry.width_cells != 2) || !sorted ||
            entry.bitmap_offset > bitmap_bytes || rows > bitmap_bytes - entry.bitmap_offset) {
            return false;
        }
        part.index.push_back(entry);
    }
    auto const bitmaps = file.subspan(index_end + WordBytes);
    part.bitmaps.assign(bitmaps.begin(), bitmaps.end());
    added_parts.push_back(std::move(part));
    return true;
}

}  // namespace runtime
