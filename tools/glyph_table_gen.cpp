// Builds the program's built-in glyph table from the Shinonome 16-dot bitmap
// fonts and writes it out as a C++ source file.
//
// Usage: glyph_table_gen HALF_WIDTH_PCF LATIN1_PCF FULL_WIDTH_PCF OUTPUT_CPP
//
//   HALF_WIDTH_PCF  shnm8x16r: JIS X 0201, the ASCII-like roman half and the
//                   half-width katakana.
//   LATIN1_PCF      shnm8x16a: ISO 8859-1, for the backslash and the tilde
//                   that JIS X 0201 replaces with the yen sign and the overline.
//   FULL_WIDTH_PCF  shnmk16: JIS X 0208, mapped to Unicode through iconv.
//
// The output holds one flat byte array of cell bitmaps (16 rows of 1 or 2
// bytes, most significant bit leftmost, row 0 the top of the cell) and an
// index sorted by code point; its declarations are in runtime/core/glyph_data.h.
// Any missing font, unexpected font geometry or short table stops the run with
// a message and a non-zero exit status, and no output file is left behind.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <iconv.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int CellHeightPx = 16;
constexpr int CellWidthPx = 8;

// The table must hold at least this many JIS X 0208 characters; JIS X 0208
// assigns 6879, so a much smaller count means the wrong font or a broken
// iconv, not a usable table.
constexpr std::size_t MinimumJisCharacters = 6800;

class GenerationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string hex_code(unsigned long code, int digits) {
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%0*lX", digits, code);
    return std::string(buffer.data());
}

std::string code_point_name(char32_t c) {
    return "U+" + hex_code(static_cast<unsigned long>(c), 4);
}

std::string freetype_message(FT_Error error) {
    std::string message = "FreeType error " + std::to_string(error);
    if (char const* text = FT_Error_String(error); text != nullptr) {
        message += " (" + std::string(text) + ")";
    }
    return message;
}

// A glyph placed in its text cell: 16 rows of width_cells bytes.
struct CellBitmap {
    int width_cells = 1;
    std::vector<std::uint8_t> rows;

    bool operator==(CellBitmap const&) const = default;

    bool blank() const {
        for (auto const byte : rows) {
            if (byte != 0) {
                return false;
            }
        }
        return true;
    }
};

class FreeTypeLibrary {
public:
    FreeTypeLibrary() {
        if (FT_Error const error = FT_Init_FreeType(&m_library); error != 0) {
            throw GenerationError("cannot start FreeType: " + freetype_message(error));
        }
    }
    FreeTypeLibrary(FreeTypeLibrary const&) = delete;
    FreeTypeLibrary& operator=(FreeTypeLibrary const&) = delete;
    ~FreeTypeLibrary() { FT_Done_FreeType(m_library); }

    FT_Library get() const { return m_library; }

private:
    FT_Library m_library = nullptr;
};

// One fixed-size bitmap font, opened through its only character map, whose
// codes are the font's own (JIS codes for the JIS fonts, Unicode for the
// ISO 8859-1 one). The constructor checks that its size fits the text cell.
class BitmapFont {
public:
    BitmapFont(FT_Library library, std::filesystem::path path, int width_cells)
        : m_path(std::move(path)), m_width_cells(width_cells) {
        std::error_code exists_error;
        if (!std::filesystem::is_regular_file(m_path, exists_error)) {
            throw GenerationError("font file not found: " + m_path.string() +
                                  " (install Debian's xfonts-shinonome package)");
        }
        if (FT_Error const error = FT_New_Face(library, m_path.c_str(), 0, &m_face); error != 0) {
            throw GenerationError("cannot open font " + m_path.string() + ": " +
                                  freetype_message(error));
        }
        if (m_face->num_fixed_sizes < 1 || m_face->num_charmaps < 1) {
            fail("is not a bitmap font with a character map");
        }
        int const width_px = width_cells * CellWidthPx;
        if (m_face->available_sizes[0].height != CellHeightPx ||
            m_face->available_sizes[0].width != width_px) {
            fail("has size " + std::to_string(m_face->available_sizes[0].width) + "x" +
                 std::to_string(m_face->available_sizes[0].height) + ", expected " +
                 std::to_string(width_px) + "x" + std::to_string(CellHeightPx));
        }
        if (FT_Error const error = FT_Select_Size(m_face, 0); error != 0) {
            fail("has no usable size: " + freetype_message(error));
        }
        if (FT_Error const error = FT_Set_Charmap(m_face, m_face->charmaps[0]); error != 0) {
            fail("has no usable character map: " + freetype_message(error));
        }
        // PCF fonts carry whole-pixel ascent and descent; the baseline sits
        // ascent rows below the top of the cell.
        FT_Pos const ascender = m_face->size->metrics.ascender;
        FT_Pos const descender = m_face->size->metrics.descender;
        if (ascender % 64 != 0 || descender % 64 != 0 ||
            (ascender - descender) / 64 != CellHeightPx) {
            fail("has ascent " + std::to_string(ascender) + "/64 and descent " +
                 std::to_string(-descender) + "/64 px, which do not fill a " +
                 std::to_string(CellHeightPx) + "-row cell");
        }
        m_ascent_px = static_cast<int>(ascender / 64);
    }
    BitmapFont(BitmapFont const&) = delete;
    BitmapFont& operator=(BitmapFont const&) = delete;
    ~BitmapFont() { FT_Done_Face(m_face); }

