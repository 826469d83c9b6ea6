// The converter's forms in memory: which ending names which form, raw tiles,
// the C and assembler texts, and how an image becomes tiles and back.
#include "convert/formats.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "png_fixtures.h"
#include "support/file_test_support.h"

namespace {

// The ending is what follows the last dot of the last path part, and its letter case doesn't
// matter. So "dir.png/x" has no ending, since its dot belongs to the directory, and "x.png.txt"
// ends in "txt", which names no form.
TEST(FormatNames, EndingsAndWordsNameTheForms) {
  struct Case {
    const char* path;
    std::optional<Format> format;
  };
  const Case cases[] = {
      {"font.qnl", Format::kSet},  {"FONT.QNL", Format::kSet},  {"a/b.inc", Format::kInclude},
      {"x.2bpp", Format::kRaw},    {"x.chr", Format::kRaw},     {"x.BIN", Format::kRaw},
      {"x.png", Format::kPng},     {"x.c", Format::kC},         {"x.asm", Format::kAsm},
      {"x.z80", Format::kAsm},     {"x.raw", std::nullopt},     {"x", std::nullopt},
      {"dir.png/x", std::nullopt}, {"x.png.txt", std::nullopt}, {"x.", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatFromFileName(c.path), c.format) << c.path;
  }
  // Words and endings are separate vocabularies. "raw" is a word although "x.raw" names no form
  // above, and a word is given without its dot, so ".png" is refused.
  EXPECT_EQ(FormatFromWord("raw"), Format::kRaw);
  EXPECT_EQ(FormatFromWord("PNG"), Format::kPng);
  EXPECT_EQ(FormatFromWord(".png"), std::nullopt);
}

TEST(RawTiles, TakesWholeTilesAndBlanksTheRest) {
  std::string bytes(2 * kCharBytes, '\x5a');
  // The set starts full of random tiles, so a parser that wrote only the tiles it was given would
  // leave old bytes behind and fail the loop below.
  CharSet set = RandomSet(1);
  int count = 0;
  std::string fault;
  ASSERT_TRUE(ParseRawTiles(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), set,
                            count, fault));
  EXPECT_EQ(count, 2);
  // Two tiles of 16 bytes fill bytes 0 to 31, and the rest up to 4095 must be zero. ASSERT stops
  // at the first wrong byte instead of printing thousands of failures.
  for (std::size_t i = 0; i < kCharSetBytes; ++i) {
    ASSERT_EQ(set.bytes[i], i < 32 ? 0x5a : 0) << "byte " << i;
  }
}

TEST(RawTiles, RefusesWhatIsNotATileSet) {
  struct Case {
    std::size_t size;
    const char* fault;
  };
  // 4095 is 255 tiles and 15 bytes: below the size limit, but refused for its broken last tile.
  // 4112 is 257 * 16, so it passes the whole-tile check and is refused for the number of tiles.
  const Case cases[] = {
      {0, "is empty: it holds no tiles"},
      {17, "holds 17 bytes, not a whole number of 16-byte tiles"},
      {4095, "holds 4095 bytes, not a whole number of 16-byte tiles"},
      {4112, "holds 257 tiles; a set has at most 256"},
  };
  for (const Case& c : cases) {
    const std::string bytes(c.size, '\x11');
    // A refused input must leave the caller's set as it was, so a copy is kept to compare with.
    // Checking and writing can't be mixed in the parser: 4112 bytes must not fill 256 tiles before
    // the failure is found.
    const CharSet before = RandomSet(2);
    CharSet set = before;
    int count = -1;
    std::string fault;
    EXPECT_FALSE(ParseRawTiles(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), set,
                               count, fault));
    EXPECT_EQ(fault, c.fault);
    EXPECT_TRUE(SameSet(set, before)) << c.size << " bytes changed the set";
  }
}

