// The PC services for the tests. Reading past the end of the script is a
// test fault: it is recorded, reported and answered with Esc so that loops
// end.
#include "support/scripted_pc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "pc/pc.h"

// The Push functions append entries to one script held in gPc, each stamped with the current
// typingAtMs. ReadKeyByte consumes them in order through nextKey and pulls clockMs up to each
// stamp, while KeyAvailable and WaitForKeyUntil only look at the next entry. The mode, shade,
// title and speaker services store what the program asked for, so a test can check it afterwards.
ScriptedPcState gPc;

namespace {

void PushItem(uint8_t byte, bool shift, bool typedAhead, bool scanCode) {
  ScriptedKey item;
  item.byte = byte;
  item.shift = shift;
  item.typedAhead = typedAhead;
  item.scanCode = scanCode;
  item.atMs = gPc.typingAtMs;
  gPc.keys.push_back(item);
}

PointerEvent MakePointerEvent(PointerAction action, PointerButton button, int x, int y) {
  PointerEvent event;
  event.action = action;
  event.button = button;
  event.x = static_cast<int16_t>(x);
  event.y = static_cast<int16_t>(y);
  return event;
}

// Where the next key byte of the script is, past pointer events;
// keys.size() when none is left.
std::size_t NextKeyIndex() {
  std::size_t i = gPc.nextKey;
  while (i < gPc.keys.size() && gPc.keys[i].isPointer) ++i;
  return i;
}

}  // namespace

void ResetScriptedPc() {
  // The handler is installed once, before the tests run; lost here, the next overrun would abort
  // the process.
  const auto reportFault = gPc.reportFault;
  gPc = ScriptedPcState{};
  gPc.reportFault = reportFault;
}

void PushKey(uint8_t byte, bool shift) { PushItem(byte, shift, false, false); }

void PushKeys(std::string_view bytes) {
  for (char ch : bytes) {
    PushKey(static_cast<uint8_t>(ch));
  }
}

void PushExtended(uint8_t scan, bool shift) {
  PushKey(0, shift);
  PushItem(scan, shift, false, true);
}

void PushTypedAhead(std::string_view bytes) {
  for (char ch : bytes) {
    PushItem(static_cast<uint8_t>(ch), false, true, false);
  }
}

void PushTypedAheadExtended(uint8_t scan) {
  PushItem(0, false, true, false);
  PushItem(scan, false, true, true);
}

void PushPointer(const PointerEvent& event) {
  ScriptedKey item;
  item.atMs = gPc.typingAtMs;
  item.isPointer = true;
  item.pointer = event;
  gPc.keys.push_back(item);
}

void PushPress(PointerButton button, int x, int y) {
  PushPointer(MakePointerEvent(PointerAction::kPress, button, x, y));
}

void PushRelease(PointerButton button, int x, int y) {
  PushPointer(MakePointerEvent(PointerAction::kRelease, button, x, y));
}

void PushMove(int x, int y) {
  PushPointer(MakePointerEvent(PointerAction::kMove, PointerButton::kNone, x, y));
}

void PushWheel(int notches, int x, int y) {
  PointerEvent event = MakePointerEvent(PointerAction::kWheel, PointerButton::kNone, x, y);
  event.notches = static_cast<int16_t>(notches);
  PushPointer(event);
}

bool ScriptDone() { return gPc.nextKey >= gPc.keys.size(); }

// After PassTime(500) on a fresh script, later keys are stamped 500 and earlier ones keep 0.
void PassTime(int64_t delayMs) { gPc.typingAtMs += delayMs; }

uint8_t* PcFramebuffer() { return gPc.framebuffer.data(); }

bool SetGraphicsMode(const char** reason) {
  if (gPc.failGraphicsMode) {
    *reason = "scripted failure";
    return false;
  }
  gPc.graphicsMode = true;
  return true;
}

void LoadShades(int a, int b, int c, int d) { gPc.shades = {a, b, c, d}; }

void SetTextMode() {
  gPc.graphicsMode = false;
  ++gPc.textModeCalls;
}

