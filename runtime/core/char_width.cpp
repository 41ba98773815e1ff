#include "core/char_width.h"

#include <algorithm>
#include <array>
#include <span>

namespace runtime {

namespace {

struct CodeRange {
    char32_t first = 0;
    char32_t last = 0;
};

constexpr bool is_ordered(std::span<CodeRange const> ranges) {
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (ranges[i].first > ranges[i].last) {
            return false;
        }
        if (i > 0 && ranges[i - 1].last >= ranges[i].first) {
            return false;
        }
    }
    return true;
}

// The Wide and Fullwidth characters of Unicode's East Asian Width property.
// Within the CJK, kana and Hangul blocks whole blocks are taken, unassigned
// code points included, so a character added to such a block later is
// already wide; the emoji ranges follow the property's assigned characters.
// U+303F is taken with the rest of CJK Symbols and Punctuation.
// clang-format off
constexpr auto EastAsianWide = std::to_array<CodeRange>({
    {0x1100, 0x115F},    // Hangul Jamo initial consonants
    {0x231A, 0x231B},    {0x2329, 0x232A}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},    {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653},
    {0x267F, 0x267F},    {0x2693, 0x2693}, {0x26A1, 0x26A1}, {0x26AA, 0x26AB},
    {0x26BD, 0x26BE},    {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},    {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA},
    {0x26FD, 0x26FD},    {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728},
    {0x274C, 0x274C},    {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757},
    {0x2795, 0x2797},    {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50},    {0x2B55, 0x2B55},
    {0x2E80, 0x303F},    // CJK radicals, Kangxi radicals, ideographic description, CJK symbols and punctuation
    {0x3040, 0x3247},    // kana, Bopomofo, Hangul compatibility jamo, Kanbun, strokes, enclosed CJK
    {0x3250, 0x4DBF},    // enclosed CJK, CJK compatibility, CJK extension A
    {0x4E00, 0xA4CF},    // CJK unified ideographs, Yi
    {0xA960, 0xA97F},    // Hangul Jamo extended A
    {0xAC00, 0xD7A3},    // Hangul syllables
    {0xF900, 0xFAFF},    // CJK compatibility ideographs
    {0xFE10, 0xFE19},    // vertical forms
    {0xFE30, 0xFE6F},    // CJK compatibility forms, small form variants
    {0xFF01, 0xFF60},    // full-width ASCII forms and brackets
    {0xFFE0, 0xFFE6},    // full-width signs
    {0x16FE0, 0x16FFF},  {0x17000, 0x18CFF}, {0x18D00, 0x18D7F},  // Tangut, Khitan
    {0x1AFF0, 0x1AFFF},  {0x1B000, 0x1B2FF},                      // kana supplements, Nushu
    {0x1F004, 0x1F004},  {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    {0x1F200, 0x1F202},  {0x1F210, 0x1F23B}, {0x1F240, 0x1F248}, {0x1F250, 0x1F251},
    {0x1F260, 0x1F265},  {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C},
    {0x1F37E, 0x1F393},  {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0},
    {0x1F3F4, 0x1F3F4},  {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D},  {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A},
    {0x1F595, 0x1F596},  {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5},
    {0x1F6CC, 0x1F6CC},  {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF},
    {0x1F6EB, 0x1F6EC},  {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0},
    {0x1F90C, 0x1F93A},  {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FA7C},
    {0x1FA80, 0x1FA88},  {0x1FA90, 0x1FABD}, {0x1FABF, 0x1FAC5}, {0x1FACE, 0x1FADB},
    {0x1FAE0, 0x1FAE8},  {0x1FAF0, 0x1FAF8},
    {0x20000, 0x2FFFD},  // CJK extensions B to F, compatibility supplement
    {0x30000, 0x3FFFD},  // CJK extensions G and H
});
// clang-format on

// The non-kana, non-kanji characters of JIS X 0208 (rows 1 to 8: symbols,
// Greek, Cyrillic, box drawing) that Unicode does not already place among the
// wide characters above. A Japanese terminal draws them full-width, and so
// does the glyph table. Where the two common mappings of JIS X 0208 to
// Unicode differ (JIS and Windows), both targets are listed: U+2014 and
// U+2015 for the dash, U+2016 and U+2225 for the parallel sign, U+2212 for
// the minus, U+00A2, U+00A3 and U+00AC for the cent, pound and not signs.
// The whole Greek and Cyrillic base alphabets and the whole Box Drawing block
// are taken, so that a word or a frame never mixes widths. ASCII stays
// half-width even where a mapping sends a JIS symbol to it (the backslash).
constexpr auto JisSymbols = std::to_array<CodeRange>({
    {0x00A2, 0x00A3}, {0x00A7, 0x00A8}, {0x00AC, 0x00AC}, {0x00B0, 0x00B1},
    {0x00B4, 0x00B4}, {0x00B6, 0x00B6}, {0x00D7, 0x00D7}, {0x00F7, 0x00F7},
    {0x0391, 0x03A9}, {0x03B1, 0x03C9},                    // Greek
    {0x0401, 0x0401}, {0x0410, 0x044F}, {0x0451, 0x0451},  // Cyrillic
    {0x2010, 0x2010}, {0x2014, 0x2016}, {0x2018, 0x2019}, {0x201C, 0x201D},
    {0x2020, 0x2021}, {0x2025, 0x2026}, {0x2030, 0x2030}, {0x2032, 0x2033},
    {0x203B, 0x203B}, {0x2103, 0x2103}, {0x212B, 0x212B}, {0x2190, 0x2193},
    {0x21D2, 0x21D2}, {0x21D4, 0x21D4}, {0x2200, 0x2200}, {0x2202, 0x2203},
    {0x2207, 0x2208}, {0x220B, 0x220B}, {0x2212, 0x2212}, {0x221A, 0x221A},
    {0x221D, 0x221E}, {0x2220, 0x2220}, {0x2225, 0x2225}, {0x2227, 0x222C},
    {0x2234, 0x2235}, {0x223D, 0x223D}, {0x2252, 0x2252}, {0x2260, 0x2261},
    {0x2266, 0x2267}, {0x226A, 0x226B}, {0x2282, 0x2283}, {0x2286, 0x2287},
    {0x22A5, 0x22A5}, {0x2312, 0x2312}, {0x2500, 0x257F},  // box drawing
    {0x25A0, 0x25A1}, {0x25B2, 0x25B3}, {0x25BC, 0x25BD}, {0x25C6, 0x25C7},
    {0x25CB, 0x25CB}, {0x25CE, 0x25CF}, {0x25EF, 0x25EF}, {0x2605, 0x2606},
    {0x2640, 0x2640}, {0x2642, 0x2642}, {0x266A, 0x266A}, {0x266D, 0x266D},
    {0x266F, 0x266F},
});

static_assert(is_ordered(EastAsianWide));
static_assert(is_ordered(JisSymbols));

bool contains(std::span<CodeRange const> ranges, char32_t c) {
    // The first range whose last code point is at or above c is the only one
    // that can hold it.
    auto const found =
        std::lower_bound(ranges.begin(), ranges.end(), c,
                         [](CodeRange const& range, char32_t value) { return range.last < value; });
    return found != ranges.end() && found->first <= c;
}

}  // namespace

int cell_width(char32_t c) {
    if (c < 0xA2) {
        return 1;
    }
    return contains(EastAsianWide, c) || contains(JisSymbols, c) ? 2 : 1;
}

}  // namespace runtime
