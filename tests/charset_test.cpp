// The set's edits: the byte layout of a dot, the colour table, and the
// character and whole-set operations.
#include "charset/charset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "pc/pc.h"
#include "support/random_set.h"

namespace {

// Checks each edit by starting from a seeded random set, applying the edit and comparing the bytes
// with what the layout demands. A character takes 16 bytes, two for each row from the top; the
// first byte of a row holds bit 0 of each dot's colour and the second holds bit 1. SameBytes
// compares the whole table, so a stray write to another character is caught too.
bool SameBytes(const CharSet& a, const CharSet& b) {
  return std::memcmp(a.bytes, b.bytes, kCharSetBytes) == 0;
}

TEST(FillFromRomFont, BothPlanesTakeTheFontRow) {
  CharSet set = RandomSet(1);
  const uint8_t* font = GetRomFont();
  FillFromRomFont(set, font);
  for (int i = 0; i < kCharCount; ++i) {
    for (int r = 0; r < 8; ++r) {
      // The font has one byte a row and the set two, so row 2 of character 65 is font byte 522 and
      // must appear in set bytes 1044 and 1045.
      ASSERT_EQ(set.bytes[16 * i + 2 * r], font[8 * i + r]) << "char " << i << " row " << r;
      ASSERT_EQ(set.bytes[16 * i + 2 * r + 1], font[8 * i + r]) << "char " << i << " row " << r;
    }
  }
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      // Column 0 is the highest bit. A lit font dot sets its bit in both planes, which reads back
      // as colour 3.
      const bool lit = font[8 * 'A' + y] & (0x80 >> x);
      EXPECT_EQ(GetPixel(set, 'A', x, y), lit ? 3 : 0);
    }
  }
}

// Setting each colour over each colour, at both edge columns and a middle one:
// the two bytes of the row change only in the dot's bit.
TEST(SetPixel, EveryColourOverEveryColourTouchesOnlyTheDotsBit) {
  for (int x : {0, 3, 7}) {
    for (int from = 0; from < 4; ++from) {
      for (int to = 0; to < 4; ++to) {
        // The sum differs for each combination of x, from and to, so each one runs on different
        // surrounding bytes.
        CharSet set = RandomSet(static_cast<unsigned>(x * 16 + from * 4 + to));
        SetPixel(set, 77, x, 5, from);
        const CharSet before = set;
        SetPixel(set, 77, x, 5, to);
        EXPECT_EQ(GetPixel(set, 77, x, 5), to);
        const uint8_t m = static_cast<uint8_t>(0x80 >> x);
        for (std::size_t b = 0; b < kCharSetBytes; ++b) {
          const bool rowByte = b == 16 * 77 + 10 || b == 16 * 77 + 11;
          // In the two bytes of row 5 only the dot's own bit may differ: for x = 3 the mask is
          // 0x10 and keep is 0xEF. All other bytes are compared in full.
          const uint8_t keep = rowByte ? static_cast<uint8_t>(~m) : 0xFF;
          ASSERT_EQ(set.bytes[b] & keep, before.bytes[b] & keep) << "byte " << b;
        }
        EXPECT_EQ((set.bytes[16 * 77 + 10] & m) != 0, (to & 1) != 0);
        EXPECT_EQ((set.bytes[16 * 77 + 11] & m) != 0, (to & 2) != 0);
        if (from == to) {
          EXPECT_TRUE(SameBytes(set, before));
        }
      }
    }
  }
}

TEST(TogglePixel, SwapsColoursZeroWithThreeAndOneWithTwo) {
  // Toggling flips both colour bits, which is 3 minus the colour, so a second toggle must restore
  // the set.
  constexpr int kToggled[4] = {3, 2, 1, 0};
  for (int colour = 0; colour < 4; ++colour) {
    CharSet set = RandomSet(9);
    SetPixel(set, 200, 6, 7, colour);
    const CharSet before = set;
    TogglePixel(set, 200, 6, 7);
    EXPECT_EQ(GetPixel(set, 200, 6, 7), kToggled[colour]);
    TogglePixel(set, 200, 6, 7);
    EXPECT_TRUE(SameBytes(set, before));
  }
}

TEST(CharacterEdits, ClearNegateCopyPasteActOnExactlyOneCharacter) {
  const CharSet start = RandomSet(3);

  CharSet set = start;
  ClearChar(set, 255);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(set.bytes[16 * 255 + k], 0);
  // Character 255 is the last one, so the bytes before it are all the rest of the set.
  EXPECT_EQ(std::memcmp(set.bytes, start.bytes, 16 * 255), 0);

  NegateChar(set, 255);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(set.bytes[16 * 255 + k], 0xFF);
  // Two more negations go from 0xFF through 0 and back to 0xFF, hence colour 3 below.
  NegateChar(set, 255);
  NegateChar(set, 255);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(GetPixel(set, 255, x, 0), 3);

  set = start;
  NegateChar(set, 10);
  NegateChar(set, 10);
  EXPECT_TRUE(SameBytes(set, start));

  Clipboard clipboard;
  set = start;
  CopyChar(set, 4, clipboard);
  EXPECT_TRUE(SameBytes(set, start));
  PasteChar(clipboard, set, 200);
  // The second paste shows that pasting does not use up the clipboard.
  PasteChar(clipboard, set, 201);
  EXPECT_EQ(std::memcmp(set.bytes + 16 * 200, start.bytes + 16 * 4, 16), 0);
  EXPECT_EQ(std::memcmp(set.bytes + 16 * 201, start.bytes + 16 * 4, 16), 0);
  EXPECT_EQ(std::memcmp(set.bytes + 16 * 4, start.bytes + 16 * 4, 16), 0);

  CharSet cleared = start;
  ClearChar(cleared, 9);
  set = start;
  // A clipboard nothing was copied to pastes a blank character.
  PasteChar(Clipboard{}, set, 9);
  EXPECT_TRUE(SameBytes(set, cleared));
}

TEST(SwapHalves, MovesEveryCharacterByHalfTheSetAndIsItsOwnInverse) {
  const CharSet start = RandomSet(5);
  CharSet set = start;
  SwapHalves(set);
  for (int k = 0; k < kCharCount; ++k) {
    ASSERT_EQ(std::memcmp(set.bytes + 16 * (k ^ 0x80), start.bytes + 16 * k, 16), 0) << k;
  }
  // Fixed offsets check the ends without the XOR: character 0 lands at 16 * 128 = 2048 and
  // character 127 at 16 * 255 = 4080.
  EXPECT_EQ(std::memcmp(set.bytes + 2048, start.bytes, 16), 0);
  EXPECT_EQ(std::memcmp(set.bytes + 4080, start.bytes + 16 * 127, 16), 0);
  SwapHalves(set);
  EXPECT_TRUE(SameBytes(set, start));
}

}  // namespace
