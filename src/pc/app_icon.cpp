// The icon's picture as readable rows of shades: a face in the font's
// manner, its border, skin and features in the three darker shades.
#include "pc/app_icon.h"

#include "pc/pc.h"
#include "pc/vga_palette.h"

namespace {

constexpr const char* kArt[kAppIconArtSize] = {
    "01111110",  //
    "12222221",  //
    "12322321",  //
    "12222221",  //
    "12322321",  //
    "12233221",  //
    "12222221",  //
    "01111110",  //
};

}  // namespace

int AppIconShade(int x, int y) { return kArt[y][x] - '0'; }

std::array<uint8_t, 3> AppIconColor(int shade) {
  const ShadeEntry& entry = ShadeTable[shade & 3];
  return {Dac6To8(entry.red), Dac6To8(entry.green), Dac6To8(entry.blue)};
}

std::vector<uint8_t> AppIconRgb(int size) {
  const int scale = size / kAppIconArtSize;
  std::vector<uint8_t> rgb;
  rgb.reserve(3 * static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      for (uint8_t channel : AppIconColor(AppIconShade(x / scale, y / scale))) {
        rgb.push_back(channel);
      }
    }
  }
  return rgb;
}
