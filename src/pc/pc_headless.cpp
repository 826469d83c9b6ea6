// The PC services with nothing behind them. Drawing lands in a framebuffer in
// memory; a key read answers Esc, so that a loop that does run comes to an
// end instead of waiting for a keyboard that is not there.
#include "pc/pc_headless.h"

#include "pc/pc.h"

namespace {

uint8_t gFramebuffer[kScreenBytes];
std::array<int, 4> gShades{0, 1, 2, 3};

}  // namespace

const std::array<int, 4>& HeadlessShades() { return gShades; }

uint8_t* PcFramebuffer() { return gFramebuffer; }

bool SetGraphicsMode(const char** /*reason*/) { return true; }

void LoadShades(int a, int b, int c, int d) { gShades = {a, b, c, d}; }

void SetTextMode() {}

uint8_t ReadKeyByte() { return 27; }

bool KeyAvailable() { return false; }

bool ShiftHeld() { return false; }

void SpeakerOn(int /*frequencyHz*/) {}

void WaitMs(int /*delayMs*/) {}

void SpeakerOff() {}