    // The glyph of the font's code `code` placed in its cell, or nothing if
    // the font has no glyph for it. A lit pixel outside the cell is an error,
    // since dropping it would silently change the character.
    std::optional<CellBitmap> glyph(FT_ULong code) const {
        FT_UInt const glyph_index = FT_Get_Char_Index(m_face, code);
        if (glyph_index == 0) {
            return std::nullopt;
        }
        if (FT_Error const error = FT_Load_Glyph(m_face, glyph_index, FT_LOAD_DEFAULT);
            error != 0) {
            fail("cannot load code 0x" + hex_code(code, 4) + ": " + freetype_message(error));
        }
        FT_GlyphSlot const slot = m_face->glyph;
        FT_Bitmap const& bitmap = slot->bitmap;
        if (slot->format != FT_GLYPH_FORMAT_BITMAP || bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
            fail("code 0x" + hex_code(code, 4) + " is not a one-bit bitmap");
        }
        int const width_px = m_width_cells * CellWidthPx;
        if (slot->advance.x != static_cast<FT_Pos>(width_px) * 64) {
            fail("code 0x" + hex_code(code, 4) + " advances " + std::to_string(slot->advance.x) +
                 "/64 px, not " + std::to_string(width_px));
        }

        CellBitmap cell;
        cell.width_cells = m_width_cells;
        cell.rows.assign(static_cast<std::size_t>(CellHeightPx * m_width_cells), 0);
        int const top_row = m_ascent_px - slot->bitmap_top;
        int const rows = static_cast<int>(bitmap.rows);
        int const columns = static_cast<int>(bitmap.width);
        for (int row = 0; row < rows; ++row) {
            unsigned char const* source =
                bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            for (int column = 0; column < columns; ++column) {
                bool const lit = ((source[column / 8] >> (7 - column % 8)) & 1u) != 0;
                if (!lit) {
                    continue;
                }
                int const x = slot->bitmap_left + column;
                int const y = top_row + row;
                if (x < 0 || x >= width_px || y < 0 || y >= CellHeightPx) {
                    fail("code 0x" + hex_code(code, 4) + " has a lit pixel at (" +
                         std::to_string(x) + ", " + std::to_string(y) + "), outside its cell");
                }
                auto& byte = cell.rows[static_cast<std::size_t>(y * m_width_cells + x / 8)];
                byte = static_cast<std::uint8_t>(byte | (0x80u >> (x % 8)));
            }
        }
        return cell;
    }

    CellBitmap required_glyph(FT_ULong code) const {
        auto cell = glyph(code);
        if (!cell) {
            fail("lacks a glyph for code 0x" + hex_code(code, 4));
        }
        return *cell;
    }

private:
    [[noreturn]] void fail(std::string const& what) const {
        throw GenerationError("font " + m_path.string() + " " + what);
    }

    std::filesystem::path m_path;
    int m_width_cells = 1;
    FT_Face m_face = nullptr;
    int m_ascent_px = 0;
};

