// The built-in font is both the screen's text face and the starting tile set, so these checks
// guard what a reader relies on: bit order, blank cells, telling characters apart, spacing
// between letters, and box-drawing pieces that join when placed side by side.
#include "pc/pc.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr int kGlyphBytes = 8;

const uint8_t* Glyph(int code) { return GetRomFont() + code * kGlyphBytes; }

bool Lit(int code, int row, int col) { return (Glyph(code)[row] >> (7 - col)) & 1; }

bool IsBlank(int code) {
  for (int row = 0; row < kGlyphBytes; ++row) {
    if (Glyph(code)[row] != 0) {
      return false;
    }
  }
  return true;
}

bool SameGlyph(int a, int b) { return std::memcmp(Glyph(a), Glyph(b), kGlyphBytes) == 0; }

int Ink(int code) {
  int count = 0;
  for (int row = 0; row < kGlyphBytes; ++row) {
    count += std::popcount(Glyph(code)[row]);
  }
  return count;
}

int PixelsApart(int a, int b) {
  int count = 0;
  for (int row = 0; row < kGlyphBytes; ++row) {
    count += std::popcount(static_cast<uint8_t>(Glyph(a)[row] ^ Glyph(b)[row]));
  }
  return count;
}

// One edge of a cell as 8 bits, so that edges of different glyphs can be compared.
uint8_t TopEdge(int code) { return Glyph(code)[0]; }
uint8_t BottomEdge(int code) { return Glyph(code)[7]; }
uint8_t ColumnBits(int code, int col) {
  uint8_t bits = 0;
  for (int row = 0; row < kGlyphBytes; ++row) {
    bits = static_cast<uint8_t>((bits << 1) | (Lit(code, row, col) ? 1 : 0));
  }
  return bits;
}
uint8_t LeftEdge(int code) { return ColumnBits(code, 0); }
uint8_t RightEdge(int code) { return ColumnBits(code, 7); }

std::string Hex(int code) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", code);
  return text;
}

TEST(RomFontLayout, PixelOrderIsTopRowFirstAndBitSevenLeftmost) {
  // The half blocks pin the orientation: a swapped bit order or row order would mirror them.
  for (int row = 0; row < kGlyphBytes; ++row) {
    EXPECT_EQ(Glyph(0xDD)[row], 0xF0) << "left half, row " << row;
    EXPECT_EQ(Glyph(0xDE)[row], 0x0F) << "right half, row " << row;
    EXPECT_EQ(Glyph(0xDF)[row], row < 4 ? 0xFF : 0x00) << "upper half, row " << row;
    EXPECT_EQ(Glyph(0xDC)[row], row < 4 ? 0x00 : 0xFF) << "lower half, row " << row;
    EXPECT_EQ(Glyph(0xDB)[row], 0xFF) << "full block, row " << row;
  }
}

TEST(RomFontLayout, NullSpaceAndFinalCodeAreBlank) {
  EXPECT_TRUE(IsBlank(0x00));
  EXPECT_TRUE(IsBlank(0x20));
  EXPECT_TRUE(IsBlank(0xFF));
}

TEST(RomFontLegibility, EveryPrintableAsciiGlyphHasInk) {
  for (int code = 0x21; code <= 0x7E; ++code) {
    EXPECT_FALSE(IsBlank(code)) << "'" << static_cast<char>(code) << "'";
  }
}

TEST(RomFontLegibility, NoTwoGlyphsAreIdenticalApartFromTheBlanks) {
  // Catches a glyph pasted over another while editing the table.
  for (int a = 1; a <= 0xFE; ++a) {
    for (int b = a + 1; b <= 0xFE; ++b) {
      if (a == 0x20 || b == 0x20) {
        continue;
      }
      EXPECT_FALSE(SameGlyph(a, b)) << Hex(a) << " and " << Hex(b) << " are identical";
    }
  }
}

TEST(RomFontLegibility, LookAlikesDifferByMoreThanAStrayPixel) {
  // Being different is not enough: at 1:1 a one- or two-pixel difference is easily missed, so
  // the characters people confuse must differ clearly. Punctuation pairs are told apart by
  // their tails, which are necessarily small.
  const std::array<std::pair<char, char>, 13> letterPairs = {{{'0', 'O'},
                                                              {'0', 'o'},
                                                              {'1', 'l'},
                                                              {'1', 'I'},
                                                              {'l', 'I'},
                                                              {'l', '|'},
                                                              {'I', '|'},
                                                              {'1', '|'},
                                                              {'!', '|'},
                                                              {'5', 'S'},
                                                              {'8', 'B'},
                                                              {'2', 'Z'},
                                                              {'!', 'i'}}};
  for (const auto& [a, b] : letterPairs) {
    EXPECT_GE(PixelsApart(a, b), 4) << "'" << a << "' vs '" << b << "'";
  }
  const std::array<std::pair<char, char>, 3> markPairs = {{{',', '.'}, {';', ':'}, {'\'', '`'}}};
  for (const auto& [a, b] : markPairs) {
    EXPECT_GE(PixelsApart(a, b), 2) << "'" << a << "' vs '" << b << "'";
  }
}