uint8_t ReadKeyByte() {
  if (gPc.onRead) {
    gPc.onRead();
  }
  // A reader of key bytes waits past the pointer's events; they stay waiting.
  while (!ScriptDone() && gPc.keys[gPc.nextKey].isPointer) {
    gPc.pointerPassed.push_back(gPc.keys[gPc.nextKey++].pointer);
  }
  if (ScriptDone()) {
    if (!gPc.scriptOverrun && gPc.overrunIsFault) {
      constexpr const char* kWhat = "the program read a key after the end of the script";
      if (gPc.reportFault != nullptr) {
        gPc.reportFault(kWhat);
      } else {
        std::fprintf(stderr, "scripted PC: %s\n", kWhat);
        std::abort();
      }
    }
    gPc.scriptOverrun = true;
    return 27;
  }
  const ScriptedKey key = gPc.keys[gPc.nextKey++];
  gPc.clockMs = std::max(gPc.clockMs, key.atMs);
  gPc.shift = key.shift;
  return key.byte;
}

bool KeyAvailable() {
  const std::size_t next = NextKeyIndex();
  return next < gPc.keys.size() && (gPc.keys[next].typedAhead || gPc.keys[next].scanCode);
}

bool ShiftHeld() { return gPc.shift; }

bool WaitForKeyUntil(int64_t deadlineMs) {
  // Past the end of the script the overrun's Esc is what waits: the fault is
  // ReadKeyByte's to report.
  const std::size_t next = NextKeyIndex();
  if (KeyAvailable() || next >= gPc.keys.size()) {
    return true;
  }
  const int64_t typedAtMs = gPc.keys[next].atMs;
  if (typedAtMs <= deadlineMs) {
    gPc.clockMs = std::max(gPc.clockMs, typedAtMs);
    return true;
  }
  gPc.clockMs = std::max(gPc.clockMs, deadlineMs);
  return false;
}

int64_t PcClockMs() { return gPc.clockMs; }

bool TakePointerEvent(PointerEvent& event) {
  if (!gPc.pointerPassed.empty()) {
    event = gPc.pointerPassed.front();
    gPc.pointerPassed.erase(gPc.pointerPassed.begin());
    return true;
  }
  if (ScriptDone() || !gPc.keys[gPc.nextKey].isPointer) return false;
  if (gPc.onRead) gPc.onRead();
  const ScriptedKey& item = gPc.keys[gPc.nextKey++];
  gPc.clockMs = std::max(gPc.clockMs, item.atMs);
  event = item.pointer;
  return true;
}

void DropPointerEventsBeforeLastKey() {
  gPc.pointerDropped += static_cast<int>(gPc.pointerPassed.size());
  gPc.pointerPassed.clear();
}

// With no deadline the next key is typed, or the next pointer event happens,
// when the program reads it, as in ReadKeyByte, whose clock and onRead are
// then the key's. With one, a pointer event next in the script comes at its
// moment as a key does.
bool WaitForInputUntil(int64_t deadlineMs) {
  if (deadlineMs == kNeverDue || !gPc.pointerPassed.empty()) return true;
  if (ScriptDone() || !gPc.keys[gPc.nextKey].isPointer) return WaitForKeyUntil(deadlineMs);
  const int64_t atMs = gPc.keys[gPc.nextKey].atMs;
  gPc.clockMs = std::max(gPc.clockMs, std::min(atMs, deadlineMs));
  return atMs <= deadlineMs;
}

void SetPointerImage(uint8_t frameIndex, uint8_t fillIndex) {
  gPc.pointerImages.push_back({frameIndex, fillIndex});
}

void SetTextEntry(bool open) { gPc.textEntry = open; }

void SetWindowTitle(const char* title) {
  gPc.windowTitle = title;
  ++gPc.titleSets;
}

void Announce(const char* text) { gPc.spoken.emplace_back(text); }

void SetPcFaultHandler(PcFaultHandler handler) { gPc.faultHandler = handler; }

void SpeakerOn(int frequencyHz) { gPc.toneHz = frequencyHz; }

void WaitMs(int delayMs) {
  // Each wait under a sounding tone adds its own entry.
  if (gPc.toneHz != 0) {
    gPc.tones.push_back({gPc.toneHz, delayMs});
  }
  gPc.clockMs += std::max(delayMs, 0);
}

void SpeakerOff() { gPc.toneHz = 0; }
