// The scripted PC: the PC services for the tests. Keys and pointer events
// come from one script, in order, each key with the Shift state that holds
// while it is handled; tones, the pointer's images and the text-entry state
// are recorded; the screen is a plain 64,000-byte framebuffer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keys.h"

#include "pc/pc.h"

// A key byte is typed when the program asks for it, unless it was typed
// ahead: only typed-ahead bytes, and the scan code that follows a 0, are
// waiting (KeyAvailable) before the program reads them. Time is virtual: each
// key is typed at its moment on the PC's clock, and the clock stands still
// except when the program waits for a key that is typed later, waits until a
// deadline (WaitForKeyUntil) or waits out a tone (WaitMs).
//
// A pointer event is an item of the same script, with `isPointer` set: it
// happens after the keys pushed before it and before those pushed after.
// TakePointerEvent gives it once every key before it has been read; a key
// read past it (ReadKeyByte, which waits for key bytes only) leaves it
// waiting, until DropPointerEventsBeforeLastKey throws it away.
struct ScriptedKey {
  uint8_t byte = 0;
  bool shift = false;
  bool typedAhead = false;
  bool scanCode = false;
  int64_t atMs = 0;  // when it is typed
  bool isPointer = false;
  PointerEvent pointer;  // when isPointer
};

struct PointerImage {
  uint8_t frameIndex = 0;
  uint8_t fillIndex = 0;
  bool operator==(const PointerImage&) const = default;
};

struct Tone {
  int frequencyHz = 0;
  int durationMs = 0;
};

struct ScriptedPcState {
  std::vector<ScriptedKey> keys;
  std::size_t nextKey = 0;
  bool shift = false;  // Shift as of the last byte read
  bool graphicsMode = false;
  bool failGraphicsMode = false;
  int textModeCalls = 0;
  std::array<uint8_t, 64000> framebuffer{};
  std::array<int, 4> shades{-1, -1, -1, -1};
  std::vector<Tone> tones;
  int toneHz = 0;              // 0 while the speaker is off
  bool scriptOverrun = false;  // a read past the end of the script
  bool overrunIsFault = true;  // false: such reads quietly give Esc (fuzzing)
  // How a fault of the program's is reported: the tests' main makes it a test
  // failure; without one it ends the process. Kept by ResetScriptedPc.
  void (*reportFault)(const char* what) = nullptr;
  // Called at the start of every ReadKeyByte, before the byte is taken: the
  // moment the program waits for a key, e.g. to look at an open dialog; and
  // likewise before TakePointerEvent takes a pointer event of the script.
  std::function<void()> onRead;
  int64_t clockMs = 0;              // the PC's clock, PcClockMs
  int64_t typingAtMs = 0;           // the moment of the next key pushed
  std::string windowTitle;          // as last set
  int titleSets = 0;                // calls of SetWindowTitle
  std::vector<std::string> spoken;  // each Announce, in order
  // Pointer events a key was read past, oldest first: waiting until taken or
  // dropped.
  std::vector<PointerEvent> pointerPassed;
  int pointerDropped = 0;                   // events DropPointerEventsBeforeLastKey threw away
  std::vector<PointerImage> pointerImages;  // each SetPointerImage, in order
  bool textEntry = false;                   // as last set by SetTextEntry
  PcFaultHandler faultHandler = nullptr;
};

extern ScriptedPcState gPc;

// Forgets everything: no keys, speaker off, text mode, a zero framebuffer.
void ResetScriptedPc();

// Appends keys to the script.
void PushKey(uint8_t byte, bool shift = false);
void PushKeys(std::string_view bytes);
void PushExtended(uint8_t scan, bool shift = false);
// Keys already waiting in the keyboard buffer when the program next looks.
void PushTypedAhead(std::string_view bytes);
void PushTypedAheadExtended(uint8_t scan);
// Appends a pointer event to the script, after the keys pushed so far.
void PushPointer(const PointerEvent& event);
void PushPress(PointerButton button, int x, int y);
void PushRelease(PointerButton button, int x, int y);
void PushMove(int x, int y);
void PushWheel(int notches, int x, int y);
// True once every item of the script, key or pointer event, has been read.
bool ScriptDone();
// The keys pushed from now on are typed this much later than those before.
void PassTime(int64_t delayMs);
