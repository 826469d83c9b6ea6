// The static screen, the overview and the character cursor. The overview is
// drawn through a table built once that turns a row's two plane bytes into
// its eight screen bytes, so drawing it is nothing but 8-byte copies.
#include "screen/layout.h"

#include <cstring>
#include <new>

#include "screen/strip.h"

LayoutState gLayout;

namespace {

constexpr const char* kSwatchLabel[4] = {"Color 1", "Color 2", "Color 3", "Color 4"};

void DrawCharAt(const CharSet& set, int c) {
  const uint8_t* data = set.bytes + kCharBytes * c;
  uint8_t* row = gDraw.screen +
                 (kOverviewTop + kOverviewCharSize * (c / kOverviewColumns)) * kScreenWidth +
                 kOverviewLeft + kOverviewCharSize * (c % kOverviewColumns);
  for (int r = 0; r < 8; ++r) {
    const uint8_t low = data[2 * r];
    const uint8_t high = data[2 * r + 1];
    std::memcpy(row, gLayout.dotTable + kDotTableBlockBytes * high + 8 * low, 8);
    row += kScreenWidth;
  }
}

}  // namespace

bool BuildDotTable() {
  FreeDotTable();
  gLayout = LayoutState{};
  gLayout.dotTable = new (std::nothrow) uint8_t[kDotTableBytes];
  if (gLayout.dotTable == nullptr) {
    return false;
  }
  // spread[v] holds bit 7 - p of v in byte p: a plane byte as eight 0/1
  // bytes, so that a row's colours are one sum of whole 8-byte words (no byte
  // exceeds 19, so nothing carries).
  uint64_t spread[256];
  for (int v = 0; v < 256; ++v) {
    uint8_t bytes[8];
    for (int p = 0; p < 8; ++p) {
      bytes[p] = static_cast<uint8_t>((v >> (7 - p)) & 1);
    }
    std::memcpy(&spread[v], bytes, 8);
  }
  uint64_t base = 0;
  std::memset(&base, ShadeBase, 8);
  for (int h = 0; h < 256; ++h) {
    uint8_t* block = gLayout.dotTable + kDotTableBlockBytes * h;
    const uint64_t high = base + 2 * spread[h];
    for (int l = 0; l < 256; ++l) {
      const uint64_t row = high + spread[l];
      std::memcpy(block + 8 * l, &row, 8);
    }
  }
  return true;
}

void FreeDotTable() {
  delete[] gLayout.dotTable;
  gLayout.dotTable = nullptr;
}

void DrawStaticScreen(const CharSet& set, int currentChar) {
  std::memset(gDraw.screen, BodyColor, kScreenBytes);
  FillBox(0, 0, kScreenWidth, 8, BarColor);
  FillBox(0, 144, kScreenWidth, 33, BarColor);  // the band behind the strip
  DrawFrame(143, 143, 35, 35, FrameColor);      // around the current character
  for (int n = 0; n < 4; ++n) {
    const int y = kSwatchTop[n];
    DrawFrame(kSwatchLeft, y, 11, 7, FrameColor);
    FillBox(kSwatchLeft + 1, y + 1, 9, 5, static_cast<uint8_t>(ShadeBase + n));
    DrawText(kSwatchLabelLeft, y, kSwatchLabel[n], TextColor);
  }
  DrawZoomStrip(set, currentChar);
}

void DrawOverview(const CharSet& set) {
  DrawFrame(31, 43, 258, 66, FrameColor);
  for (int c = 0; c < kCharCount; ++c) {
    DrawCharAt(set, c);
  }
}

void DrawOverviewChar(const CharSet& set, int c) { DrawCharAt(set, c & 0xFF); }

void ShowCharCursor(bool show, int currentChar) {
  if (!show) {
    if (!gLayout.charCursorHidden) {
      RestoreBlock(gLayout.charCursorBlock);
      gLayout.charCursorHidden = true;
    }
    return;
  }
  const int c = currentChar & 0xFF;
  const int x = 31 + 8 * (c % kOverviewColumns);
  const int y = 43 + 8 * (c / kOverviewColumns);
  if (gLayout.charCursorHidden) {
    gLayout.charCursorHidden = false;
  } else {
    RestoreBlock(gLayout.charCursorBlock);
  }
  SaveBlock(x, y, gLayout.charCursorBlock);
  DrawFrame(x, y, kSavedBlockSize, kSavedBlockSize, CursorColor);
}
