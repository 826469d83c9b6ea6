// The drawing primitives against a pixel model: exactly which pixels each one
// sets, which it must leave alone, and the two bars' text placement.
#include "screen/draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "pc/pc.h"
#include "support/pixel_model.h"
#include "support/scripted_pc.h"

namespace {

// A screen of pattern values none of the primitives write, so every pixel
// they set or keep can be told apart.
class DrawPrimitives : public ::testing::Test {
 protected:
  void SetUp() override { StartOver(); }

  // A fresh pattern screen, and the model agreeing with it; a loop over cases
  // starts each case with this.
  void StartOver() {
    ResetScriptedPc();
    BindDrawing(gPc.framebuffer.data(), GetRomFont());
    pixel_model::FillPattern(gPc.framebuffer.data());
    expected_ = gPc.framebuffer;
  }

  void TearDown() override { BindDrawing(nullptr, nullptr); }

  static int ChangedPixels(const Frame& before) {
    int count = 0;
    for (int i = 0; i < kScreenBytes; ++i) count += gPc.framebuffer[i] != before[i];
    return count;
  }

  // "" when the screen is the model picture, else where it is not.
  std::string DiffFromExpected() const { return FrameDiff(gPc.framebuffer, expected_); }

  Frame expected_{};
};

struct RectCase {
  int x, y, w, h;
  int outlinePixels;
};

TEST_F(DrawPrimitives, DrawFrameSetsTheOutlineAndLeavesTheInside) {
  const RectCase cases[] = {
      {143, 143, 35, 35, 136},  // the zoom frame
      {20, 30, 7, 1, 7},        // one row: top and bottom coincide
      {20, 30, 7, 2, 14},       // two rows: no side pixels
      {20, 30, 1, 6, 6},        // one column: both sides coincide
      {31, 43, 10, 10, 36},     // the character cursor
      {0, 0, 320, 200, 1036},   // the screen's edge
  };
  for (const RectCase& c : cases) {
    StartOver();
    const Frame before = gPc.framebuffer;
    DrawFrame(c.x, c.y, c.w, c.h, CursorColor);
    pixel_model::Outline(expected_, c.x, c.y, c.w, c.h, CursorColor);
    EXPECT_EQ(DiffFromExpected(), "") << c.x << "," << c.y << " " << c.w << "x" << c.h;
    EXPECT_EQ(ChangedPixels(before), c.outlinePixels) << c.w << "x" << c.h;
  }
}

TEST_F(DrawPrimitives, FillBoxFillsTheRectangleAndNothingWhenEmpty) {
  const RectCase cases[] = {
      {3, 113, 9, 5, 45}, {0, 0, 320, 200, kScreenBytes},
      {10, 10, 1, 1, 1},  {10, 10, 8, 0, 0},
      {10, 10, 8, -3, 0}, {10, 10, 0, 8, 0},
  };
  for (const RectCase& c : cases) {
    StartOver();
    const Frame before = gPc.framebuffer;
    FillBox(c.x, c.y, c.w, c.h, FrameColor);
    pixel_model::Box(expected_, c.x, c.y, c.w, c.h, FrameColor);
    EXPECT_EQ(DiffFromExpected(), "") << c.w << "x" << c.h;
    EXPECT_EQ(ChangedPixels(before), c.outlinePixels) << c.w << "x" << c.h;
  }
}

TEST_F(DrawPrimitives, RestoreBlockGivesBackItsOwnPixelsWhateverCameBetween) {
  const Frame pattern = expected_;
  SavedBlock cursor;
  SaveBlock(31, 43, cursor);
  EXPECT_EQ(cursor.x, 31);
  EXPECT_EQ(cursor.y, 43);
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) {
      ASSERT_EQ(cursor.pixels[10 * i + j], expected_[(43 + i) * kScreenWidth + 31 + j]);
    }
  }

  // Other blocks, one overlapping, saved and restored over a changed screen.
  SavedBlock far;
  SavedBlock overlapping;
  SaveBlock(300, 190, far);
  FillBox(25, 40, 30, 20, CursorColor);
  SaveBlock(36, 48, overlapping);
  FillBox(300, 190, 10, 10, FrameColor);
  RestoreBlock(far);
  FillBox(36, 48, 10, 10, BarColor);
  RestoreBlock(overlapping);

  const Frame before = gPc.framebuffer;
  const SavedBlock copy = cursor;  // the place comes from the record alone
  RestoreBlock(copy);
  pixel_model::Box(expected_, 25, 40, 30, 20, CursorColor);
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) {
      const int at = (43 + i) * kScreenWidth + 31 + j;
      expected_[at] = pattern[at];
    }
  }
  EXPECT_EQ(DiffFromExpected(), "");
  // Of the 100 bytes written back, those inside the filled box changed.
  EXPECT_EQ(ChangedPixels(before), 100);
}

