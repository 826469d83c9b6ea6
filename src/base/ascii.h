// ASCII letter case and hex digits. The editor's keys, the set-file header
// and the converter's file endings compare letters without regard to case,
// and only ASCII letters: bytes 128 and up, and every other byte, are left as
// they are, whatever the locale says. The converter reads its colours and
// tile numbers in hex the same way.
#pragma once

#include <cstdint>

constexpr uint8_t AsciiUpper(uint8_t b) {
  return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - ('a' - 'A')) : b;
}

constexpr char AsciiLower(char ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + ('a' - 'A')) : ch;
}

// 0 to 15 for an ASCII hex digit in either case, else -1.
constexpr int HexDigitValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  ch = AsciiLower(ch);
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

constexpr bool AsciiEqualIgnoringCase(uint8_t a, uint8_t b) {
  return AsciiUpper(a) == AsciiUpper(b);
}
