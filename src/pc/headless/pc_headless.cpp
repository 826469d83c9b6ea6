// The PC services with nothing behind them. Drawing lands in a framebuffer in
// memory; a key read answers Esc, so that a loop that does run comes to an
// end instead of waiting for a keyboard that is not there.
#include "pc/headless/pc_headless.h"

#include <time.h>

#include "pc/vga_palette.h"

namespace {

struct HeadlessPcState {
  uint8_t framebuffer[kScreenBytes] = {};
  std::array<ShadeEntry, 256> palette = VgaDefaultPalette();
};

HeadlessPcState gHeadless;

}  // namespace

const std::array<ShadeEntry, 256>& HeadlessPalette() { return gHeadless.palette; }

uint8_t* PcFramebuffer() { return gHeadless.framebuffer; }

bool SetGraphicsMode(const char** /*reason*/) {
  gHeadless.palette = VgaDefaultPalette();
  return true;
}

void LoadShades(int a, int b, int c, int d) {
  const int picks[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) {
    gHeadless.palette[ShadeBase + i] = ShadeTable[picks[i] & 3];
  }
}

void SetTextMode() {}

uint8_t ReadKeyByte() { return 27; }

bool KeyAvailable() { return false; }

bool ShiftHeld() { return false; }

// The Esc that every read answers is always waiting.
bool WaitForKeyUntil(int64_t /*deadlineMs*/) { return true; }

// No pointer: nothing comes but the Esc.
bool TakePointerEvent(PointerEvent& /*event*/) { return false; }

void DropPointerEventsBeforeLastKey() {}

bool WaitForInputUntil(int64_t /*deadlineMs*/) { return true; }

void SetPointerImage(uint8_t /*frameIndex*/, uint8_t /*fillIndex*/) {}

void SetTextEntry(bool /*open*/) {}

int64_t PcClockMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SetWindowTitle(const char* /*title*/) {}

void Announce(const char* /*text*/) {}

void SetPcFaultHandler(PcFaultHandler /*handler*/) {}

void SpeakerOn(int /*frequencyHz*/) {}

void WaitMs(int /*delayMs*/) {}

void SpeakerOff() {}
