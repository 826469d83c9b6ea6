// Edits of the character set. They only change bytes: the command loop takes
// the undo snapshot before and redraws afterwards.
#include "charset/charset.h"

#include <algorithm>
#include <cstring>

namespace {

uint8_t DotMask(int x) { return static_cast<uint8_t>(0x80 >> x); }

int RowOffset(int i, int y) { return i * kCharBytes + 2 * y; }

}  // namespace

void FillFromRomFont(CharSet& set, const uint8_t* font) {
  std::memset(set.bytes, 0, sizeof set.bytes);
  for (int i = 0; i < kCharCount; ++i) {
    for (int r = 0; r < 8; ++r) {
      const uint8_t b = font[8 * i + r];
      set.bytes[RowOffset(i, r)] = b;
      set.bytes[RowOffset(i, r) + 1] = b;
    }
  }
}

PixelColor GetPixel(const CharSet& set, int i, int x, int y) {
  const int at = RowOffset(i, y);
  const uint8_t m = DotMask(x);
  return ((set.bytes[at] & m) ? 1 : 0) + ((set.bytes[at + 1] & m) ? 2 : 0);
}

void SetPixel(CharSet& set, int i, int x, int y, PixelColor colour) {
  const int at = RowOffset(i, y);
  const uint8_t m = DotMask(x);
  uint8_t& low = set.bytes[at];
  uint8_t& high = set.bytes[at + 1];
  low = (colour & 1) ? (low | m) : (low & ~m);
  high = (colour & 2) ? (high | m) : (high & ~m);
}

void TogglePixel(CharSet& set, int i, int x, int y) {
  const int at = RowOffset(i, y);
  const uint8_t m = DotMask(x);
  set.bytes[at] ^= m;
  set.bytes[at + 1] ^= m;
}

void ClearChar(CharSet& set, int i) { std::memset(set.bytes + i * kCharBytes, 0, kCharBytes); }

void NegateChar(CharSet& set, int i) {
  for (int k = 0; k < kCharBytes; ++k) {
    set.bytes[i * kCharBytes + k] ^= 0xFF;
  }
}

void CopyChar(const CharSet& set, int i, Clipboard& clipboard) {
  std::memcpy(clipboard.bytes, set.bytes + i * kCharBytes, kCharBytes);
}

void PasteChar(const Clipboard& clipboard, CharSet& set, int i) {
  std::memcpy(set.bytes + i * kCharBytes, clipboard.bytes, kCharBytes);
}

void SwapHalves(CharSet& set) {
  // Swapping in place gives the same result as going through a scratch copy,
  // and so cannot fail for want of memory.
  constexpr std::size_t half = kCharSetBytes / 2;
  std::swap_ranges(set.bytes, set.bytes + half, set.bytes + half);
}
