// The fixed screen, the dot table, the overview and the character cursor,
// compared pixel by pixel with a model of the layout.
#include "screen/layout.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pc/pc.h"
#include "support/editor_fixture.h"
#include "support/pixel_model.h"

namespace {

using Layout = EditorFixture;

uint8_t Pixel(int x, int y) { return gPc.framebuffer[y * kScreenWidth + x]; }

// Zeros, 0xFF bytes and noise in turn, so both ends of the colour range and
// mixed rows all appear across the grid.
void FillMixedSet(CharSet& set, unsigned seed) {
  std::mt19937 rng(seed);
  for (int c = 0; c < kCharCount; ++c) {
    for (int b = 0; b < kCharBytes; ++b) {
      set.bytes[16 * c + b] = c % 3 == 0 ? 0x00 : c % 3 == 1 ? 0xFF : static_cast<uint8_t>(rng());
    }
  }
}

TEST(DotTable, EachEntryIsTheColourOfThatPixelOfTheRow) {
  ASSERT_TRUE(BuildDotTable());
  const uint8_t* table = gLayout.dotTable;
  const uint8_t block0At80[8] = {17, 16, 16, 16, 16, 16, 16, 16};
  const uint8_t block1At0[8] = {16, 16, 16, 16, 16, 16, 16, 18};
  for (int p = 0; p < 8; ++p) {
    EXPECT_EQ(table[8 * 0x80 + p], block0At80[p]) << p;
    EXPECT_EQ(table[kDotTableBlockBytes * 1 + p], block1At0[p]) << p;
  }
  for (int h = 0; h < 256; ++h) {
    for (int l = 0; l < 256; ++l) {
      for (int p = 0; p < 8; ++p) {
        const int expected = 16 + 2 * ((h >> (7 - p)) & 1) + ((l >> (7 - p)) & 1);
        ASSERT_EQ(table[kDotTableBlockBytes * h + 8 * l + p], expected)
            << "h " << h << " l " << l << " p " << p;
      }
    }
  }
  FreeDotTable();
}

TEST_F(Layout, StaticScreenIsTheFixedLayoutOverWhateverWasThere) {
  FillMixedSet(*gEditor.charSet, 7);
  gEditor.currentChar = 130;
  pixel_model::FillPattern(gPc.framebuffer.data());
  DrawStaticScreen(*gEditor.charSet, gEditor.currentChar);
  Frame expected{};
  pixel_model::StaticScreen(expected, *gEditor.charSet, 130);
  EXPECT_EQ(FrameDiff(CurrentFrame(), expected), "");

  struct PixelFact {
    int x, y;
    uint8_t colour;
  };
  const PixelFact facts[] = {
      {2, 112, FrameColor}, {3, 113, 16},         {11, 117, 16},          {12, 118, FrameColor},
      {3, 137, 19},         {0, 143, BodyColor},  {143, 143, FrameColor}, {177, 177, FrameColor},
      {0, 144, BarColor},   {319, 176, BarColor}, {0, 0, BarColor},       {319, 7, BarColor},
      {0, 8, BodyColor},    {0, 177, BodyColor},  {319, 199, BodyColor},  {60, 60, BodyColor},
  };
  for (const PixelFact& f : facts) {
    EXPECT_EQ(Pixel(f.x, f.y), f.colour) << "(" << f.x << ", " << f.y << ")";
  }
}

TEST_F(Layout, OverviewShowsEveryCharacterInItsFrame) {
  ShowCharCursor(false, gEditor.currentChar);
  FillMixedSet(*gEditor.charSet, 11);
  pixel_model::FillPattern(gPc.framebuffer.data());
  Frame expected = CurrentFrame();
  DrawOverview(*gEditor.charSet);
  pixel_model::Overview(expected, *gEditor.charSet);
  EXPECT_EQ(FrameDiff(CurrentFrame(), expected), "");
  // The two ends of the range, spelled out: zeros are all 16, 0xFF all 19.
  for (int c : {0, 1, 255}) {
    for (int j = 0; j < 8; ++j) {
      for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(Pixel(pixel_model::CharLeft(c) + k, pixel_model::CharTop(c) + j),
                  c == 1 ? 19 : 16)
            << "char " << c;
      }
    }
  }
}

TEST_F(Layout, OverviewCharRedrawsThatCharacterAlone) {
  ShowCharCursor(false, gEditor.currentChar);
  for (int c : {0, 31, 77, 224, 255}) {
    pixel_model::FillPattern(gPc.framebuffer.data());
    Frame expected = CurrentFrame();
    for (int b = 0; b < kCharBytes; ++b) {
      gEditor.charSet->bytes[16 * c + b] = static_cast<uint8_t>(0x5A ^ (b * 29));
    }
    DrawOverviewChar(*gEditor.charSet, c);
    pixel_model::OverviewChar(expected, *gEditor.charSet, c);
    EXPECT_EQ(FrameDiff(CurrentFrame(), expected), "") << "char " << c;
  }
}