TEST(RomFontSpacing, LettersAndDigitsLeaveColumnSevenClear) {
  for (int code = 0; code < 256; ++code) {
    const bool alphanumeric = (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
                              (code >= 'a' && code <= 'z');
    if (!alphanumeric) {
      continue;
    }
    for (int row = 0; row < kGlyphBytes; ++row) {
      EXPECT_FALSE(Lit(code, row, 7)) << "'" << static_cast<char>(code) << "' row " << row;
    }
  }
}

TEST(RomFontSpacing, OnlyDescendersReachTheBottomRow) {
  // Row 7 keeps one text line off the next, so among letters and digits only the descenders
  // may hang into it.
  const std::string descenders = "gjpqy";
  for (int code = 0x21; code <= 0x7E; ++code) {
    const char ch = static_cast<char>(code);
    const bool alphanumeric =
        (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    if (alphanumeric) {
      const bool descender = descenders.find(ch) != std::string::npos;
      EXPECT_EQ(BottomEdge(code) != 0, descender) << "'" << ch << "'";
    }
  }
  // Underscores in neighbouring cells must run together into one line.
  EXPECT_EQ(BottomEdge('_'), 0xFF);
}

// Which sides of the cell a box-drawing glyph's lines leave through, and whether each is a
// single (1) or double (2) line; 0 means that side stays empty.
struct BoxArms {
  int code;
  int up;
  int down;
  int left;
  int right;
};

constexpr BoxArms kBoxGlyphs[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0},
    {0xB7, 0, 2, 1, 0}, {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0},
    {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0}, {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0},
    {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1}, {0xC2, 0, 1, 1, 1},
    {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2},
    {0xCB, 0, 2, 2, 2}, {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2},
    {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1}, {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1},
    {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2}, {0xD6, 0, 2, 0, 1},
    {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

TEST(RomFontBoxDrawing, StraightLinesRunEdgeToEdge) {
  EXPECT_NE(TopEdge(0xB3), 0);
  EXPECT_EQ(TopEdge(0xB3), BottomEdge(0xB3)) << "'│' must join the one below it";
  EXPECT_NE(TopEdge(0xBA), 0);
  EXPECT_EQ(TopEdge(0xBA), BottomEdge(0xBA)) << "'║' must join the one below it";
  EXPECT_NE(LeftEdge(0xC4), 0);
  EXPECT_EQ(LeftEdge(0xC4), RightEdge(0xC4)) << "'─' must join the one beside it";
  EXPECT_NE(LeftEdge(0xCD), 0);
  EXPECT_EQ(LeftEdge(0xCD), RightEdge(0xCD)) << "'═' must join the one beside it";
  // Single and double must be told apart at the seam, or a mixed frame would look broken.
  EXPECT_NE(TopEdge(0xB3), TopEdge(0xBA));
  EXPECT_NE(LeftEdge(0xC4), LeftEdge(0xCD));
}

TEST(RomFontBoxDrawing, EveryPieceMeetsItsNeighboursWhereTheStraightLinesDo) {
  // Whatever the line geometry, a piece joins seamlessly exactly when each edge it leaves
  // through matches the matching straight line's edge, and every other edge is empty.
  const uint8_t vertical[3] = {0, TopEdge(0xB3), TopEdge(0xBA)};
  const uint8_t horizontal[3] = {0, LeftEdge(0xC4), LeftEdge(0xCD)};
  for (const BoxArms& box : kBoxGlyphs) {
    EXPECT_EQ(TopEdge(box.code), vertical[box.up]) << Hex(box.code) << " top edge";
    EXPECT_EQ(BottomEdge(box.code), vertical[box.down]) << Hex(box.code) << " bottom edge";
    EXPECT_EQ(LeftEdge(box.code), horizontal[box.left]) << Hex(box.code) << " left edge";
    EXPECT_EQ(RightEdge(box.code), horizontal[box.right]) << Hex(box.code) << " right edge";
  }
}

TEST(RomFontBoxDrawing, IntegralHalvesJoin) {
  EXPECT_NE(BottomEdge(0xF4), 0);
  EXPECT_EQ(BottomEdge(0xF4), TopEdge(0xF5));
}

TEST(RomFontBoxDrawing, ShadesTileAndGetDarker) {
  EXPECT_LT(0, Ink(0xB0));
  EXPECT_LT(Ink(0xB0), Ink(0xB1));
  EXPECT_LT(Ink(0xB1), Ink(0xB2));
  EXPECT_LT(Ink(0xB2), 64);
  // A run of shade cells must not show a seam: the pattern repeats every 2 rows and its
  // left half matches its right half.
  for (int code = 0xB0; code <= 0xB2; ++code) {
    for (int row = 0; row < kGlyphBytes; ++row) {
      const uint8_t bits = Glyph(code)[row];
      EXPECT_EQ(bits, Glyph(code)[row % 2]) << Hex(code) << " row " << row;
      EXPECT_EQ(bits >> 4, bits & 0x0F) << Hex(code) << " row " << row;
    }
  }
}

TEST(RomFontPictures, InverseBulletAndCircleAreNegatives) {
  for (int row = 0; row < kGlyphBytes; ++row) {
    EXPECT_EQ(Glyph(0x08)[row], static_cast<uint8_t>(~Glyph(0x07)[row])) << "row " << row;
    EXPECT_EQ(Glyph(0x0A)[row], static_cast<uint8_t>(~Glyph(0x09)[row])) << "row " << row;
  }
}

}  // namespace