// The directory and the last ending are dropped, and characters that can't stand in a name become
// '_'. Leading underscores then go, an empty rest becomes "tiles", a leading digit gets "tiles_"
// in front, and a word C can't use gets '_' behind.
TEST(CNames, FileNamesBecomeValidIdentifiers) {
  struct Case {
    const char* path;
    const char* label;
  };
  // The order of the steps shows in the mixed cases. "_bool" must lose its underscore before the
  // keyword check, or it would end as the keyword "bool"; "--2bpp" becomes "__2bpp", then "2bpp",
  // then "tiles_2bpp". "_Bool" becomes plain "Bool", which is no keyword and needs no '_' behind.
  // Underscores inside or at the end of a name stay.
  const Case cases[] = {
      {"font.c", "font"},
      {"out/my-font.c", "my_font"},
      {"2bpp.c", "tiles_2bpp"},
      {"int.c", "int_"},
      {"a.b/tiles.v2.c", "tiles_v2"},
      {".c", "tiles"},
      {"Fonts/Big Font.c", "Big_Font"},
      {"_Bool.c", "Bool"},
      {"_Static_assert.c", "Static_assert"},
      {"bool.c", "bool_"},
      {"asm.c", "asm_"},
      {"__x.c", "x"},
      {"__Bool.c", "Bool"},
      {"_bool.c", "bool_"},
      {"--2bpp.c", "tiles_2bpp"},
      {"_1.c", "tiles_1"},
      {"_X.c", "X"},
      {"x__y.c", "x__y"},
      {"x__.c", "x__"},
      {"_.c", "tiles"},
      {"__.c", "tiles"},
      {"\xc3\xa9.c", "tiles"},
      {"\xc3\xa9 tiles.c", "tiles"},
      {"linux.c", "linux_"},
      {"unix.c", "unix_"},
      {"_linux.c", "linux_"},
      {"__linux__.c", "linux__"},
      {"Linux.c", "Linux"},
      // The assembler's words are nothing to C.
      {"db.c", "db"},
      {"SECTION.c", "SECTION"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CIdentifierFromPath(c.path), c.label) << c.path;
    // The two functions must agree: a label made from a file name has to pass the same check as
    // one given directly. A word added to CheckLabel's refusals therefore has to be handled in
    // CIdentifierFromPath as well.
    EXPECT_EQ(CheckLabel(CIdentifierFromPath(c.path), Format::kC), LabelFault::kNone) << c.path;
  }
  for (const char* bad : {"", "1a", "a-b", "static", "a b"}) {
    EXPECT_NE(CheckLabel(bad, Format::kC), LabelFault::kNone) << bad;
  }
  // The header stands beside the source, with ".h" in place of the ending. In "a.b/font" the dot
  // is the directory's, so ".h" is appended instead. HeaderNameFor gives the last path part alone,
  // the form used in the #include line.
  EXPECT_EQ(HeaderPathFor("out/font.c"), "out/font.h");
  EXPECT_EQ(HeaderPathFor("a.b/font"), "a.b/font.h");
  EXPECT_EQ(HeaderNameFor("a.b/font.c"), "font.h");
}

