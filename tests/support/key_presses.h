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

// The bytes of the plain keys the dialogs answer to, as the BIOS gives them:
// written out here, so that the tests do not take the program's own names
// for them on trust.
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kBackspace = 8;

// Scan codes of extended keys the editor has no use for (pc/keys.h names the
// ones it has), for the keys a box or the text field must refuse. Several
// share their value with the byte of a key that does mean something there,
// so that an extended key taken for a plain one shows.
constexpr uint8_t kScanAltQ = 16;
constexpr uint8_t kScanAltN = 49;
constexpr uint8_t kScanF7 = 65;        // the value of 'A'
constexpr uint8_t kScanGreyPlus = 78;  // the value of 'N'
constexpr uint8_t kScanShiftF6 = 89;   // the value of 'Y'

// Named apart from the BIOS table's KeyPress (pc/bios_keys.h): both are linked
// into one test binary, where two classes of one name break the
// one-definition rule without a word from the compiler or the linker.
struct TableKey {
  uint8_t byte = 0;  // the scan code when extended
  bool extended = false;
  bool typedAhead = false;
  bool shift = false;
};

constexpr TableKey Ch(uint8_t c) { return {c, false, false, false}; }
constexpr TableKey Ext(uint8_t scan) { return {scan, true, false, false}; }
constexpr TableKey ShiftExt(uint8_t scan) { return {scan, true, false, true}; }
constexpr TableKey AheadCh(uint8_t c) { return {c, false, true, false}; }
constexpr TableKey AheadExt(uint8_t scan) { return {scan, true, true, false}; }

// Each byte of `bytes` as a key of its own.
inline std::vector<TableKey> Typed(std::string_view bytes) {
  std::vector<TableKey> keys;
  for (char ch : bytes) keys.push_back(Ch(static_cast<uint8_t>(ch)));
  return keys;
}

inline std::vector<TableKey> TypedAhead(std::string_view bytes) {
  std::vector<TableKey> keys;
  for (char ch : bytes) keys.push_back(AheadCh(static_cast<uint8_t>(ch)));
  return keys;
}

inline std::vector<TableKey> Repeated(const TableKey& k, int times) {
  return std::vector<TableKey>(static_cast<std::size_t>(times), k);
}

// The parts one after the other, as one script.
inline std::vector<TableKey> Script(std::initializer_list<std::vector<TableKey>> parts) {
  std::vector<TableKey> keys;
  for (const std::vector<TableKey>& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

inline void Push(const TableKey& k) {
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

inline void PushAll(const std::vector<TableKey>& keys) {
  for (const TableKey& k : keys) Push(k);
}

inline std::string Describe(const TableKey& k) {
  return std::string(k.typedAhead ? "typed-ahead " : "") + (k.shift ? "Shift+" : "") +
         (k.extended ? "extended " : "byte ") + std::to_string(k.byte);
}

inline std::string Describe(const std::vector<TableKey>& keys) {
  std::string s;
  for (const TableKey& k : keys) s += (s.empty() ? "" : ", ") + Describe(k);
  return s;
}

// A script of its own for the next call: no keys or pointer events, no tones,
// no overrun. The screen and the rest of the PC stay as they are.
inline void StartNewScript() {
  gPc.keys.clear();
  gPc.nextKey = 0;
  gPc.pointerPassed.clear();
  gPc.tones.clear();
  gPc.scriptOverrun = false;
}
