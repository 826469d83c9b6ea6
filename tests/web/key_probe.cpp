// The web PC without the editor, for the browser tests of its keyboard and
// pointer: every byte ReadKeyByte gives is appended to the page's
// quarnelProbeBytes, with the Shift state the program sees at that moment,
// and every pointer event TakePointerEvent gives to quarnelProbePointer; both
// go to quarnelProbeInput too, in the order the program read them. The probe
// sets the shades and the pointer's image the editor sets at start, so that
// the page's cursor and colour keys can be tested here too. Once the page
// sets quarnelProbeSaveNext, the probe keeps a file in the browser's storage
// after the next key byte it reads, as a save does, and so is busy until
// the storage commits it. Built only for the tests
// (build-web/probe/), never part of the site.
#include <emscripten.h>

#include <cstdint>

#include "pc/keys.h"
#include "pc/pc.h"
#include "pc/web/pc_web_files.h"
#include "screen/colors.h"

namespace {

EM_JS(void, RecordKey, (int byte, int shift), {
  (Module["quarnelProbeBytes"] = Module["quarnelProbeBytes"] || []).push(byte);
  (Module["quarnelProbeShift"] = Module["quarnelProbeShift"] || []).push(shift != 0);
  (Module["quarnelProbeInput"] = Module["quarnelProbeInput"] || []).push("key " + byte);
});

// As "press left 12 34", "move none 13 34", "wheel none 12 34 -2", a
// position off the picture as -1.
EM_JS(void, RecordPointer, (int action, int button, int x, int y, int notches), {
  const actions = [ "move", "press", "release", "wheel" ];
  const buttons = [ "none", "left", "middle", "right" ];
  const text = actions[action] + " " + buttons[button] + " " + x + " " + y +
               (action == 3 ? " " + notches : "");
  (Module["quarnelProbePointer"] = Module["quarnelProbePointer"] || []).push(text);
  (Module["quarnelProbeInput"] = Module["quarnelProbeInput"] || []).push(text);
});

// Whether the page asked for a save after this byte; asked once.
EM_JS(int, SaveAsked, (), {
  const asked = Module["quarnelProbeSaveNext"] == true;
  Module["quarnelProbeSaveNext"] = false;
  return asked ? 1 : 0;
});

}  // namespace

int main() {
  const char* reason = "";
  if (!SetGraphicsMode(&reason)) return 1;
  LoadShades(0, 1, 2, 3);
  SetPointerImage(FrameColor, ShadeBase + 3);  // Color 4, the editor's brush at start
  for (;;) {
    WaitForInputUntil(kNeverDue);
    PointerEvent event;
    if (TakePointerEvent(event)) {
      RecordPointer(static_cast<int>(event.action), static_cast<int>(event.button), event.x,
                    event.y, event.notches);
      continue;
    }
    const uint8_t byte = ReadKeyByte();
    RecordKey(byte, ShiftHeld() ? 1 : 0);
    if (SaveAsked()) {
      const uint8_t bytes[] = {byte};
      KeepInBrowser("PROBE.BIN", bytes, sizeof bytes);
    }
  }
}
