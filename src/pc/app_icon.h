// The program's icon: one picture of 8x8 pixels in the four shades, from
// which every size is drawn as a whole multiple, so that no size has a colour
// the picture lacks or a blurred edge. The window's icon, the desktop's
// icon files and the page's favicon all come from here.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

constexpr int kAppIconArtSize = 8;

// The shade, 0 (lightest) to 3, of the picture's pixel (x, y).
int AppIconShade(int x, int y);
// A shade's colour as 8-bit RGB, as the editor's screen shows it.
std::array<uint8_t, 3> AppIconColor(int shade);
// The picture at `size` pixels a side (a multiple of kAppIconArtSize), as
// rows of 8-bit RGB.
std::vector<uint8_t> AppIconRgb(int size);
