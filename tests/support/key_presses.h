// Keys as values, so that a table of cases can hold them: a byte or an
// extended key (0 and a scan code), typed when the program asks for it or
// already waiting in the keyboard buffer, with Shift held or not.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/scripted_pc.h"

struct KeyPress {
  uint8_t byte = 0;  // the scan code when extended
  bool extended = false;
  bool typedAhead = false;
  bool shift = false;
};

constexpr KeyPress Ch(uint8_t c) { return {c, false, false, false}; }
constexpr KeyPress Ext(uint8_t scan) { return {scan, true, false, false}; }
constexpr KeyPress ShiftExt(uint8_t scan) { return {scan, true, false, true}; }
constexpr KeyPress AheadCh(uint8_t c) { return {c, false, true, false}; }
constexpr KeyPress AheadExt(uint8_t scan) { return {scan, true, true, false}; }

// Each byte of `bytes` as a key of its own.
inline std::vector<KeyPress> Typed(std::string_view bytes) {
  std::vector<KeyPress> keys;
  for (char ch : bytes) keys.push_back(Ch(static_cast<uint8_t>(ch)));
  return keys;
}

inline std::vector<KeyPress> TypedAhead(std::string_view bytes) {
  std::vector<KeyPress> keys;
  for (char ch : bytes) keys.push_back(AheadCh(static_cast<uint8_t>(ch)));
  return keys;
}

inline std::vector<KeyPress> Repeated(const KeyPress& k, int times) {
  return std::vector<KeyPress>(static_cast<std::size_t>(times), k);
}

// The parts one after the other, as one script.
inline std::vector<KeyPress> Script(std::initializer_list<std::vector<KeyPress>> parts) {
  std::vector<KeyPress> keys;
  for (const std::vector<KeyPress>& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

inline void Push(const KeyPress& k) {
  if (k.typedAhead) {
    if (k.extended) {
      PushTypedAheadExtended(k.byte);
    } else {
      PushTypedAhead(std::string(1, static_cast<char>(k.byte)));
    }
  } else if (k.extended) {
    PushExtended(k.byte, k.shift);
  } else {
    PushKey(k.byte, k.shift);
  }
}

inline void PushAll(const std::vector<KeyPress>& keys) {
  for (const KeyPress& k : keys) Push(k);
}

inline std::string Describe(const KeyPress& k) {
  return std::string(k.typedAhead ? "typed-ahead " : "") + (k.shift ? "Shift+" : "") +
         (k.extended ? "extended " : "byte ") + std::to_string(k.byte);
}

inline std::string Describe(const std::vector<KeyPress>& keys) {
  std::string s;
  for (const KeyPress& k : keys) s += (s.empty() ? "" : ", ") + Describe(k);
  return s;
}

// A script of its own for the next call: no keys, no tones, no overrun. The
// screen and the rest of the PC stay as they are.
inline void StartNewScript() {
  gPc.keys.clear();
  gPc.nextKey = 0;
  gPc.tones.clear();
  gPc.scriptOverrun = false;
}