TEST(CNames, LabelsThatCWouldRefuse) {
  // Typed from the standards, not taken from the code.
  const char* keywords[] = {
      // C89
      "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else",
      "enum", "extern", "float", "for", "goto", "if", "int", "long", "register", "return", "short",
      "signed", "sizeof", "static", "struct", "switch", "typedef", "union", "unsigned", "void",
      "volatile", "while",
      // C99
      "inline", "restrict", "_Bool", "_Complex", "_Imaginary",
      // C11
      "_Alignas", "_Alignof", "_Atomic", "_Generic", "_Noreturn", "_Static_assert", "_Thread_local",
      // C23
      "alignas", "alignof", "bool", "constexpr", "false", "nullptr", "static_assert",
      "thread_local", "true", "typeof", "typeof_unqual", "_BitInt", "_Decimal32", "_Decimal64",
      "_Decimal128",
      // Not keywords, but no array can take the name: C99's operator and GNU C's keyword.
      "_Pragma", "asm"};
  for (const char* keyword : keywords) {
    // A C keyword is refused for assembler labels too, and with the same fault, so the C keyword
    // check doesn't depend on the format.
    for (const Format format : {Format::kC, Format::kAsm}) {
      EXPECT_EQ(CheckLabel(keyword, format), LabelFault::kKeyword) << keyword;
      EXPECT_NE(CheckLabel(keyword, format), LabelFault::kNone) << keyword;
    }
  }
  // Each label is tried in both formats, because the same name can be fine in one and refused in
  // the other.
  struct Case {
    const char* label;
    LabelFault inC;    // as the label of a C source
    LabelFault inAsm;  // as the label of an assembler source
  };
  // A label gets one fault, so the order of the checks matters. Two leading underscores give
  // kCompilersOwn rather than kReservedInC, and "_Bool" is a keyword in the test above while
  // "_Bool_" is merely reserved. "for" is a word of both languages and reports kKeyword; "FOR" is
  // none of C's and reports kAsmKeyword.
  const Case cases[] = {
      {"__at", LabelFault::kCompilersOwn, LabelFault::kCompilersOwn},
      {"__x", LabelFault::kCompilersOwn, LabelFault::kCompilersOwn},
      {"__", LabelFault::kCompilersOwn, LabelFault::kCompilersOwn},
      {"__LINE__", LabelFault::kCompilersOwn, LabelFault::kCompilersOwn},
      {"", LabelFault::kNotAName, LabelFault::kNotAName},
      {"1a", LabelFault::kNotAName, LabelFault::kNotAName},
      {"a-b", LabelFault::kNotAName, LabelFault::kNotAName},
      {"a b", LabelFault::kNotAName, LabelFault::kNotAName},
      {".local", LabelFault::kNotAName, LabelFault::kNotAName},
      // One '_' first: reserved at C's file scope, a plain label to RGBDS.
      {"_", LabelFault::kReservedInC, LabelFault::kNone},
      {"_X", LabelFault::kReservedInC, LabelFault::kNone},
      {"_x", LabelFault::kReservedInC, LabelFault::kNone},
      {"_Bool_", LabelFault::kReservedInC, LabelFault::kNone},
      {"_db", LabelFault::kReservedInC, LabelFault::kNone},
      // GNU C's own macros, in their letter case only.
      {"linux", LabelFault::kCMacro, LabelFault::kNone},
      {"unix", LabelFault::kCMacro, LabelFault::kNone},
      {"Linux", LabelFault::kNone, LabelFault::kNone},
      {"UNIX", LabelFault::kNone, LabelFault::kNone},
      {"linux_", LabelFault::kNone, LabelFault::kNone},
      // RGBDS's words in any letter case; C takes them.
      {"db", LabelFault::kNone, LabelFault::kAsmKeyword},
      {"Db", LabelFault::kNone, LabelFault::kAsmKeyword},
      {"ld", LabelFault::kNone, LabelFault::kAsmKeyword},
      {"a", LabelFault::kNone, LabelFault::kAsmKeyword},
      {"hl", LabelFault::kNone, LabelFault::kAsmKeyword},
      {"nz", LabelFault::kNone, LabelFault::kAsmKeyword},
      {"SECTION", LabelFault::kNone, LabelFault::kAsmKeyword},
      {"Bank", LabelFault::kNone, LabelFault::kAsmKeyword},
      {"opt", LabelFault::kNone, LabelFault::kAsmKeyword},
      // C's keywords come first where a word is both.
      {"for", LabelFault::kKeyword, LabelFault::kKeyword},
      {"FOR", LabelFault::kNone, LabelFault::kAsmKeyword},
      // Near the words, but none of them.
      {"dbx", LabelFault::kNone, LabelFault::kNone},
      {"d", LabelFault::kNone, LabelFault::kAsmKeyword},
      {"f", LabelFault::kNone, LabelFault::kNone},
      {"ADC1", LabelFault::kNone, LabelFault::kNone},
      {"SECTIONS", LabelFault::kNone, LabelFault::kNone},
      {"hl_", LabelFault::kNone, LabelFault::kNone},
      {"charset", LabelFault::kNone, LabelFault::kNone},
      {"x__y", LabelFault::kNone, LabelFault::kNone},
      {"x__", LabelFault::kNone, LabelFault::kNone},
      {"Int", LabelFault::kNone, LabelFault::kNone},
      {"bool_", LabelFault::kNone, LabelFault::kNone},
      {"tiles2", LabelFault::kNone, LabelFault::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckLabel(c.label, Format::kC), c.inC) << c.label << " in C";
    EXPECT_EQ(CheckLabel(c.label, Format::kAsm), c.inAsm) << c.label << " in assembler";
  }
}

