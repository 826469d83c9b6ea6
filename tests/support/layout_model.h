// A plain pixel model of the screen, worked out from the layout one pixel at
// a time and sharing no code with the drawing it is compared with, so that a
// fault in a drawing routine cannot hide in its own expected picture.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "charset/charset.h"
#include "pc/pc.h"

namespace layout_model {

using Frame = std::array<uint8_t, kScreenBytes>;

// Values no drawing ever writes (they are above every UI colour and shade),
// different from pixel to pixel, so that a stray write or a restore from the
// wrong place shows.
inline void FillPattern(uint8_t* frame) {
  for (int i = 0; i < kScreenBytes; ++i) {
    frame[i] = static_cast<uint8_t>(100 + i % 151);
  }
}

inline void Put(Frame& f, int x, int y, uint8_t colour) { f[y * kScreenWidth + x] = colour; }

inline void Box(Frame& f, int x, int y, int w, int h, uint8_t colour) {
  for (int row = y; row < y + h; ++row) {
    for (int col = x; col < x + w; ++col) Put(f, col, row, colour);
  }
}

inline void Outline(Frame& f, int x, int y, int w, int h, uint8_t colour) {
  for (int row = y; row < y + h; ++row) {
    for (int col = x; col < x + w; ++col) {
      if (row == y || row == y + h - 1 || col == x || col == x + w - 1) Put(f, col, row, colour);
    }
  }
}

// Lit bits of the adapter font only; texts here always stay on the screen.
inline void Text(Frame& f, int x, int y, std::string_view text, uint8_t colour) {
  const uint8_t* font = GetRomFont();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const uint8_t* glyph = font + 8 * static_cast<uint8_t>(text[i]);
    for (int k = 0; k < 8; ++k) {
      for (int l = 0; l < 8; ++l) {
        if (glyph[k] & (0x80 >> l)) Put(f, x + 8 * static_cast<int>(i) + l, y + k, colour);
      }
    }
  }
}

// Screen colour of dot (k, j) of a character: 16 + low + 2 * high.
inline uint8_t DotColour(const CharSet& set, int c, int k, int j) {
  const uint8_t low = set.bytes[16 * (c & 0xFF) + 2 * j];
  const uint8_t high = set.bytes[16 * (c & 0xFF) + 2 * j + 1];
  return static_cast<uint8_t>(16 + ((low >> (7 - k)) & 1) + 2 * ((high >> (7 - k)) & 1));
}

// Slots 0..3 stand 35 apart from column 3, the centre at 145, slots 5..8 at 35s + 7.
inline int SlotLeft(int slot) { return slot < 4 ? 35 * slot + 3 : slot == 4 ? 145 : 35 * slot + 7; }

inline void ZoomedChar(Frame& f, const CharSet& set, int c, int left) {
  for (int j = 0; j < 8; ++j) {
    for (int k = 0; k < 8; ++k) Box(f, left + 4 * k, 145 + 4 * j, 3, 3, DotColour(set, c, k, j));
  }
}

inline void Strip(Frame& f, const CharSet& set, int current) {
  for (int s = 0; s < 9; ++s) ZoomedChar(f, set, current + s - 4, SlotLeft(s));
}

inline int CharLeft(int c) { return 32 + 8 * (c % 32); }
inline int CharTop(int c) { return 44 + 8 * (c / 32); }

inline void OverviewChar(Frame& f, const CharSet& set, int c) {
  for (int j = 0; j < 8; ++j) {
    for (int k = 0; k < 8; ++k) Put(f, CharLeft(c) + k, CharTop(c) + j, DotColour(set, c, k, j));
  }
}

inline void Overview(Frame& f, const CharSet& set) {
  Outline(f, 31, 43, 258, 66, FrameColor);
  for (int c = 0; c < 256; ++c) OverviewChar(f, set, c);
}

// Everything that is drawn once at start-up, the strip included.
inline void StaticScreen(Frame& f, const CharSet& set, int current) {
  Box(f, 0, 0, 320, 200, BodyColor);
  Box(f, 0, 0, 320, 8, BarColor);
  Box(f, 0, 144, 320, 33, BarColor);
  Outline(f, 143, 143, 35, 35, FrameColor);
  const char* labels[4] = {"Color 1", "Color 2", "Color 3", "Color 4"};
  for (int n = 1; n <= 4; ++n) {
    const int y = 112 + 8 * (n - 1);
    Outline(f, 2, y, 11, 7, FrameColor);
    Box(f, 3, y + 1, 9, 5, static_cast<uint8_t>(15 + n));
    Text(f, 16, y, labels[n - 1], TextColor);
  }
  Strip(f, set, current);
}

inline void CharCursor(Frame& f, int c) {
  Outline(f, 31 + 8 * (c % 32), 43 + 8 * (c / 32), 10, 10, CursorColor);
}

inline void PixelCursor(Frame& f, int px, int py, uint8_t colour) {
  Outline(f, 144 + 4 * px, 144 + 4 * py, 5, 5, colour);
}

inline void Status(Frame& f, std::string_view text) {
  Box(f, 0, 0, 320, 8, BarColor);
  const std::string_view shown = text.substr(0, 40);
  Text(f, 160 - 4 * static_cast<int>(shown.size()), 0, shown, FrameColor);
}

}  // namespace layout_model
