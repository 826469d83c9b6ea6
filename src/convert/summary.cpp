// The summary of a set. Tiles are compared as their 16 bytes; a tile's flips
// are made on the bytes too, since the planes keep a row in one byte each.
#include "convert/summary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

using TileBytes = std::array<uint8_t, kCharBytes>;

TileBytes TileOf(const CharSet& set, int c) {
  TileBytes tile;
  std::copy(set.bytes + kCharBytes * c, set.bytes + kCharBytes * (c + 1), tile.begin());
  return tile;
}

uint8_t ReverseBits(uint8_t byte) {
  uint8_t reversed = 0;
  for (int bit = 0; bit < 8; ++bit) {
    reversed = static_cast<uint8_t>(reversed | (((byte >> bit) & 1) << (7 - bit)));
  }
  return reversed;
}

// Left for right: pixel x is bit 7 - x of both planes' bytes.
TileBytes FlippedX(const TileBytes& tile) {
  TileBytes flipped;
  std::transform(tile.begin(), tile.end(), flipped.begin(), ReverseBits);
  return flipped;
}

// Top for bottom: the rows, two bytes each, in the other order.
TileBytes FlippedY(const TileBytes& tile) {
  TileBytes flipped;
  for (int row = 0; row < 8; ++row) {
    flipped[2 * row] = tile[2 * (7 - row)];
    flipped[2 * row + 1] = tile[2 * (7 - row) + 1];
  }
  return flipped;
}

// One tile stands for all its flips: the least of the four.
TileBytes LeastFlip(const TileBytes& tile) {
  const TileBytes x = FlippedX(tile);
  return std::min({tile, x, FlippedY(tile), FlippedY(x)});
}

int CountDistinct(std::vector<TileBytes> tiles) {
  std::sort(tiles.begin(), tiles.end());
  return static_cast<int>(std::unique(tiles.begin(), tiles.end()) - tiles.begin());
}

std::string TileNumber(int c) { return c < 0 ? "none" : std::to_string(c); }

}  // namespace

std::string DescribeSet(const CharSet& set) {
  std::vector<TileBytes> tiles;
  std::vector<TileBytes> leastFlips;
  int used = 0;
  int first = -1;
  int last = -1;
  for (int c = 0; c < kCharCount; ++c) {
    const TileBytes tile = TileOf(set, c);
    tiles.push_back(tile);
    leastFlips.push_back(LeastFlip(tile));
    if (std::any_of(tile.begin(), tile.end(), [](uint8_t byte) { return byte != 0; })) {
      ++used;
      if (first < 0) first = c;
      last = c;
    }
  }
  bool colourUsed[4] = {};
  for (int c = 0; c < kCharCount; ++c) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) colourUsed[GetPixel(set, c, x, y)] = true;
    }
  }
  std::string colours;
  for (int colour = 0; colour < 4; ++colour) {
    if (colourUsed[colour]) colours += " " + std::to_string(colour);
  }
  const int unique = CountDistinct(tiles);
  std::string out;
  out += "tiles used: " + std::to_string(used) + "\n";
  out += "unique tiles: " + std::to_string(unique) + "\n";
  out += "unique tiles up to flips: " + std::to_string(CountDistinct(leastFlips)) + "\n";
  out += "colours used:" + colours + "\n";
  out += "first tile used: " + TileNumber(first) + "\n";
  out += "last tile used: " + TileNumber(last) + "\n";
  out += "fits " + std::to_string(kGbStudioBackgroundTiles) +
         " unique tiles: " + (unique <= kGbStudioBackgroundTiles ? "yes" : "no") + "\n";
  return out;
}