// RGBDS 1.0's keywords, typed here from its lexer's list: each is refused as
// an assembler label whatever its letter case, and stays a label for C.
TEST(AsmNames, EveryRgbdsKeywordInAnyCase) {
  // The words are separated by single spaces across the joined literals, so each line but the last
  // has to end in a space. Without it, the last word of one line and the first of the next would
  // fuse.
  const std::string words =
      "ADC ADD AND BIT CALL CCF CPL CP DAA DEC DI EI HALT INC JP JR LD LDI LDD LDH NOP OR POP "
      "PUSH RES RETI RET RLCA RLC RLA RL RRC RRCA RRA RR RST SBC SCF SET SLA SRA SRL STOP SUB "
      "SWAP XOR NZ Z NC AF BC DE HL SP HLD HLI A B C D E H L DEF FRAGMENT BANK ALIGN SIZEOF "
      "STARTOF ROUND CEIL FLOOR DIV MUL FMOD POW LOG SIN COS TAN ASIN ACOS ATAN ATAN2 HIGH LOW "
      "ISCONST BITWIDTH TZCOUNT BYTELEN READFILE STRBYTE STRCAT STRCHAR STRCMP STRFIND STRFMT "
      "STRIN STRLEN STRLWR STRRFIND STRRIN STRRPL STRSLICE STRSUB STRUPR CHARCMP CHARLEN "
      "CHARSIZE CHARSUB CHARVAL INCHARMAP REVCHAR INCLUDE PRINT PRINTLN EXPORT DS DB DW DL "
      "SECTION ENDSECTION PURGE RSRESET RSSET INCBIN CHARMAP NEWCHARMAP SETCHARMAP PUSHC POPC "
      "FAIL WARN FATAL ASSERT STATIC_ASSERT MACRO ENDM SHIFT REPT FOR ENDR BREAK LOAD ENDL IF "
      "ELSE ELIF ENDC UNION NEXTU ENDU WRAM0 VRAM ROMX ROM0 HRAM WRAMX SRAM OAM RB RW EQU EQUS "
      "REDEF PUSHS POPS PUSHO POPO OPT";
  std::istringstream in(words);
  int count = 0;
  for (std::string word; in >> word; ++count) {
    std::string lower = word;
    std::string mixed = word;
    // `mixed` keeps the capitals at even positions and takes small letters at odd ones: "ADC"
    // gives "AdC". A one-letter word stays as it is. The cast to unsigned char is there because
    // tolower is undefined for negative values other than EOF.
    for (std::size_t i = 0; i < word.size(); ++i) {
      lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
      if (i % 2 == 1) mixed[i] = lower[i];
    }
    EXPECT_EQ(CheckLabel(word, Format::kAsm), LabelFault::kAsmKeyword) << word;
    // Only a refusal is asked for here, not kAsmKeyword: in small letters some of the words, such
    // as "for", "if" and "union", are C keywords too, and those report kKeyword.
    EXPECT_NE(CheckLabel(lower, Format::kAsm), LabelFault::kNone) << lower;
    EXPECT_NE(CheckLabel(mixed, Format::kAsm), LabelFault::kNone) << mixed;
    // The match has to be on the whole label, so a word with one more character behind it is an
    // ordinary name.
    EXPECT_EQ(CheckLabel(word + "_", Format::kAsm), LabelFault::kNone) << word << "_";
    // In capitals none of these words is a C keyword, as C's keywords are case-sensitive.
    EXPECT_EQ(CheckLabel(word, Format::kC), LabelFault::kNone) << word;
  }
  // A word missing from the list would make nothing in the loop fail, so the number of words is
  // checked as well. It has to change together with the list.
  EXPECT_EQ(count, 171) << "the list above lost or gained a word";
}

// The name is written between double quotes in an #include line. Quotes of either kind,
// backslashes and control characters can't stand there, and neither can a trigraph, which a C
// compiler may replace before it reads the line.
TEST(CNames, HeaderNamesThatFitAnInclude) {
  struct Case {
    std::string name;
    bool fits;
  };
  const Case cases[] = {
      {"tiles.h", true},
      {"My Tiles.h", true},
      {"\xc3\xa9.h", true},
      {"B:x.h", true},
      {"a?b.h", true},
      {"a??b.h", true},
      {"a?\?.h", true},
      {"a\"b.h", false},
      {"a'b.h", false},
      {"a\\b.h", false},
      {"a\nb.h", false},
      {"a\rb.h", false},
      {"a\tb.h", false},
      {"a\x7f"
       "b.h",
       false},
      {std::string("a\0b.h", 5), false},
      {"a?\?/b.h", false},
      {"a?\?=b.h", false},
      {"a?\?-.h", false},
      {"a?\?'.h", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsIncludeName(c.name), c.fits) << c.name;
  }
}

// Byte i holds i modulo 256, so the expected text can be worked out from the position. Tile 17
// starts at byte 272, which is 0x110, and so reads 0x10 to 0x1F; tile 255 starts at 4080, 0xFF0,
// and reads 0xF0 to 0xFF.
CharSet CountingSet() {
  CharSet set;
  for (std::size_t i = 0; i < kCharSetBytes; ++i) {
    set.bytes[i] = static_cast<uint8_t>(i);
  }
  return set;
}

// getline drops each '\n' and gives no empty last line when the text ends in one, so the line
// counts below don't include one. A '\r' would stay in its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