struct TextCase {
  int x, y;
  std::string text;
};

TEST_F(DrawPrimitives, DrawTextSetsOnlyTheLitGlyphBitsInItsCells) {
  const TextCase cases[] = {
      {16, 112, "Color 1"},
      {16, 112, ""},
      // Every byte is a glyph, control characters and codes above 127 too.
      {100, 50, std::string("\x00\x01\x0d\x7f\x80\xff", 6)},
      {0, 192, "File: "},
  };
  for (const TextCase& c : cases) {
    StartOver();
    DrawText(c.x, c.y, c.text, TextColor);
    pixel_model::Text(expected_, c.x, c.y, c.text, TextColor);
    EXPECT_EQ(DiffFromExpected(), "") << '"' << c.text << '"';
  }
  // The label's cells, and the font really lights some of them.
  StartOver();
  const Frame before = gPc.framebuffer;
  DrawText(16, 112, "Color 1", TextColor);
  int lit = 0;
  for (int i = 0; i < kScreenBytes; ++i) {
    if (gPc.framebuffer[i] == before[i]) continue;
    ++lit;
    const int x = i % kScreenWidth;
    const int y = i / kScreenWidth;
    EXPECT_TRUE(x >= 16 && x <= 71 && y >= 112 && y <= 119) << x << "," << y;
  }
  EXPECT_GT(lit, 0);
}

// A painter into a buffer of its own binds it with another font and puts
// back what BindDrawing hands it: the drawing between lands in the buffer, in
// that font, and the bound screen and font are the old ones afterwards.
TEST_F(DrawPrimitives, BindingDrawsIntoItsBufferAndHandsBackTheOldOne) {
  static uint8_t solid[256 * 8];
  std::fill(std::begin(solid), std::end(solid), uint8_t{0xFF});
  Frame buffer{};
  pixel_model::FillPattern(buffer.data());
  Frame inBuffer = buffer;

  const DrawState before = BindDrawing(buffer.data(), solid);
  EXPECT_EQ(before.screen, gPc.framebuffer.data());
  EXPECT_EQ(before.font, GetRomFont());
  DrawText(16, 112, "Ab", TextColor);
  const DrawState during = BindDrawing(before.screen, before.font);
  EXPECT_EQ(during.screen, buffer.data());
  EXPECT_EQ(during.font, solid);

  pixel_model::Box(inBuffer, 16, 112, 16, 8, TextColor);
  EXPECT_EQ(FrameDiff(buffer, inBuffer), "");
  EXPECT_EQ(DiffFromExpected(), "");  // the bound screen is untouched

  DrawText(16, 112, "Ab", TextColor);
  pixel_model::Text(expected_, 16, 112, "Ab", TextColor);
  EXPECT_EQ(DiffFromExpected(), "");
}

TEST_F(DrawPrimitives, ShowStatusCentresAtMostFortyCharactersOnAPlainBar) {
  const std::string longText = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHI";  // 45
  struct StatusCase {
    std::string text;
    std::string shown;
    int firstColumn;
  };
  const StatusCase cases[] = {
      {"Can't Undo", "Can't Undo", 120},
      {"", "", 160},
      {"Game Boy char set editor by Morva", "Game Boy char set editor by Morva", 28},
      {longText.substr(0, 40), longText.substr(0, 40), 0},
      {longText.substr(0, 41), longText.substr(0, 40), 0},
      {longText, longText.substr(0, 40), 0},
  };
  for (const StatusCase& c : cases) {
    StartOver();
    ShowStatus(c.text);
    pixel_model::Box(expected_, 0, 0, 320, 8, BarColor);
    pixel_model::Text(expected_, c.firstColumn, 0, c.shown, FrameColor);
    EXPECT_EQ(DiffFromExpected(), "") << '"' << c.text << '"';
  }
  // "Can't Undo" is 80 columns wide, 120..199: nothing of it outside them.
  StartOver();
  ShowStatus("Can't Undo");
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (x < 120 || x > 199) {
        EXPECT_EQ(gPc.framebuffer[y * kScreenWidth + x], BarColor) << x;
      }
    }
  }
}

TEST_F(DrawPrimitives, ShowFileNameWritesFileAndTheNameFromColumnZero) {
  for (const std::string name : {"", "GAME.QNL", "C:\\TILES\\A-VERY-LONG-NAME.QNL"}) {
    StartOver();
    ShowFileName(name);
    pixel_model::Box(expected_, 0, 192, 320, 8, BarColor);
    pixel_model::Text(expected_, 0, 192, "File: " + name, FrameColor);
    EXPECT_EQ(DiffFromExpected(), "") << '"' << name << '"';
  }
}

}  // namespace
