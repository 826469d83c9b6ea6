// Worked examples of the include file, written out by hand: a few characters
// with chosen bytes and the two lines each must give. Put on a blank set they
// give a whole include file that no formatter of the project's wrote, for the
// editor's export and the converter's .inc output to be held to.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "charset/charset.h"

struct IncludeExample {
  int tile;
  uint8_t bytes[16];
  const char* firstLine;
  const char* secondLine;
};

inline constexpr IncludeExample kIncludeExamples[] = {
    {0,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     "  .byte   0,  0,  0,  0,  0,  0,  0,  0",
     "  .byte   0,  0,  0,  0,  0,  0,  0,  0   ; #0"},
    {7,
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
     "  .byte   0,  1,  2,  3,  4,  5,  6,  7",
     "  .byte   8,  9, 10, 11, 12, 13, 14, 15   ; #7"},
    {130,
     {1, 22, 133, 4, 55, 166, 7, 88, 199, 10, 0, 250, 3, 45, 101, 9},
     "  .byte   1, 22,133,  4, 55,166,  7, 88",
     "  .byte 199, 10,  0,250,  3, 45,101,  9   ; #130"},
    {255,
     {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
     "  .byte 255,255,255,255,255,255,255,255",
     "  .byte 255,255,255,255,255,255,255,255   ; #255"},
};

// `set` with the examples' characters put in.
inline CharSet WithIncludeExamples(CharSet set) {
  for (const IncludeExample& example : kIncludeExamples) {
    std::memcpy(set.bytes + 16 * example.tile, example.bytes, 16);
  }
  return set;
}

// The include file of WithIncludeExamples(CharSet{}): the examples' lines,
// and lines of zeros for every other character.
inline std::string IncludeFileOfExamples() {
  std::string text = "; Game Boy Character Set Made With Quarnel by Morva\r\ncharset:\r\n";
  for (int tile = 0; tile < 256; ++tile) {
    std::string first = "  .byte   0,  0,  0,  0,  0,  0,  0,  0";
    std::string second = first + "   ; #" + std::to_string(tile);
    for (const IncludeExample& example : kIncludeExamples) {
      if (example.tile == tile) {
        first = example.firstLine;
        second = example.secondLine;
      }
    }
    text += first + "\r\n" + second + "\r\n";
  }
  return text;
}
