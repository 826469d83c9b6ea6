// An independent model of the pictures the dialogs should leave, painted into
// a copy of the framebuffer without the drawing primitives of src/screen: the
// dialog and text-field tests build the expected screen with these and
// compare it with the real one pixel by pixel. Text is painted from RomFont,
// the font the editor draws with, so a test may swap in a font of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/pc.h"
#include "screen/draw.h"
#include "support/editor_fixture.h"

namespace dialog_model {

using Frame = std::array<uint8_t, kScreenBytes>;

inline uint8_t& At(Frame& f, int x, int y) {
  return f[static_cast<std::size_t>(y) * kScreenWidth + x];
}
inline uint8_t At(const Frame& f, int x, int y) {
  return f[static_cast<std::size_t>(y) * kScreenWidth + x];
}

inline void PaintRect(Frame& f, int x, int y, int w, int h, uint8_t colour) {
  for (int row = y; row < y + h; ++row) {
    for (int col = x; col < x + w; ++col) At(f, col, row) = colour;
  }
}

inline void PaintOutline(Frame& f, int x, int y, int w, int h, uint8_t colour) {
  for (int col = x; col < x + w; ++col) {
    At(f, col, y) = colour;
    At(f, col, y + h - 1) = colour;
  }
  for (int row = y; row < y + h; ++row) {
    At(f, x, row) = colour;
    At(f, x + w - 1, row) = colour;
  }
}

// The lit pixels of RomFont's glyphs, 8 pixels a character, bit 7 left.
inline void PaintText(Frame& f, int x, int y, std::string_view text, uint8_t colour) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const uint8_t* glyph = RomFont + 8 * static_cast<uint8_t>(text[i]);
    for (int r = 0; r < 8; ++r) {
      for (int b = 0; b < 8; ++b) {
        if (glyph[r] & (0x80 >> b)) At(f, x + 8 * static_cast<int>(i) + b, y + r) = colour;
      }
    }
  }
}

// "" when equal, else how many pixels differ and the first of them.
inline std::string Diff(const Frame& actual, const Frame& expected) {
  return ::FrameDiff(actual, expected);
}

// "" when the two frames agree outside the rectangle, else the first pixel
// outside it that differs.
inline std::string DiffOutside(const Frame& actual, const Frame& expected, int x, int y, int w,
                               int h) {
  for (int row = 0; row < kScreenHeight; ++row) {
    for (int col = 0; col < kScreenWidth; ++col) {
      const bool inside = col >= x && col < x + w && row >= y && row < y + h;
      if (!inside && At(actual, col, row) != At(expected, col, row)) {
        return "pixel (" + std::to_string(col) + ", " + std::to_string(row) +
               ") outside the box changed";
      }
    }
  }
  return "";
}

}  // namespace dialog_model
