// The PC services for the tests. Reading past the end of the script is a
// test fault: it is recorded, reported and answered with Esc so that loops
// end.
#include "support/scripted_pc.h"

#include <cstdio>
#include <cstdlib>

#include "pc/pc.h"

ScriptedPcState gPc;

void ResetScriptedPc() {
  const auto reportFault = gPc.reportFault;
  gPc = ScriptedPcState{};
  gPc.reportFault = reportFault;
}

void PushKey(uint8_t byte, bool shift) { gPc.keys.push_back({byte, shift}); }

void PushKeys(std::string_view bytes) {
  for (char ch : bytes) {
    PushKey(static_cast<uint8_t>(ch));
  }
}

void PushExtended(uint8_t scan, bool shift) {
  PushKey(0, shift);
  gPc.keys.push_back({scan, shift, false, true});
}

void PushTypedAhead(std::string_view bytes) {
  for (char ch : bytes) {
    gPc.keys.push_back({static_cast<uint8_t>(ch), false, true, false});
  }
}

void PushTypedAheadExtended(uint8_t scan) {
  gPc.keys.push_back({0, false, true, false});
  gPc.keys.push_back({scan, false, true, true});
}

bool ScriptDone() { return gPc.nextKey >= gPc.keys.size(); }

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
  gPc.shift = key.shift;
  return key.byte;
}

bool KeyAvailable() {
  return !ScriptDone() && (gPc.keys[gPc.nextKey].typedAhead || gPc.keys[gPc.nextKey].scanCode);
}

bool ShiftHeld() { return gPc.shift; }

void SpeakerOn(int frequencyHz) { gPc.toneHz = frequencyHz; }

void WaitMs(int delayMs) {
  if (gPc.toneHz != 0) {
    gPc.tones.push_back({gPc.toneHz, delayMs});
  }
}

void SpeakerOff() { gPc.toneHz = 0; }
