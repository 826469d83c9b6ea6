// The set as an image: the layout of the tiles in a picture, and the rules
// that turn an image's colours into the four colours of the tiles. Plain
// functions on images in memory; libpng is png_io's business.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charset/charset.h"

constexpr int kColumnChoices[] = {1, 2, 4, 8, 16, 32, 64, 128, 256};
constexpr int kDefaultColumns = 16;

// 8-bit red, green and blue.
struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// 8-bit red, green, blue and alpha, row-major, four bytes a pixel.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// 2-bit grey levels, one byte a pixel, row-major: 3 is white, 0 black.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> levels;
};

// Tile c at column c mod `columns`, row c div `columns`; colour 0 white,
// 1 light grey, 2 dark grey, 3 black. `columns` is one of kColumnChoices.
GreyImage ImageFromSet(const CharSet& set, int columns);

// Whether an image of this size can hold tiles of a set; the fault names the
// side that is wrong, or the number of tiles.
bool CheckImageSize(int width, int height, std::string& fault);

// Tiles row by row, each pixel's colour by the rules for images. A pixel
// with alpha below 128 is transparent, any other opaque, its alpha ignored.
// With a transparent pixel anywhere: transparent is colour 0 and the opaque
// colours, at most three, are 1, 2 and 3 lightest first, greys included.
// Without: all greys binned (white 0 .. black 3), else at most four colours
// lightest first. With `palette`, exactly its four colours in its order give
// every opaque pixel's colour, and transparent is colour 0.
bool SetFromImage(const RgbaImage& image, const std::optional<std::array<Rgb, 4>>& palette,
                  CharSet& set, int& tileCount, std::string& fault);

// "FFFFFF,AAAAAA,555555,000000", each colour optionally after a '#'.
bool ParsePalette(std::string_view text, std::array<Rgb, 4>& palette);
// A colour given twice would leave its pixels' colour number to chance;
// `fault` names it.
bool CheckPaletteColoursDiffer(const std::array<Rgb, 4>& palette, std::string& fault);