TEST(Sources, CSourceHasOneLineATileUnderItsLabel) {
  const std::string text = FormatCSource(CountingSet(), "font", "font.h");
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 2u + 1 + 1 + 1 + 256 + 1);
  EXPECT_EQ(lines[2], "#include \"font.h\"");
  EXPECT_EQ(lines[4], "const unsigned char font[4096] = {");
  EXPECT_EQ(lines[5 + 17],
            "  0x10,0x11,0x12,0x13,0x14,0x15,0x16,0x17,0x18,0x19,0x1A,0x1B,0x1C,0x1D,0x1E,0x1F, "
            "/* tile 17 */");
  EXPECT_EQ(lines.back(), "};");
  // Line ends are a bare '\n' on every platform; the whole text is searched, so a '\r' anywhere
  // fails.
  EXPECT_EQ(text.find('\r'), std::string::npos);

  const std::string header = FormatCHeader("font");
  // The newlines on both sides make this match a whole line, so extra text before or after the
  // definition would fail.
  EXPECT_NE(header.find("\n#define font_TILE_COUNT 256\n"), std::string::npos) << header;
  EXPECT_NE(header.find("\nextern const unsigned char font[4096];\n"), std::string::npos) << header;
}

TEST(Sources, AssemblerSourceHasOneDbLineATile) {
  const std::vector<std::string> lines = Lines(FormatAsmSource(CountingSet(), "tiles"));
  ASSERT_EQ(lines.size(), 2u + 1 + 256);
  EXPECT_EQ(lines[2], "tiles:");
  EXPECT_EQ(lines[3 + 255],
            "\tdb $F0,$F1,$F2,$F3,$F4,$F5,$F6,$F7,$F8,$F9,$FA,$FB,$FC,$FD,$FE,$FF ; tile 255");
  // rfind with position 0 can match only at the start of the line, so this asks whether the line
  // begins with the text.
  for (std::size_t k = 3; k < lines.size(); ++k) {
    ASSERT_EQ(lines[k].rfind("\tdb $", 0), 0u) << lines[k];
  }
}

// Tile 17 with its four colours in the corners and colour 3 at (3, 5).
CharSet MarkedSet() {
  // The set is used as blank before any pixel is set. The arguments are tile, x, y and colour;
  // corners (7, 0) and (0, 7) get different colours, so swapping x and y would show.
  CharSet set;
  SetPixel(set, 17, 0, 0, 0);
  SetPixel(set, 17, 7, 0, 1);
  SetPixel(set, 17, 0, 7, 2);
  SetPixel(set, 17, 7, 7, 3);
  SetPixel(set, 17, 3, 5, 3);
  return set;
}

TEST(ImageFromSetTest, PlacesTileCAtColumnCModN) {
  for (const int columns : kColumnChoices) {
    const GreyImage image = ImageFromSet(MarkedSet(), columns);
    ASSERT_EQ(image.width, 8 * columns);
    ASSERT_EQ(image.height, 8 * (256 / columns));
    // With 16 columns, for example, tile 17 is in column 1 of row 1, so its top left pixel is (8,
    // 8).
    const int left = 8 * (17 % columns);
    const int top = 8 * (17 / columns);
    // Takes a pixel position inside tile 17 and finds it in the row-by-row image. Levels run
    // opposite to colour numbers: the level is 3 minus the colour.
    auto level = [&](int x, int y) {
      return image.levels[static_cast<std::size_t>(top + y) * image.width + left + x];
    };
    EXPECT_EQ(level(0, 0), 3) << columns << " columns";  // colour 0 is white
    EXPECT_EQ(level(7, 0), 2) << columns << " columns";
    EXPECT_EQ(level(0, 7), 1) << columns << " columns";
    EXPECT_EQ(level(7, 7), 0) << columns << " columns";
    EXPECT_EQ(level(3, 5), 0) << columns << " columns";
    // Of the five marked pixels, one has colour 0 and is white like the background, so exactly
    // four levels differ from 3. A pixel drawn in any other tile would change the count.
    EXPECT_EQ(std::count(image.levels.begin(), image.levels.end(), 3),
              static_cast<long>(image.levels.size()) - 4)
        << columns << " columns";
  }
}

// What reading an image into a set that held other tiles gave.
struct ReadImage {
  // On failure `fault` holds the message, and `set` must still be the random one it began with.
  bool ok = false;
  CharSet set;
  int tiles = 0;
  std::string fault;
};

ReadImage Read(const RgbaImage& image,
               const std::optional<std::array<Rgb, 4>>& palette = std::nullopt) {
  ReadImage result;
  // Starting from random tiles shows both rules: a successful read has to blank the tiles the
  // image doesn't reach, and a refused one has to leave the set alone. The refusal test compares
  // with RandomSet(3), so the seed has to be the same in both places.
  result.set = RandomSet(3);
  result.ok = SetFromImage(image, palette, result.set, result.tiles, result.fault);
  return result;
}

