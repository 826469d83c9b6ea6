// Builds the VGA default palette: the 16 EGA colours, a 16-step grey ramp,
// nine 24-hue rings (three intensities by three saturations) and 8 blacks.
#include "pc/vga_palette.h"

namespace {

constexpr ShadeEntry kEga[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                 {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                 {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                 {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

constexpr uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// The five channel levels of each ring, darkest first.
constexpr uint8_t kRingLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};

// Each ring walks blue -> magenta -> red -> yellow -> green -> cyan -> blue,
// moving one channel a level at a time; entries are level numbers r, g, b.
constexpr uint8_t kRingSteps[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};

std::array<ShadeEntry, 256> BuildPalette() {
  std::array<ShadeEntry, 256> palette{};
  for (int i = 0; i < 16; ++i) {
    palette[i] = kEga[i];
    palette[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
  }
  int index = 32;
  for (const auto& levels : kRingLevels) {
    for (const auto& step : kRingSteps) {
      palette[index++] = {levels[step[0]], levels[step[1]], levels[step[2]]};
    }
  }
  // 248..255 stay black.
  return palette;
}

}  // namespace

const std::array<ShadeEntry, 256>& VgaDefaultPalette() {
  static const std::array<ShadeEntry, 256> palette = BuildPalette();
  return palette;
}
