/*
 * Pins down how decode_utf8 and encode_utf8 treat valid and broken text. Two tables fix the
 * expected results by hand, at the edges of each sequence length and for each kind of malformed
 * input. Two exhaustive loops then run the functions against each other, so that a mistake between
 * the tabled values shows as a failed round trip.
 */
#include "runtime/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using runtime::decode_utf8;
using runtime::encode_utf8;

// Stands in the expected text for each malformed part. Its own UTF-8 form is EF BF BD, which the
// encoder's table expects for values that are not scalar.
constexpr char32_t Bad = U'\uFFFD';

struct DecodeCase {
    char const* name;
    std::string bytes;
    std::u32string expected;
};

TEST(Utf8, decodes_well_formed_and_malformed_sequences) {
    // A cut-off but so far valid prefix costs one replacement: F0 9F 98 gives one. Where the
    // second byte is already impossible, every byte costs its own: 80 may not follow E0, so E0 80
    // AF gives three.
    std::vector<DecodeCase> const cases = {
        {"empty", "", U""},
        {"ascii with nul", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
        {"two bytes", "\xC3\xA9", U"\u00E9"},
        {"three bytes", "\xE3\x81\x82", U"\u3042"},
        {"four bytes", "\xF0\xA0\x80\x8B", U"\U0002000B"},
        {"lowest and highest of each length",
         "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         U"\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF"},
        {"last before the surrogates", "\xED\x9F\xBF", U"\uD7FF"},
        {"lone continuation bytes", "\x80\xBF", {Bad, Bad}},
        {"bytes that never start a sequence", "\xC0\xC1\xF5\xFF", {Bad, Bad, Bad, Bad}},
        {"overlong two bytes", "\xC0\xAF", {Bad, Bad}},
        {"overlong three bytes", "\xE0\x80\xAF", {Bad, Bad, Bad}},
        {"overlong four bytes", "\xF0\x80\x80\xAF", {Bad, Bad, Bad, Bad}},
        {"surrogate", "\xED\xA0\x80", {Bad, Bad, Bad}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {Bad, Bad, Bad, Bad}},
        {"truncated three bytes at the end", "a\xE3\x81", {U'a', Bad}},
        {"truncated four bytes at the end", "\xF0\x9F\x98", {Bad}},
        {"truncated sequence then ascii",
         "\xE3\x81"
         "b",
         {Bad, U'b'}},
        {"truncated sequence then a lead byte", "\xE3\xE3\x81\x82", {Bad, U'\u3042'}},
        // The example of the Unicode standard for maximal subparts.
        {"maximal subparts",
         "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         {U'a', Bad, Bad, Bad, U'b', Bad, U'c', Bad, Bad, U'd'}},
    };
    for (auto const& test : cases) {
        EXPECT_EQ(decode_utf8(test.bytes), test.expected) << test.name;
    }
}

TEST(Utf8, encodes_code_points_and_replaces_non_scalar_values) {
    struct EncodeCase {
        char32_t code_point;
        std::string expected;
    };
    // The pairs 7F/80, 7FF/800 and FFFF/10000 sit on either side of a change in encoded length.
    std::vector<EncodeCase> const cases = {
        {0x0000, std::string(1, '\0')}, {0x007F, "\x7F"},
        {0x0080, "\xC2\x80"},           {0x07FF, "\xDF\xBF"},
        {0x0800, "\xE0\xA0\x80"},       {0x3042, "\xE3\x81\x82"},
        {0xFFFF, "\xEF\xBF\xBF"},       {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"}, {0xD800, "\xEF\xBF\xBD"},
        {0xDFFF, "\xEF\xBF\xBD"},       {0x110000, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (auto const& test : cases) {
        EXPECT_EQ(encode_utf8(test.code_point), test.expected)
            << std::hex << static_cast<unsigned long>(test.code_point);
    }
    EXPECT_EQ(encode_utf8(std::u32string_view(U"a\u3042\U0002000B")),
              "a\xE3\x81\x82\xF0\xA0\x80\x8B");
}

TEST(Utf8, every_scalar_value_survives_encode_and_decode) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are not scalar values; the encoder replaces them, so they cannot come back.
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        std::u32string const decoded = decode_utf8(encode_utf8(c));
        // Checked first because front() needs a non-empty string.
        ASSERT_EQ(decoded.size(), 1u) << std::hex << static_cast<unsigned long>(c);
        ASSERT_EQ(decoded.front(), c);
    }
}

// Every two-byte string decodes to scalar values only, and one that decodes
// without replacement is well formed and encodes back to the same bytes.
TEST(Utf8, any_two_byte_string_decodes_to_scalar_values) {
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            // The braces list two characters, so a zero byte is kept as content.
            std::string const bytes = {static_cast<char>(first), static_cast<char>(second)};
            std::u32string const decoded = decode_utf8(bytes);
            ASSERT_GE(decoded.size(), 1u);
            // One result comes from a whole pair such as C3 A9 or a cut-off E3 81, two from "ab".
            ASSERT_LE(decoded.size(), 2u);
            bool replaced = false;
            for (char32_t const c : decoded) {
                ASSERT_TRUE(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
                replaced = replaced || c == Bad;
            }
            // A genuine U+FFFD takes three bytes, so in two bytes Bad can only mean a replacement.
            if (!replaced) {
                ASSERT_EQ(encode_utf8(decoded), bytes) << first << " " << second;
            }
        }
    }
}

}  // namespace
