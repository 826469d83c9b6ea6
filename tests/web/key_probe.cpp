// The web PC without the editor, for the browser tests of its keyboard: every
// byte ReadKeyByte gives is appended to the page's quarnelProbeBytes, with
// the Shift state the program sees at that moment. Built only for the tests
// (build-web/probe/), never part of the site.
#include <emscripten.h>

#include <cstdint>

#include "pc/pc.h"

namespace {

EM_JS(void, Record, (int byte, int shift), {
  (Module["quarnelProbeBytes"] = Module["quarnelProbeBytes"] || []).push(byte);
  (Module["quarnelProbeShift"] = Module["quarnelProbeShift"] || []).push(shift != 0);
});

}  // namespace

int main() {
  const char* reason = "";
  if (!SetGraphicsMode(&reason)) return 1;
  for (;;) {
    const uint8_t byte = ReadKeyByte();
    Record(byte, ShiftHeld() ? 1 : 0);
  }
}