// Converts JIS X 0208 codes to Unicode with the C library's EUC-JP decoder.
class JisDecoder {
public:
    JisDecoder() : m_converter(iconv_open("UTF-32BE", "EUC-JP")) {
        if (m_converter == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) {
            throw GenerationError("iconv cannot convert EUC-JP to UTF-32BE on this system");
        }
    }
    JisDecoder(JisDecoder const&) = delete;
    JisDecoder& operator=(JisDecoder const&) = delete;
    ~JisDecoder() { iconv_close(m_converter); }

    // The one code point of a JIS X 0208 code, or nothing if the code is
    // unassigned or decodes to more than one code point.
    std::optional<char32_t> decode(unsigned jis_code) {
        std::array<char, 2> input{
            static_cast<char>(static_cast<unsigned char>((jis_code >> 8) | 0x80u)),
            static_cast<char>(static_cast<unsigned char>((jis_code & 0xFFu) | 0x80u))};
        std::array<char, 16> output{};
        char* input_cursor = input.data();
        std::size_t input_left = input.size();
        char* output_cursor = output.data();
        std::size_t output_left = output.size();
        iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
        std::size_t const result =
            iconv(m_converter, &input_cursor, &input_left, &output_cursor, &output_left);
        if (result == static_cast<std::size_t>(-1) || input_left != 0 ||
            output.size() - output_left != 4) {
            return std::nullopt;
        }
        char32_t code_point = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            code_point = (code_point << 8) | static_cast<unsigned char>(output[i]);
        }
        return code_point;
    }

private:
    iconv_t m_converter;
};

// The glyphs and which code points show them; several code points may share
// one glyph.
class GlyphTable {
public:
    std::size_t add_glyph(CellBitmap cell) {
        m_glyphs.push_back(std::move(cell));
        return m_glyphs.size() - 1;
    }

    // Maps a code point to a glyph. Mapping one code point to two different
    // glyphs means two sources disagree, which the table must not hide.
    void map(char32_t code_point, std::size_t glyph_number, std::string const& source) {
        auto const [entry, inserted] = m_code_points.try_emplace(code_point, glyph_number);
        if (!inserted && m_glyphs[entry->second] != m_glyphs[glyph_number]) {
            throw GenerationError(code_point_name(code_point) + " from " + source +
                                  " already has a different glyph");
        }
    }

    bool contains(char32_t code_point) const { return m_code_points.contains(code_point); }
    std::size_t code_point_count() const { return m_code_points.size(); }
    std::vector<CellBitmap> const& glyphs() const { return m_glyphs; }
    std::map<char32_t, std::size_t> const& code_points() const { return m_code_points; }

private:
    std::vector<CellBitmap> m_glyphs;
    std::map<char32_t, std::size_t> m_code_points;
};

// JIS X 0201 roman puts the yen sign at 0x5C and the overline at 0x7E. Where
// the half-width font draws something other than the ISO 8859-1 font's
// backslash or tilde there, ASCII takes the ISO 8859-1 glyph and the JIS X
// 0201 glyph goes to its own code point.
void add_ascii(GlyphTable& table, BitmapFont const& jis_roman, BitmapFont const& latin1) {
    struct RomanDifference {
        unsigned code;
        char32_t jis_meaning;
    };
    constexpr std::array<RomanDifference, 2> Differences{{{0x5C, U'\u00A5'}, {0x7E, U'\u203E'}}};

    for (unsigned code = 0x20; code <= 0x7E; ++code) {
        CellBitmap cell = jis_roman.required_glyph(code);
        for (auto const& difference : Differences) {
            if (difference.code != code) {
                continue;
            }
            CellBitmap ascii = latin1.required_glyph(code);
            if (ascii != cell) {
                table.map(difference.jis_meaning, table.add_glyph(std::move(cell)),
                          "JIS X 0201 roman");
                cell = std::move(ascii);
            }
        }
        table.map(static_cast<char32_t>(code), table.add_glyph(std::move(cell)), "ASCII");
    }
}