RgbaImage Image(int width, int height, Rgb fill) {
  return {width, height, FilledRgba(width, height, fill)};
}

TEST(SetFromImageTest, GreysAreBinnedWhiteFirst) {
  struct Case {
    uint8_t grey;
    PixelColor colour;
  };
  // Each bin is 64 greys wide, so the colour is 3 minus grey / 64: 192 / 64 is 3 and gives 0,
  // while 191 / 64 is 2 and gives 1. The cases stand on both sides of each border.
  const Case cases[] = {{255, 0}, {192, 0}, {191, 1}, {170, 1}, {128, 1}, {127, 2},
                        {85, 2},  {64, 2},  {63, 3},  {1, 3},   {0, 3}};
  // All of them in one image: more than four greys are still one set.
  RgbaImage image = Image(16, 8, {255, 255, 255});
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const uint8_t v = cases[k].grey;
    PutRgba(image.pixels, image.width, static_cast<int>(k), 0, {v, v, v});
  }
  const ReadImage read = Read(image);
  ASSERT_TRUE(read.ok) << read.fault;
  EXPECT_EQ(read.tiles, 2);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    // The eleven greys run along the top row over two tiles, so case 8 is pixel 0 of tile 1. The
    // unary plus in the message prints the grey as a number rather than a character.
    EXPECT_EQ(GetPixel(read.set, static_cast<int>(k / 8), static_cast<int>(k % 8), 0),
              cases[k].colour)
        << "grey " << +cases[k].grey;
  }
  // The image has two tiles, so the others must have been blanked. The diagonal touches each row
  // and column of a tile, which is enough to notice random tiles left over.
  for (int c = 2; c < kCharCount; ++c) {
    for (int y = 0; y < 8; ++y) {
      ASSERT_EQ(GetPixel(read.set, c, y, y), 0) << "tile " << c << " is not blank";
    }
  }
}

TEST(SetFromImageTest, ColoursGoLightestFirst) {
  // The colours appear neither in light nor in dark order, so numbering them by first appearance
  // would fail. Yellow gets 0, green 1, red 2 and blue 3.
  RgbaImage image = Image(8, 8, {0, 0, 255});     // blue, the darkest
  PutRgba(image.pixels, 8, 1, 0, {255, 255, 0});  // yellow, the lightest
  PutRgba(image.pixels, 8, 2, 0, {0, 255, 0});    // green
  PutRgba(image.pixels, 8, 3, 0, {255, 0, 0});    // red
  const ReadImage read = Read(image);
  ASSERT_TRUE(read.ok) << read.fault;
  EXPECT_EQ(GetPixel(read.set, 0, 0, 0), 3);
  EXPECT_EQ(GetPixel(read.set, 0, 1, 0), 0);
  EXPECT_EQ(GetPixel(read.set, 0, 2, 0), 1);
  EXPECT_EQ(GetPixel(read.set, 0, 3, 0), 2);
  EXPECT_EQ(GetPixel(read.set, 0, 0, 7), 3);
}

