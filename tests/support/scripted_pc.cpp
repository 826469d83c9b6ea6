// The PC services for the tests. Reading past the end of the script is a
// test fault: it is recorded, reported and answered with Esc so that loops
// end.
#include "support/scripted_pc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "pc/pc.h"

ScriptedPcState gPc;

void ResetScriptedPc() {
  const auto reportFault = gPc.reportFault;
  gPc = ScriptedPcState{};
  gPc.reportFault = reportFault;
}

void PushKey(uint8_t byte, bool shift) {
  gPc.keys.push_back({byte, shift, false, false, gPc.typingAtMs});
}

void PushKeys(std::string_view bytes) {
  for (char ch : bytes) {
    PushKey(static_cast<uint8_t>(ch));
  }
}

void PushExtended(uint8_t scan, bool shift) {
  PushKey(0, shift);
  gPc.keys.push_back({scan, shift, false, true, gPc.typingAtMs});
}

void PushTypedAhead(std::string_view bytes) {
  for (char ch : bytes) {
    gPc.keys.push_back({static_cast<uint8_t>(ch), false, true, false, gPc.typingAtMs});
  }
}

void PushTypedAheadExtended(uint8_t scan) {
  gPc.keys.push_back({0, false, true, false, gPc.typingAtMs});
  gPc.keys.push_back({scan, false, true, true, gPc.typingAtMs});
}

bool ScriptDone() { return gPc.nextKey >= gPc.keys.size(); }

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
  return !ScriptDone() && (gPc.keys[gPc.nextKey].typedAhead || gPc.keys[gPc.nextKey].scanCode);
}

bool ShiftHeld() { return gPc.shift; }

bool WaitForKeyUntil(int64_t deadlineMs) {
  // Past the end of the script the overrun's Esc is what waits: the fault is
  // ReadKeyByte's to report.
  if (KeyAvailable() || ScriptDone()) {
    return true;
  }
  const int64_t typedAtMs = gPc.keys[gPc.nextKey].atMs;
  if (typedAtMs <= deadlineMs) {
    gPc.clockMs = std::max(gPc.clockMs, typedAtMs);
    return true;
  }
  gPc.clockMs = std::max(gPc.clockMs, deadlineMs);
  return false;
}

int64_t PcClockMs() { return gPc.clockMs; }

bool TakePointerEvent(PointerEvent& /*event*/) { return false; }

void DropPointerEventsBeforeLastKey() {}

// With no deadline the next key is typed when the program reads it, as in
// ReadKeyByte, whose clock and onRead are then the key's.
bool WaitForInputUntil(int64_t deadlineMs) {
  return deadlineMs == kNeverDue || WaitForKeyUntil(deadlineMs);
}

void SetPointerImage(uint8_t /*frameIndex*/, uint8_t /*fillIndex*/) {}

void SetTextEntry(bool /*open*/) {}

void SetWindowTitle(const char* title) {
  gPc.windowTitle = title;
  ++gPc.titleSets;
}

void Announce(const char* text) { gPc.spoken.emplace_back(text); }

void SetPcFaultHandler(PcFaultHandler handler) { gPc.faultHandler = handler; }

void SpeakerOn(int frequencyHz) { gPc.toneHz = frequencyHz; }

void WaitMs(int delayMs) {
  if (gPc.toneHz != 0) {
    gPc.tones.push_back({gPc.toneHz, delayMs});
  }
  gPc.clockMs += std::max(delayMs, 0);
}

void SpeakerOff() { gPc.toneHz = 0; }
