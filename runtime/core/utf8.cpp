#include "runtime/utf8.h"

namespace runtime {

namespace {

constexpr char32_t ReplacementCharacter = U'\uFFFD';

bool is_scalar_value(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The well-formed byte sequences, as in the Unicode standard's table of them:
// the lead byte fixes the length and the range the second byte must lie in
// (narrower than 80..BF after E0, ED, F0 and F4, which rules out overlong
// forms, surrogates and values above U+10FFFF); every later byte is 80..BF.
struct LeadByte {
    int length = 0;
    char32_t bits = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
};

LeadByte classify_lead(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2, static_cast<char32_t>(lead & 0x1Fu), 0x80, 0xBF};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        unsigned char const low = lead == 0xE0 ? 0xA0 : 0x80;
        unsigned char const high = lead == 0xED ? 0x9F : 0xBF;
        return {3, static_cast<char32_t>(lead & 0x0Fu), low, high};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        unsigned char const low = lead == 0xF0 ? 0x90 : 0x80;
        unsigned char const high = lead == 0xF4 ? 0x8F : 0xBF;
        return {4, static_cast<char32_t>(lead & 0x07u), low, high};
    }
    return {};
}

void append_encoded(std::string& out, char32_t c) {
    if (!is_scalar_value(c)) {
        c = ReplacementCharacter;
    }
    auto const byte = [](char32_t bits) {
        return static_cast<char>(static_cast<unsigned char>(bits));
    };
    if (c < 0x80) {
        out.push_back(byte(c));
    } else if (c < 0x800) {
        out.push_back(byte(0xC0 | (c >> 6)));
        out.push_back(byte(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(byte(0xE0 | (c >> 12)));
        out.push_back(byte(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(byte(0x80 | (c & 0x3F)));
    } else {
        out.push_back(byte(0xF0 | (c >> 18)));
        out.push_back(byte(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(byte(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(byte(0x80 | (c & 0x3F)));
    }
}

}  // namespace

// A malformed sequence is replaced per maximal subpart: the bytes that begin a
// well-formed sequence but stop short of completing it become one U+FFFD, and
// decoding resumes at the byte that broke the sequence. A byte that can never
// begin a sequence (80..C1, F5..FF) is one U+FFFD on its own.
char32_t decode_utf8_at(std::string_view text, std::size_t& index) {
    auto const lead = static_cast<unsigned char>(text[index]);
    ++index;
    if (lead < 0x80) {
        return lead;
    }
    LeadByte const form = classify_lead(lead);
    if (form.length == 0) {
        return ReplacementCharacter;
    }
    char32_t value = form.bits;
    unsigned char low = form.second_low;
    unsigned char high = form.second_high;
    for (int position = 1; position < form.length; ++position, ++index) {
        if (index >= text.size()) {
            return ReplacementCharacter;
        }
        auto const byte = static_cast<unsigned char>(text[index]);
        if (byte < low || byte > high) {
            return ReplacementCharacter;
        }
        value = (value << 6) | static_cast<char32_t>(byte & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return value;
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        out.push_back(decode_utf8_at(text, index));
    }
    return out;
}

std::string encode_utf8(char32_t code_point) {
    std::string out;
    append_encoded(out, code_point);
    return out;
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t const c : text) {
        append_encoded(out, c);
    }
    return out;
}

}  // namespace runtime
