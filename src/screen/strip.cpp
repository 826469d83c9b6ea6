// The strip draws each dot as a 3x3 square at a pitch of 4; the one-pixel
// lines between dots are never drawn here, which is where the pixel cursor
// lives, so redrawing the strip never disturbs the cursor.
#include "screen/strip.h"

#include <cstring>

#include "screen/draw.h"

namespace {

void DrawZoomedChar(const CharSet& set, int c, int left) {
  const uint8_t* data = set.bytes + kCharBytes * (c & 0xFF);
  for (int j = 0; j < 8; ++j) {
    const uint8_t low = data[2 * j];
    const uint8_t high = data[2 * j + 1];
    uint8_t* row = gDraw.screen + (kStripTop + 4 * j) * kScreenWidth + left;
    for (int k = 0; k < 8; ++k) {
      const int bit = 7 - k;
      const uint8_t colour =
          static_cast<uint8_t>(ShadeBase + ((low >> bit) & 1) + 2 * ((high >> bit) & 1));
      for (int line = 0; line < 3; ++line) {
        std::memset(row + line * kScreenWidth + 4 * k, colour, 3);
      }
    }
  }
}

}  // namespace

void DrawZoomStrip(const CharSet& set, int currentChar) {
  for (int s = 0; s < 9; ++s) {
    DrawZoomedChar(set, currentChar + s - 4, kStripSlotLeft[s]);
  }
}

void DrawZoomedCurrent(const CharSet& set, int c) { DrawZoomedChar(set, c, kCentreSlotLeft); }

void ShowPixelCursor(bool show, int pixelX, int pixelY) {
  DrawFrame(144 + 4 * pixelX, 144 + 4 * pixelY, 5, 5, show ? CursorColor : BarColor);
}