// JIS X 0201 katakana 0xA1-0xDF are Unicode's half-width forms in order.
void add_half_width_katakana(GlyphTable& table, BitmapFont const& jis_roman) {
    for (unsigned code = 0xA1; code <= 0xDF; ++code) {
        char32_t const code_point = U'\uFF61' + static_cast<char32_t>(code - 0xA1);
        table.map(code_point, table.add_glyph(jis_roman.required_glyph(code)),
                  "JIS X 0201 katakana");
    }
}

struct JisReport {
    std::size_t characters = 0;
    std::vector<unsigned> glyphs_without_unicode;
};

// Adds every glyph of the JIS X 0208 font that iconv can name, and returns the
// glyph number of each JIS code so aliases can reuse it.
std::map<unsigned, std::size_t> add_jis_x0208(GlyphTable& table, BitmapFont const& kanji,
                                              JisReport& report) {
    JisDecoder decoder;
    std::map<unsigned, std::size_t> glyph_of_jis_code;
    for (unsigned row = 0x21; row <= 0x7E; ++row) {
        for (unsigned column = 0x21; column <= 0x7E; ++column) {
            unsigned const jis_code = (row << 8) | column;
            auto cell = kanji.glyph(jis_code);
            if (!cell) {
                continue;
            }
            auto const code_point = decoder.decode(jis_code);
            if (!code_point) {
                report.glyphs_without_unicode.push_back(jis_code);
                continue;
            }
            std::size_t const glyph_number = table.add_glyph(std::move(*cell));
            table.map(*code_point, glyph_number, "JIS X 0208 0x" + hex_code(jis_code, 4));
            glyph_of_jis_code.emplace(jis_code, glyph_number);
            ++report.characters;
        }
    }
    return glyph_of_jis_code;
}

// Text written on Windows encodes some JIS X 0208 characters with other code
// points than the C library's EUC-JP decoder produces (CP932's mapping). Both
// spellings must find the same glyph.
void add_jis_variants(GlyphTable& table, std::map<unsigned, std::size_t> const& glyph_of_jis_code) {
    struct Variant {
        unsigned jis_code;
        char32_t code_point;
    };
    constexpr std::array<Variant, 15> Variants{{
        {0x2140, U'\uFF3C'},  // full-width reverse solidus
        {0x2141, U'\u301C'},  // wave dash
        {0x2141, U'\uFF5E'},  // full-width tilde
        {0x2142, U'\u2016'},  // double vertical line
        {0x2142, U'\u2225'},  // parallel to
        {0x213D, U'\u2015'},  // horizontal bar
        {0x213D, U'\u2014'},  // em dash
        {0x215D, U'\u2212'},  // minus sign
        {0x215D, U'\uFF0D'},  // full-width hyphen-minus
        {0x2171, U'\u00A2'},  // cent sign
        {0x2171, U'\uFFE0'},  // full-width cent sign
        {0x2172, U'\u00A3'},  // pound sign
        {0x2172, U'\uFFE1'},  // full-width pound sign
        {0x224C, U'\u00AC'},  // not sign
        {0x224C, U'\uFFE2'},  // full-width not sign
    }};
    for (auto const& variant : Variants) {
        auto const glyph = glyph_of_jis_code.find(variant.jis_code);
        if (glyph == glyph_of_jis_code.end()) {
            throw GenerationError("JIS X 0208 0x" + hex_code(variant.jis_code, 4) +
                                  " is missing from the table");
        }
        table.map(variant.code_point, glyph->second,
                  "the CP932 variant of 0x" + hex_code(variant.jis_code, 4));
    }
}

void check_complete(GlyphTable const& table, JisReport const& report) {
    for (char32_t c = 0x20; c <= 0x7E; ++c) {
        if (!table.contains(c)) {
            throw GenerationError("the table lacks ASCII " + code_point_name(c));
        }
    }
    if (report.characters < MinimumJisCharacters) {
        throw GenerationError("only " + std::to_string(report.characters) +
                              " JIS X 0208 characters were found; expected at least " +
                              std::to_string(MinimumJisCharacters));
    }
    for (char32_t const space : {U' ', U'\u3000'}) {
        auto const entry = table.code_points().find(space);
        if (entry == table.code_points().end() || !table.glyphs()[entry->second].blank()) {
            throw GenerationError(code_point_name(space) + " is missing or not blank");
        }
    }
}

