// The zoomed strip and the pixel cursor, pixel by pixel: which character each
// slot shows, the dot colours, and that the strip and the cursor never draw
// over each other.
#include "screen/strip.h"

#include <gtest/gtest.h>

#include <random>

#include "pc/pc.h"
#include "support/editor_fixture.h"
#include "support/pixel_model.h"

namespace {

using Strip = EditorFixture;

// Row-major, one byte a pixel, with no bounds check: x and y must lie on the screen.
uint8_t Pixel(int x, int y) { return gPc.framebuffer[y * kScreenWidth + x]; }

// No two characters alike, so a slot showing the wrong one is seen.
void FillDistinctSet(CharSet& set) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(3);
  for (auto& b : set.bytes) b = static_cast<uint8_t>(rng());
}

TEST_F(Strip, SlotsShowTheFourNeighboursOnEachSideModulo256) {
  struct SlotCase {
    int current;
    int shown[9];
  };
  // Slot s shows (current - 4 + s) modulo 256: for current 2, slot 0 is -2, so 254, and slot 2 is
  // 0. The cases wrap below 0, wrap above 255, and just avoid wrapping at 4.
  const SlotCase cases[] = {
      {0, {252, 253, 254, 255, 0, 1, 2, 3, 4}},
      {255, {251, 252, 253, 254, 255, 0, 1, 2, 3}},
      {4, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {2, {254, 255, 0, 1, 2, 3, 4, 5, 6}},
  };
  // A zoomed character is 31 pixels wide, so a step of 35 leaves 4 pixels between slots. The steps
  // beside the centre slot at 145 are 37, which leaves 6.
  const int left[9] = {3, 38, 73, 108, 145, 182, 217, 252, 287};
  FillDistinctSet(*gEditor.charSet);
  for (const SlotCase& c : cases) {
    gEditor.currentChar = static_cast<uint16_t>(c.current);
    pixel_model::FillPattern(gPc.framebuffer.data());
    // Copied after the pattern and before the drawing, so the comparison also catches pixels
    // changed outside the slots.
    Frame expected = CurrentFrame();
    DrawZoomStrip(*gEditor.charSet, gEditor.currentChar);
    for (int s = 0; s < 9; ++s)
      pixel_model::ZoomedChar(expected, *gEditor.charSet, c.shown[s], left[s]);
    EXPECT_EQ(FrameDiff(CurrentFrame(), expected), "") << "current " << c.current;
  }
}

TEST_F(Strip, DotColoursComeFromBothPlanes) {
  struct RowCase {
    uint8_t low, high;
    uint8_t colours[8];
  };
  // A colour is 16 + low bit + 2 * high bit, with bit 7 leftmost. In 0xA5, 0x3C the first dot has
  // bits 1 and 0, giving 17, and the third has 1 and 1, giving 19.
  const RowCase rows[8] = {
      {0x80, 0x01, {17, 16, 16, 16, 16, 16, 16, 18}},
      {0x00, 0x00, {16, 16, 16, 16, 16, 16, 16, 16}},
      {0xFF, 0xFF, {19, 19, 19, 19, 19, 19, 19, 19}},
      {0xFF, 0x00, {17, 17, 17, 17, 17, 17, 17, 17}},
      {0x00, 0xFF, {18, 18, 18, 18, 18, 18, 18, 18}},
      {0xA5, 0x3C, {17, 16, 19, 18, 18, 19, 16, 17}},
      {0x01, 0x80, {18, 16, 16, 16, 16, 16, 16, 17}},
      {0x0F, 0x33, {16, 16, 18, 18, 17, 17, 19, 19}},
  };
  const int c = 90;
  for (int j = 0; j < 8; ++j) {
    // A character takes 16 bytes, two for each row with the low plane first: row 7 of character 90
    // is at 1454 and 1455.
    gEditor.charSet->bytes[16 * c + 2 * j] = rows[j].low;
    gEditor.charSet->bytes[16 * c + 2 * j + 1] = rows[j].high;
  }
  DrawZoomedCurrent(*gEditor.charSet, c);
  for (int j = 0; j < 8; ++j) {
    for (int k = 0; k < 8; ++k) {
      for (int dy = 0; dy < 3; ++dy) {
        for (int dx = 0; dx < 3; ++dx) {
          // Dots are 4 pixels apart but only 3 wide, so dot 7 covers 173..175. The line between
          // dots is not checked here.
          ASSERT_EQ(Pixel(145 + 4 * k + dx, 145 + 4 * j + dy), rows[j].colours[k])
              << "row " << j << " dot " << k;
        }
      }
    }
  }
}

TEST_F(Strip, ZoomedCurrentDrawsTheCentreSlotAlone) {
  FillDistinctSet(*gEditor.charSet);
  // Only the low eight bits of the index count.
  for (int c : {5, 5 + 256, 255, -1}) {
    pixel_model::FillPattern(gPc.framebuffer.data());
    Frame expected = CurrentFrame();
    DrawZoomedCurrent(*gEditor.charSet, c);
    // The drawing gets the raw index and the model the masked one: 261 must look like 5, and -1
    // like 255.
    pixel_model::ZoomedChar(expected, *gEditor.charSet, c & 0xFF, 145);
    EXPECT_EQ(FrameDiff(CurrentFrame(), expected), "") << "index " << c;
  }
  // And in pixel terms: nothing outside 145..175 x 145..175 changes.
  pixel_model::FillPattern(gPc.framebuffer.data());
  const Frame before = CurrentFrame();
  DrawZoomedCurrent(*gEditor.charSet, 42);
  for (int i = 0; i < kScreenBytes; ++i) {
    const int x = i % kScreenWidth;
    const int y = i / kScreenWidth;
    if (x < 145 || x > 175 || y < 145 || y > 175) {
      ASSERT_EQ(gPc.framebuffer[i], before[i]) << "(" << x << ", " << y << ")";
    }
  }
}

TEST_F(Strip, PixelCursorIsAFiveByFiveOutlineInTheLinesAroundTheDot) {
  ShowPixelCursor(false, gEditor.pixelX, gEditor.pixelY);
  for (int p : {0, 7}) {
    // This also wipes the cursor left by the previous pass, so no hiding is needed between the
    // two.
    pixel_model::FillPattern(gPc.framebuffer.data());
    Frame expected = CurrentFrame();
    gEditor.pixelX = static_cast<int16_t>(p);
    gEditor.pixelY = static_cast<int16_t>(p);
    ShowPixelCursor(true, gEditor.pixelX, gEditor.pixelY);
    // Rows 144 and 148, and rows 145..147 of columns 144 and 148; 28 further
    // right and down at (7, 7).
    const int o = 4 * p;
    // These rows include the corners, so the columns below add only the three pixels between them.
    // The dot's own 3x3 pixels stay as the pattern left them.
    for (int x = 144; x <= 148; ++x) {
      expected[(144 + o) * kScreenWidth + x + o] = CursorColor;
      expected[(148 + o) * kScreenWidth + x + o] = CursorColor;
    }
    for (int y = 145; y <= 147; ++y) {
      expected[(y + o) * kScreenWidth + 144 + o] = CursorColor;
      expected[(y + o) * kScreenWidth + 148 + o] = CursorColor;
    }
    EXPECT_EQ(FrameDiff(CurrentFrame(), expected), "") << "at " << p << "," << p;
  }
}

TEST_F(Strip, PixelCursorShownAndHiddenLeavesTheBandAsItWas) {
  ShowPixelCursor(false, gEditor.pixelX, gEditor.pixelY);
  const Frame plain = CurrentFrame();
  // Column 150 runs through the middle of dot column 1, clear of the vertical lines at 148 and
  // 152, so BarColor may appear only where a horizontal line crosses: 144, 148, up to 176.
  for (int i = 144; i <= 176; ++i) ASSERT_EQ(Pixel(150, i) == BarColor, (i - 144) % 4 == 0);
  for (int p = 0; p < 64; ++p) {
    gEditor.pixelX = static_cast<int16_t>(p % 8);
    gEditor.pixelY = static_cast<int16_t>(p / 8);
    ShowPixelCursor(true, gEditor.pixelX, gEditor.pixelY);
    // Starting from the plain frame each time means a trace of the previous dot's cursor would
    // show as a difference.
    Frame shown = plain;
    pixel_model::PixelCursor(shown, p % 8, p / 8, CursorColor);
    ASSERT_EQ(FrameDiff(CurrentFrame(), shown), "") << "dot " << p % 8 << "," << p / 8;
    ShowPixelCursor(false, gEditor.pixelX, gEditor.pixelY);
    ASSERT_EQ(FrameDiff(CurrentFrame(), plain), "") << "dot " << p % 8 << "," << p / 8;
  }
}

TEST_F(Strip, RedrawingTheStripLeavesAShownCursorIntact) {
  FillDistinctSet(*gEditor.charSet);
  for (int p : {0, 7, 3}) {
    // Hidden before the position changes, because the call is told where the cursor is.
    ShowPixelCursor(false, gEditor.pixelX, gEditor.pixelY);
    gEditor.pixelX = static_cast<int16_t>(p);
    gEditor.pixelY = static_cast<int16_t>(7 - p);
    ShowPixelCursor(true, gEditor.pixelX, gEditor.pixelY);
    // For p = 7 this is 281, passed unmasked to both the drawing and the model.
    gEditor.currentChar = static_cast<uint16_t>(40 * p + 1);
    DrawZoomStrip(*gEditor.charSet, gEditor.currentChar);
    DrawZoomedCurrent(*gEditor.charSet, gEditor.currentChar + 1);
    // Taken after the drawing, so only pixels the model paints below are really compared. The
    // cursor is painted last because it must end up on top.
    Frame expected = CurrentFrame();
    pixel_model::Strip(expected, *gEditor.charSet, gEditor.currentChar);
    pixel_model::ZoomedChar(expected, *gEditor.charSet, gEditor.currentChar + 1, 145);
    pixel_model::PixelCursor(expected, p, 7 - p, CursorColor);
    EXPECT_EQ(FrameDiff(CurrentFrame(), expected), "") << "cursor at " << p << "," << 7 - p;
    // The frame's outline shares no pixel with the cursor at either end.
    EXPECT_EQ(Pixel(143, 143), FrameColor);
    // At dot 7 the cursor ends at 148 + 28 = 176, one pixel short of this corner; at dot 0 it
    // begins at 144, one past the other.
    EXPECT_EQ(Pixel(177, 177), FrameColor);
  }
}

}  // namespace