// As for a Game Boy sprite: transparent is colour 0, and the opaque colours
// take 1, 2 and 3, lightest first. Alpha below 128 is transparent.
TEST(SetFromImageTest, WithTransparencyTheOpaqueColoursStartAtOne) {
  struct Pixel {
    Rgb colour;
    uint8_t alpha;
  };
  struct Case {
    const char* what;
    Pixel fill;  // all of the tile but the first row
    PixelColor fillColour;
    std::vector<Pixel> row;  // the first row, from the left
    std::vector<PixelColor> rowColours;
    std::optional<std::array<Rgb, 4>> palette;
    const char* fault;  // nullptr when it must be read
  };
  const Rgb white{255, 255, 255};
  const Rgb black{0, 0, 0};
  const Rgb red{255, 0, 0};
  const Rgb green{0, 255, 0};
  const Rgb blue{0, 0, 255};
  // This order is deliberately not by lightness: black is 0 and white is 1. Numbering by lightness
  // would give other results.
  const std::array<Rgb, 4> palette = {black, white, red, blue};
  // Fully or partly transparent pixels don't count as a colour, whatever their RGB is: the red
  // fill with alpha 0 takes no number. The numbers go by rank, not by darkness, so black alone
  // gets 1. With a palette an opaque pixel may be colour 0 as well, as black is here.
  const Case cases[] = {
      // Without transparency the two light greys would both be colour 0.
      {"greys are not binned",
       {red, 0},
       0,
       {{white, 255}, {{250, 250, 250}, 255}, {black, 255}},
       {1, 2, 3},
       std::nullopt,
       nullptr},
      {"colours",
       {red, 0},
       0,
       {{blue, 255}, {{255, 255, 0}, 255}, {red, 255}},
       {3, 1, 2},
       std::nullopt,
       nullptr},
      {"one opaque colour",
       {white, 0},
       0,
       {{black, 255}, {black, 255}},
       {1, 1},
       std::nullopt,
       nullptr},
      {"alpha 127 is transparent, 128 opaque",
       {white, 255},
       1,
       {{black, 127}, {black, 128}, {{170, 170, 170}, 254}},
       {0, 3, 2},
       std::nullopt,
       nullptr},
      {"no alpha below 128: no transparency, greys binned",
       {white, 200},
       0,
       {{black, 128}, {{170, 170, 170}, 255}},
       {3, 1},
       std::nullopt,
       nullptr},
      // Green is not in the palette, but no pixel of it is opaque.
      {"--palette decides every opaque colour",
       {green, 100},
       0,
       {{white, 255}, {black, 255}, {red, 255}, {blue, 255}},
       {1, 0, 2, 3},
       palette,
       nullptr},
      {"four opaque colours",
       {red, 0},
       0,
       {{white, 255}, {{170, 170, 170}, 255}, {{85, 85, 85}, 255}, {black, 255}},
       {},
       std::nullopt,
       "has 4 colours besides its transparent pixels; with transparency a tile has at most 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RgbaImage image = Image(8, 8, c.fill.colour);
    // FilledRgba takes no alpha, so the fill is written again pixel by pixel with the case's own.
    // The first row has to come after it, or the fill would cover it.
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 8; ++y) PutRgba(image.pixels, 8, x, y, c.fill.colour, c.fill.alpha);
    }
    for (std::size_t x = 0; x < c.row.size(); ++x) {
      PutRgba(image.pixels, 8, static_cast<int>(x), 0, c.row[x].colour, c.row[x].alpha);
    }
    const ReadImage read = Read(image, c.palette);
    if (c.fault != nullptr) {
      EXPECT_FALSE(read.ok);
      EXPECT_EQ(read.fault, c.fault);
      continue;
    }
    ASSERT_TRUE(read.ok) << read.fault;
    for (std::size_t x = 0; x < c.rowColours.size(); ++x) {
      EXPECT_EQ(GetPixel(read.set, 0, static_cast<int>(x), 0), c.rowColours[x]) << "pixel " << x;
    }
    // Pixel (7, 7) is in the last row, which the case's first row never touches.
    EXPECT_EQ(GetPixel(read.set, 0, 7, 7), c.fillColour) << "the fill";
  }
}

TEST(SetFromImageTest, PaletteSetsTheOrder) {
  RgbaImage image = Image(8, 8, {0x11, 0x22, 0x33});
  PutRgba(image.pixels, 8, 1, 0, {0xff, 0xff, 0xff});
  // Black is colour 1 in this palette, but the pixel's alpha is 0, so it has to come out as 0:
  // transparency is decided before the palette is looked at.
  PutRgba(image.pixels, 8, 2, 0, {0, 0, 0}, 0);
  std::array<Rgb, 4> palette;
  // The '#' is optional for each colour separately, and the hex digits may be in either letter
  // case.
  ASSERT_TRUE(ParsePalette("#112233,000000,FfFfFf,808080", palette));
  const ReadImage read = Read(image, palette);
  ASSERT_TRUE(read.ok) << read.fault;
  EXPECT_EQ(GetPixel(read.set, 0, 0, 0), 0);
  EXPECT_EQ(GetPixel(read.set, 0, 1, 0), 2);
  EXPECT_EQ(GetPixel(read.set, 0, 2, 0), 0);

  // One step of red away from 0x112233. Colours are matched exactly, not to the nearest, and the
  // message gives the pixel's place and value.
  PutRgba(image.pixels, 8, 3, 3, {0x12, 0x22, 0x33});
  const ReadImage stray = Read(image, palette);
  EXPECT_FALSE(stray.ok);
  EXPECT_EQ(stray.fault, "pixel (3, 3) is 122233, which is not one of the palette's four colours");
}

TEST(SetFromImageTest, TilesGoRowByRow) {
  // Three tiles a row: tile 4 is the middle one of the second row.
  RgbaImage image = Image(24, 16, {255, 255, 255});
  // Pixel (14, 10) is in tile column 1 and tile row 1, so with three tiles a row it is tile 1 * 3
  // + 1 = 4, at (6, 2) inside it. Tile 1 lies straight above and must stay blank there.
  PutRgba(image.pixels, 24, 8 + 6, 8 + 2, {0, 0, 0});
  const ReadImage read = Read(image);
  ASSERT_TRUE(read.ok) << read.fault;
  EXPECT_EQ(read.tiles, 6);
  EXPECT_EQ(GetPixel(read.set, 4, 6, 2), 3);
  EXPECT_EQ(GetPixel(read.set, 1, 6, 2), 0);
}