// Writes the table; the bitmap array lists glyphs in the order they were
// added, one per line with the first code point showing it as a comment.
std::string render_source(GlyphTable const& table) {
    std::vector<std::size_t> offset_of_glyph(table.glyphs().size(), 0);
    std::vector<char32_t> first_code_point(table.glyphs().size(), 0);
    std::vector<bool> used(table.glyphs().size(), false);
    for (auto const& [code_point, glyph_number] : table.code_points()) {
        if (!used[glyph_number]) {
            used[glyph_number] = true;
            first_code_point[glyph_number] = code_point;
        }
    }

    std::ostringstream out;
    out << "// Generated by tools/glyph_table_gen.cpp from the Shinonome 16-dot fonts\n"
           "// (public domain); do not edit. See docs/fonts.md.\n"
           "#include \"core/glyph_data.h\"\n\n"
           "namespace runtime::glyph_data {\n\n";

    std::size_t bitmap_bytes = 0;
    std::ostringstream bitmaps;
    for (std::size_t glyph_number = 0; glyph_number < table.glyphs().size(); ++glyph_number) {
        if (!used[glyph_number]) {
            continue;
        }
        offset_of_glyph[glyph_number] = bitmap_bytes;
        auto const& cell = table.glyphs()[glyph_number];
        for (auto const byte : cell.rows) {
            bitmaps << static_cast<unsigned>(byte) << ',';
        }
        bitmaps << "  // " << code_point_name(first_code_point[glyph_number]) << '\n';
        bitmap_bytes += cell.rows.size();
    }

    out << "std::size_t const GlyphBitmapsSize = " << bitmap_bytes << ";\n\n"
        << "std::uint8_t const GlyphBitmaps[" << bitmap_bytes << "] = {\n"
        << bitmaps.str() << "};\n\n"
        << "std::size_t const GlyphIndexSize = " << table.code_point_count() << ";\n\n"
        << "GlyphIndexEntry const GlyphIndex[" << table.code_point_count() << "] = {\n";
    for (auto const& [code_point, glyph_number] : table.code_points()) {
        out << "{0x" << hex_code(static_cast<unsigned long>(code_point), 4) << ','
            << offset_of_glyph[glyph_number] << ',' << table.glyphs()[glyph_number].width_cells
            << "},\n";
    }
    out << "};\n\n}  // namespace runtime::glyph_data\n";
    return out.str();
}

// Writes through a temporary file so an interrupted run leaves no half table
// for the build to compile.
void write_file(std::filesystem::path const& path, std::string const& text) {
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        file.close();
        if (!file) {
            throw GenerationError("cannot write " + temporary.string());
        }
    }
    std::filesystem::rename(temporary, path);
}

int run(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: glyph_table_gen HALF_WIDTH_PCF LATIN1_PCF FULL_WIDTH_PCF OUTPUT_CPP\n";
        return 2;
    }
    FreeTypeLibrary library;
    BitmapFont const jis_roman(library.get(), argv[1], 1);
    BitmapFont const latin1(library.get(), argv[2], 1);
    BitmapFont const kanji(library.get(), argv[3], 2);

    GlyphTable table;
    add_ascii(table, jis_roman, latin1);
    add_half_width_katakana(table, jis_roman);
    JisReport report;
    auto const glyph_of_jis_code = add_jis_x0208(table, kanji, report);
    add_jis_variants(table, glyph_of_jis_code);
    check_complete(table, report);

    write_file(argv[4], render_source(table));

    std::cerr << "glyph_table_gen: " << table.code_point_count() << " code points, "
              << report.characters << " from JIS X 0208";
    if (!report.glyphs_without_unicode.empty()) {
        std::cerr << "; skipped " << report.glyphs_without_unicode.size()
                  << " glyphs iconv cannot name:";
        for (auto const code : report.glyphs_without_unicode) {
            std::cerr << " 0x" << hex_code(code, 4);
        }
    }
    std::cerr << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (std::exception const& error) {
        std::cerr << "glyph_table_gen: error: " << error.what() << '\n';
        return 1;
    }
}
