// The key bytes the PC's keyboard gives, and one whole key read from them.
// A key with a character code is that byte; any other key is a 0 followed by
// its BIOS scan code. Everything that reads keys (the command loop, the text
// field, the yes/no box) reads them through ReadKey, so no reader can take
// half of an extended key.
#pragma once

#include <cstdint>

#include "pc/pc.h"

// Character codes.
constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyTab = 9;
constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyEsc = 27;

// BIOS scan codes of the extended keys.
constexpr uint8_t kScanShiftTab = 15;
constexpr uint8_t kScanF1 = 59;
constexpr uint8_t kScanShiftF1 = 84;
constexpr uint8_t kScanCtrlF1 = 94;
constexpr uint8_t kScanAltF1 = 104;
constexpr uint8_t kScanHome = 71;
constexpr uint8_t kScanUp = 72;
constexpr uint8_t kScanPageUp = 73;
constexpr uint8_t kScanLeft = 75;
constexpr uint8_t kScanRight = 77;
constexpr uint8_t kScanEnd = 79;
constexpr uint8_t kScanDown = 80;
constexpr uint8_t kScanPageDown = 81;
constexpr uint8_t kScanInsert = 82;
constexpr uint8_t kScanDel = 83;

struct Key {
  uint8_t code = 0;  // the character code; 0 for an extended key
  uint8_t scan = 0;  // an extended key's scan code; 0 otherwise
  bool Extended() const { return code == 0; }
};

// Waits for a key and reads all of it, running the key-wait task whenever it
// falls due meanwhile. What the pointer did before the key is thrown away:
// the readers of keys alone (the dialogs) keep none of it for later.
Key ReadKey();

// One thing the user did: a whole key, or one pointer event.
struct Input {
  bool isPointer = false;
  Key key;               // when !isPointer
  PointerEvent pointer;  // when isPointer
};

// Waits for a key or a pointer event and reads the one that happened first,
// running the key-wait task as ReadKey does. The command loop's reader.
Input ReadInput();

// Work that falls due while the program waits for keys (the recovery copy of
// unsaved work). `dueAtMs` says when it is next due on PcClockMs(), or
// kNeverDue; `run` does it and must move that time on. ReadKey runs it once
// due whether keys are waiting or not, so that a steady stream of keys cannot
// put it off; while nothing is due ReadKey waits with no deadline at all.
constexpr int64_t kNeverDue = INT64_MAX;
struct KeyWaitTask {
  int64_t (*dueAtMs)() = nullptr;
  void (*run)() = nullptr;
};
void SetKeyWaitTask(KeyWaitTask task);

// Throws away every key typed ahead, extended keys whole.
void DiscardWaitingKeys();
