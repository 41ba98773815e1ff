/*
 * Checks cell_width against a table of code points that take one or two cells. Control characters,
 * the combining mark 0x0301 and half-width kana count one, as does 0x110000, one past the last
 * code point; kana, ideographs and full-width forms count two, and so do the Greek, Cyrillic and
 * line-drawing characters listed.
 */
#include "core/char_width.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using runtime::cell_width;

TEST(CellWidth, wide_and_narrow_characters) {
    struct Case {
        char32_t c;
        int width;
    };
    // Several entries pin an edge: 0xFF60 is wide and 0xFF61, the next, is not.
    std::vector<Case> const cases = {
        {U'A', 1},    {U' ', 1},   {U'~', 1},    {U'\0', 1},   {U'\t', 1},    {0x7F, 1},
        {0x9F, 1},    {0xA5, 1},   {0xE9, 1},    {0x0301, 1},  {0xFF61, 1},   {0xFF71, 1},
        {0xFF9F, 1},  {0xFFE8, 1}, {0x203E, 1},  {0xFFFD, 1},  {0x10FFFF, 1}, {0x110000, 1},
        {0x2460, 1},  {0x25B6, 1}, {0x3000, 2},  {0x3001, 2},  {0x300C, 2},   {0x303F, 2},
        {0x3041, 2},  {0x3042, 2}, {0x30A2, 2},  {0x30FC, 2},  {0x31F0, 2},   {0x4E00, 2},
        {0x9FFF, 2},  {0x3400, 2}, {0xF900, 2},  {0x20000, 2}, {0x2A6DF, 2},  {0x30000, 2},
        {0x1B000, 2}, {0xAC00, 2}, {0x1F600, 2}, {0xFF01, 2},  {0xFF10, 2},   {0xFF5E, 2},
        {0xFF60, 2},  {0xFFE0, 2}, {0xFFE5, 2},  {0xFFE6, 2},  {0x0391, 2},   {0x03C9, 2},
        {0x0410, 2},  {0x0451, 2}, {0x2500, 2},  {0x257F, 2},  {0x203B, 2},   {0x00B0, 2},
        {0x00D7, 2},  {0x00F7, 2}, {0x2212, 2},  {0x2015, 2},  {0x2225, 2},   {0x2026, 2},
        {0x2192, 2},  {0x221E, 2}, {0x25CB, 2},  {0x25B3, 2},  {0x2605, 2},
    };
    for (auto const& test : cases) {
        EXPECT_EQ(cell_width(test.c), test.width) << std::hex << static_cast<unsigned long>(test.c);
    }
}

}  // namespace