TEST(SetFromImageTest, RefusesWhatCannotBeASet) {
  RgbaImage fiveColours = Image(8, 8, {0, 0, 0});
  const Rgb others[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  for (int k = 0; k < 4; ++k) {
    PutRgba(fiveColours.pixels, 8, k, 0, others[k]);
  }
  struct Case {
    const char* what;
    RgbaImage image;
    const char* fault;
  };
  // Both tile-count cases have sides that are multiples of 8, so only the product is at fault: 1 *
  // 257 and 32 * 32. The five colours are black and the four in `others`; since they aren't all
  // grey, they can't be binned.
  const Case cases[] = {
      {"9 wide", Image(9, 8, {0, 0, 0}), "is 9 pixels wide, which is not a multiple of 8"},
      {"12 high", Image(8, 12, {0, 0, 0}), "is 12 pixels high, which is not a multiple of 8"},
      {"257 tiles", Image(8, 8 * 257, {0, 0, 0}),
       "holds 257 tiles (1 by 257); a set has at most 256"},
      {"32 by 32 tiles", Image(256, 256, {0, 0, 0}),
       "holds 1024 tiles (32 by 32); a set has at most 256"},
      {"five colours", fiveColours, "has 5 colours, not all of them grey; a tile has at most 4"},
  };
  for (const Case& c : cases) {
    const ReadImage read = Read(c.image);
    EXPECT_FALSE(read.ok) << c.what;
    EXPECT_EQ(read.fault, c.fault) << c.what;
    EXPECT_TRUE(SameSet(read.set, RandomSet(3))) << c.what << " changed the set";
  }
  // The limit itself is allowed, in one column of 256 tiles or one row of 256, so no shape is
  // required beyond whole tiles.
  EXPECT_TRUE(Read(Image(8, 8 * 256, {0, 0, 0})).ok);
  EXPECT_TRUE(Read(Image(2048, 8, {0, 0, 0})).ok);
}

TEST(PaletteText, FourHexColours) {
  std::array<Rgb, 4> palette;
  ASSERT_TRUE(ParsePalette("ffffff,#aaaaaa,555555,000000", palette));
  EXPECT_EQ(palette[1], (Rgb{0xaa, 0xaa, 0xaa}));
  // Exactly four colours of exactly six digits, with commas between them: three colours, a
  // trailing comma, five or seven digits, a letter beyond 'f' and spaces for commas are each
  // refused.
  for (const char* bad : {"", "ffffff,aaaaaa,555555", "ffffff,aaaaaa,555555,000000,",
                          "ffffff,aaaaaa,555555,00000", "fffffg,aaaaaa,555555,000000",
                          "ffffff aaaaaa 555555 000000", "ffffff,aaaaaa,555555,0000000"}) {
    EXPECT_FALSE(ParsePalette(bad, palette)) << bad;
  }
}

// The same colour for two colour numbers would leave its pixels' number to
// chance.
TEST(PaletteText, EachColourOnce) {
  struct Case {
    const char* text;
    const char* fault;  // "" when the colours differ
  };
  const Case cases[] = {
      {"ffffff,aaaaaa,555555,000000", ""},
      {"ffffff,aaaaaa,555555,fffffe", ""},
      {"ffffff,aaaaaa,FFFFFF,000000", "gives the colour #FFFFFF twice, as colours 0 and 2"},
      {"ffffff,000000,555555,000000", "gives the colour #000000 twice, as colours 1 and 3"},
      {"123456,123456,123456,123456", "gives the colour #123456 twice, as colours 0 and 1"},
  };
  for (const Case& c : cases) {
    std::array<Rgb, 4> palette;
    // ParsePalette accepts a repeated colour; finding it is left to CheckPaletteColoursDiffer, so
    // a caller needs both calls, in this order.
    ASSERT_TRUE(ParsePalette(c.text, palette)) << c.text;
    std::string fault;
    // An empty expected fault means the check must succeed and leave `fault` empty. Otherwise the
    // first equal pair is named, so four equal colours report 0 and 1. Colours are compared by
    // value, so "ffffff" and "FFFFFF" are the same, while "fffffe" is another.
    EXPECT_EQ(CheckPaletteColoursDiffer(palette, fault), *c.fault == '\0') << c.text;
    EXPECT_EQ(fault, c.fault) << c.text;
  }
}

}  // namespace