// The cursor over a screen of pattern values: what it saves and puts back
// is then visible pixel for pixel.
class CharCursor : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    ShowCharCursor(false, gEditor.currentChar);
    pixel_model::FillPattern(gPc.framebuffer.data());
    pattern_ = CurrentFrame();
  }

  void ShowAt(int c) {
    gEditor.currentChar = static_cast<uint16_t>(c);
    ShowCharCursor(true, gEditor.currentChar);
  }

  // The pattern with the cursor's outline around character c.
  Frame PatternWithCursorAt(int c) const {
    Frame f = pattern_;
    pixel_model::CharCursor(f, c);
    return f;
  }

  Frame pattern_{};
};

TEST_F(CharCursor, FirstShowRestoresNothingAndOutlinesTheCharacter) {
  // A stale record from before the hide must not come back.
  gLayout.charCursorBlock.x = 200;
  gLayout.charCursorBlock.y = 20;
  ShowAt(0);
  EXPECT_EQ(FrameDiff(CurrentFrame(), PatternWithCursorAt(0)), "");
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Pixel(31 + i, 43), CursorColor);
    EXPECT_EQ(Pixel(40, 43 + i), CursorColor);
    EXPECT_EQ(Pixel(31 + i, 52), CursorColor);
  }
}

TEST_F(CharCursor, OutlinesLieOnePixelOutsideTheCharacter) {
  struct Place {
    int c, left, top;
  };
  for (const Place p : {Place{0, 31, 43}, Place{31, 279, 43}, Place{32, 31, 51},
                        Place{255, 279, 99}, Place{100, 63, 67}}) {
    ShowAt(p.c);
    Frame expected = pattern_;
    pixel_model::Outline(expected, p.left, p.top, 10, 10, CursorColor);
    EXPECT_EQ(FrameDiff(CurrentFrame(), expected), "") << "char " << p.c;
    ShowCharCursor(false, gEditor.currentChar);
    EXPECT_EQ(FrameDiff(CurrentFrame(), pattern_), "") << "char " << p.c;
  }
}

TEST_F(CharCursor, MovingRestoresTheOldPlaceAndSavesTheNew) {
  ShowAt(31);
  ShowAt(32);
  EXPECT_EQ(FrameDiff(CurrentFrame(), PatternWithCursorAt(32)), "");
  // Around the grid's wrap: 255 to 0 and back.
  ShowAt(255);
  ShowAt(0);
  ShowAt(255);
  EXPECT_EQ(FrameDiff(CurrentFrame(), PatternWithCursorAt(255)), "");
  ShowCharCursor(false, gEditor.currentChar);
  EXPECT_EQ(FrameDiff(CurrentFrame(), pattern_), "");
}

TEST_F(CharCursor, SecondHideRestoresNothingAndSecondShowChangesNothing) {
  ShowAt(77);
  const Frame once = CurrentFrame();
  ShowAt(77);
  EXPECT_EQ(FrameDiff(CurrentFrame(), once), "");

  ShowCharCursor(false, gEditor.currentChar);
  EXPECT_EQ(FrameDiff(CurrentFrame(), pattern_), "");
  // What is drawn under a hidden cursor stays when it is hidden again.
  FillBox(60, 59, 10, 10, BarColor);
  const Frame redrawn = CurrentFrame();
  ShowCharCursor(false, gEditor.currentChar);
  EXPECT_EQ(FrameDiff(CurrentFrame(), redrawn), "");
}

// On the real overview the outline covers the frame's line and the edge
// pixels of the neighbours; hiding gives all of them back.
TEST_F(Layout, CharCursorGivesBackTheFrameAndTheNeighbours) {
  ShowCharCursor(false, gEditor.currentChar);
  Frame overview = CurrentFrame();
  pixel_model::Overview(overview, *gEditor.charSet);
  ASSERT_EQ(FrameDiff(CurrentFrame(), overview), "");
  for (int c : {0, 31, 224, 255, 100}) {
    gEditor.currentChar = static_cast<uint16_t>(c);
    ShowCharCursor(true, gEditor.currentChar);
    Frame shown = overview;
    pixel_model::CharCursor(shown, c);
    EXPECT_EQ(FrameDiff(CurrentFrame(), shown), "") << "char " << c;
  }
  ShowCharCursor(false, gEditor.currentChar);
  EXPECT_EQ(FrameDiff(CurrentFrame(), overview), "");
}

}  // namespace
