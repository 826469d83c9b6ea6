// The character set: 256 tiles of 8x8 pixels in the Game Boy's 2-bit layout,
// and the edits the command loop applies to a dot, a character or the set.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kCharCount = 256;
constexpr int kCharBytes = 16;
constexpr std::size_t kCharSetBytes = kCharCount * kCharBytes;  // 4,096

// One tile: for row r, byte 2r is the low plane (bit 0 of each pixel's colour)
// and byte 2r + 1 the high plane (bit 1); pixel x is bit 7 - x.
struct CharData {
  uint8_t bytes[kCharBytes] = {};
};

using Clipboard = CharData;

// Tile i at bytes 16i .. 16i + 15, exactly as the set file and the export
// hold it, so neither needs a conversion.
struct CharSet {
  uint8_t bytes[kCharSetBytes] = {};
};

// A pixel's colour, 0..3: low bit + 2 * high bit; 0 is the lightest shade.
using PixelColor = int;

// Fills the set from an 8x8 font of 256 glyphs, 8 bytes each, bit 7 the
// leftmost pixel: every lit font pixel becomes colour 3.
void FillFromRomFont(CharSet& set, const uint8_t* font);

PixelColor GetPixel(const CharSet& set, int i, int x, int y);
void SetPixel(CharSet& set, int i, int x, int y, PixelColor colour);
void TogglePixel(CharSet& set, int i, int x, int y);
void ClearChar(CharSet& set, int i);
void NegateChar(CharSet& set, int i);
void CopyChar(const CharSet& set, int i, Clipboard& clipboard);
void PasteChar(const Clipboard& clipboard, CharSet& set, int i);
// Characters 0..127 and 128..255 change places: k moves to k XOR 0x80.
void SwapHalves(CharSet& set);
