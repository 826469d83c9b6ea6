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

// rgbgfx's four greys, colours 0 (white) to 3 (black): what a PNG is written
// in without a palette.
constexpr std::array<Rgb, 4> kGreyPalette = {
    {{0xff, 0xff, 0xff}, {0xaa, 0xaa, 0xaa}, {0x55, 0x55, 0x55}, {0x00, 0x00, 0x00}}};
// GB Studio's four colours, as its documentation gives them.
constexpr std::array<Rgb, 4> kGbStudioPalette = {
    {{0xe0, 0xf8, 0xcf}, {0x86, 0xc0, 0x6c}, {0x30, 0x68, 0x50}, {0x07, 0x18, 0x21}}};

// How tiles stand in a picture. In rows, tile c is at column c mod
// `columns`, row c div `columns`. As 8x16 sprites, which the Game Boy draws
// from tile 2n above tile 2n + 1, pair n is at column n mod `columns`, and
// its two tiles stand one above the other.
enum class TileOrder { kRows, kPairs };
struct TileLayout {
  TileOrder order = TileOrder::kRows;
  int columns = kDefaultColumns;  // tiles a row, or pairs a row
};

// Which tiles of the set an output holds: `count` of them from `first` on.
struct TileRange {
  int first = 0;
  int count = kCharCount;
};

// Tile c at column c mod `columns`, row c div `columns`; colour 0 white,
// 1 light grey, 2 dark grey, 3 black. `columns` is one of kColumnChoices.
GreyImage ImageFromSet(const CharSet& set, int columns);
// The tiles of `range`, the first at the top left, laid out by `layout`; the
// rest of the last row (or pair) is colour 0.
GreyImage ImageFromTiles(const CharSet& set, const TileLayout& layout, const TileRange& range);
// Three bytes a pixel, row-major: each level's colour in `palette`.
std::vector<uint8_t> RgbFromImage(const GreyImage& image, const std::array<Rgb, 4>& palette);

// Whether an image of this size can hold tiles of a set in `order`; the
// fault names the side that is wrong, or the number of tiles.
bool CheckImageSize(int width, int height, std::string& fault, TileOrder order = TileOrder::kRows);

// Tiles row by row, each pixel's colour by the rules for images. A pixel
// with alpha below 128 is transparent, any other opaque, its alpha ignored.
// With a transparent pixel anywhere: transparent is colour 0 and the opaque
// colours, at most three, are 1, 2 and 3 lightest first, greys included.
// Without: all greys binned (white 0 .. black 3), else at most four colours
// lightest first. With `palette`, exactly its four colours in its order give
// every opaque pixel's colour, transparent is colour 0, and any other colour
// is refused with the pixel that has it. Tiles stand in `order`.
bool SetFromImage(const RgbaImage& image, const std::optional<std::array<Rgb, 4>>& palette,
                  CharSet& set, int& tileCount, std::string& fault,
                  TileOrder order = TileOrder::kRows);

// "FFFFFF,AAAAAA,555555,000000", each colour optionally after a '#'; or a
// name, "grey" or "gbstudio".
bool ParsePalette(std::string_view text, std::array<Rgb, 4>& palette);
// A colour given twice would leave its pixels' colour number to chance;
// `fault` names it.
bool CheckPaletteColoursDiffer(const std::array<Rgb, 4>& palette, std::string& fault);
