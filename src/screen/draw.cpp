// The drawing primitives. Horizontal runs are block fills and copies, one per
// row; text and the sides of outlines go pixel by pixel.
#include "screen/draw.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pc/pc.h"

DrawState gDraw;

DrawState BindDrawing(uint8_t* screen, const uint8_t* font) {
  const DrawState before = gDraw;
  gDraw.screen = screen;
  gDraw.font = font;
  return before;
}

namespace {

uint8_t* At(int x, int y) { return gDraw.screen + y * kScreenWidth + x; }

constexpr int kStatusTop = 0;
constexpr int kFileLineTop = 192;
constexpr int kBarRows = 8;

}  // namespace

void DrawFrame(int x, int y, int w, int h, uint8_t colour) {
  if (w <= 0 || h <= 0) {
    return;
  }
  std::memset(At(x, y), colour, w);
  std::memset(At(x, y + h - 1), colour, w);
  for (int i = 1; i <= h - 2; ++i) {
    *At(x, y + i) = colour;
    *At(x + w - 1, y + i) = colour;
  }
}

void FillBox(int x, int y, int w, int h, uint8_t colour) {
  if (w <= 0) {
    return;
  }
  for (int i = 0; i < h; ++i) {
    std::memset(At(x, y + i), colour, w);
  }
}

void SaveBlock(int x, int y, SavedBlock& block) {
  block.x = static_cast<int16_t>(x);
  block.y = static_cast<int16_t>(y);
  for (int i = 0; i < kSavedBlockSize; ++i) {
    std::memcpy(block.pixels + kSavedBlockSize * i, At(x, y + i), kSavedBlockSize);
  }
}

void RestoreBlock(const SavedBlock& block) {
  for (int i = 0; i < kSavedBlockSize; ++i) {
    std::memcpy(At(block.x, block.y + i), block.pixels + kSavedBlockSize * i, kSavedBlockSize);
  }
}

void DrawText(int x, int y, std::string_view text, uint8_t colour) {
  const std::size_t n = std::min<std::size_t>(text.size(), kTextMaxChars);
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t* glyph = gDraw.font + 8 * static_cast<uint8_t>(text[i]);
    // Linear addressing, as the screen is one run of bytes: a text running
    // past column 319 continues at the left of lower rows. Pixels that would
    // fall outside the 64,000 bytes are dropped rather than written.
    const int cell = y * kScreenWidth + x + 8 * static_cast<int>(i);
    for (int k = 0; k < 8; ++k) {
      const uint8_t g = glyph[k];
      for (int l = 0; l < 8; ++l) {
        const int at = cell + k * kScreenWidth + l;
        if ((g & (0x80 >> l)) && at >= 0 && at < kScreenBytes) {
          gDraw.screen[at] = colour;
        }
      }
    }
  }
}

void ShowStatus(std::string_view text) {
  std::memset(At(0, kStatusTop), BarColor, kScreenWidth * kBarRows);
  const std::string_view shown = text.substr(0, kStatusMaxChars);
  DrawText(160 - 4 * static_cast<int>(shown.size()), kStatusTop, shown, FrameColor);
  Announce(std::string(shown).c_str());
}

void ShowFileName(std::string_view name) {
  std::memset(At(0, kFileLineTop), BarColor, kScreenWidth * kBarRows);
  std::string line = "File: ";
  line.append(name.substr(0, kTextMaxChars - line.size()));
  DrawText(0, kFileLineTop, line, FrameColor);
}
