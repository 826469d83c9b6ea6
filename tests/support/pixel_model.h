// One plain pixel model of the screen: the expected pictures of the layout,
// the strip, the dialogs and the text field, painted one pixel at a time from
// literal places and colours. It shares no code with the drawing it is
// compared with, so that a fault in a drawing routine cannot hide in its own
// expected picture. Text is painted from the font bytes GetRomFont() gives,
// or from a font the test passes in, never from the font the drawing is
// bound to.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "charset/charset.h"
#include "pc/pc.h"
#include "screen/colors.h"

using Frame = std::array<uint8_t, kScreenBytes>;

// "" when the frames are equal, else where and how much they differ.
inline std::string FrameDiff(const Frame& actual, const Frame& expected) {
  int count = 0;
  int first = -1;
  for (int i = 0; i < kScreenBytes; ++i) {
    if (actual[i] != expected[i]) {
      if (first < 0) first = i;
      ++count;
    }
  }
  if (count == 0) return "";
  return std::to_string(count) + " pixels differ, first at (" +
         std::to_string(first % kScreenWidth) + ", " + std::to_string(first / kScreenWidth) +
         "): " + std::to_string(actual[first]) + " instead of " + std::to_string(expected[first]);
}

namespace pixel_model {

// Values no drawing ever writes (they are above every UI colour and shade),
// different from pixel to pixel, so that a stray write or a restore from the
// wrong place shows.
inline void FillPattern(uint8_t* frame) {
  for (int i = 0; i < kScreenBytes; ++i) {
    frame[i] = static_cast<uint8_t>(100 + i % 151);
  }
}

inline uint8_t& At(Frame& f, int x, int y) {
  return f[static_cast<std::size_t>(y) * kScreenWidth + x];
}
inline uint8_t At(const Frame& f, int x, int y) {
  return f[static_cast<std::size_t>(y) * kScreenWidth + x];
}

inline void Box(Frame& f, int x, int y, int w, int h, uint8_t colour) {
  for (int row = y; row < y + h; ++row) {
    for (int col = x; col < x + w; ++col) At(f, col, row) = colour;
  }
}

inline void Outline(Frame& f, int x, int y, int w, int h, uint8_t colour) {
  for (int row = y; row < y + h; ++row) {
    for (int col = x; col < x + w; ++col) {
      if (row == y || row == y + h - 1 || col == x || col == x + w - 1) At(f, col, row) = colour;
    }
  }
}

// The lit bits of the glyphs only, 8 pixels a character, bit 7 left; texts
// here always stay on the screen.
inline void Text(Frame& f, int x, int y, std::string_view text, uint8_t colour,
                 const uint8_t* font = GetRomFont()) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const uint8_t* glyph = font + 8 * static_cast<uint8_t>(text[i]);
    for (int k = 0; k < 8; ++k) {
      for (int l = 0; l < 8; ++l) {
        if (glyph[k] & (0x80 >> l)) At(f, x + 8 * static_cast<int>(i) + l, y + k) = colour;
      }
    }
  }
}

// "" when the frames agree inside (or, with `inside` false, outside) the
// rectangle, else the first pixel there that differs.
inline std::string DiffWithin(const Frame& actual, const Frame& expected, int x, int y, int w,
                              int h, bool inside = true) {
  for (int row = 0; row < kScreenHeight; ++row) {
    for (int col = 0; col < kScreenWidth; ++col) {
      const bool in = col >= x && col < x + w && row >= y && row < y + h;
      if (in == inside && At(actual, col, row) != At(expected, col, row)) {
        return "pixel (" + std::to_string(col) + ", " + std::to_string(row) + ") is " +
               std::to_string(At(actual, col, row)) + " instead of " +
               std::to_string(At(expected, col, row));
      }
    }
  }
  return "";
}

inline std::string DiffOutside(const Frame& actual, const Frame& expected, int x, int y, int w,
                               int h) {
  return DiffWithin(actual, expected, x, y, w, h, false);
}

// ------------------------------------------------------------------ layout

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
    for (int k = 0; k < 8; ++k) At(f, CharLeft(c) + k, CharTop(c) + j) = DotColour(set, c, k, j);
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

// ----------------------------------------------------------------- dialogs

// Both boxes: rows 87..112, a bar of 9 rows with the title in row 88 over a
// body, and an outline around them.
inline void DialogBox(Frame& f, int x, int w, int titleCol, std::string_view title) {
  Box(f, x, 87, w, 9, BarColor);
  Box(f, x, 96, w, 17, BodyColor);
  Outline(f, x, 87, w, 26, FrameColor);
  Text(f, titleCol, 88, title, FrameColor);
}

inline void YesNoBox(Frame& f, int x, int w, int titleCol, std::string_view title, int promptCol,
                     std::string_view prompt) {
  DialogBox(f, x, w, titleCol, title);
  Text(f, promptCol, 100, prompt, TextColor);
}

// The text field where the file-name box puts it: a frame at (79, 99) around
// 25 cells from (80, 100), the text, and the caret as the left column of
// cell `caret` (1-based; 26 is the frame's right column), rows 100..107.
inline void TextField(Frame& f, std::string_view shown, int caret,
                      const uint8_t* font = GetRomFont()) {
  Outline(f, 79, 99, 202, 10, FrameColor);
  Box(f, 80, 100, 200, 8, BodyColor);
  Text(f, 80, 100, shown, TextColor, font);
  for (int row = 100; row <= 107; ++row) At(f, 80 + 8 * (caret - 1), row) = CursorColor;
}

inline void FileNameBox(Frame& f, int titleCol, std::string_view title, std::string_view name,
                        int caret) {
  DialogBox(f, 35, 250, titleCol, title);
  Text(f, 40, 100, "File:", TextColor);
  TextField(f, name, caret);
}

}  // namespace pixel_model
