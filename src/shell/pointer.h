// The pointer over the editor's screen: what a position hits (a character of
// the overview, a dot of a strip slot, a colour swatch), what a press there
// does, the stroke a press on the centre slot draws while its button stays
// down, and the wheel's steps through the set.
#pragma once

#include <cstdint>

#include "charset/charset.h"
#include "pc/pc.h"

// What a press does while its button stays down.
enum class PressKind : uint8_t {
  kNone,    // no press goes on
  kInert,   // the press has done all it does; the drag does nothing
  kStroke,  // each dot of the centre slot moved to is set
};

struct PointerState {
  PointerButton button = PointerButton::kNone;  // the button whose press goes on
  PressKind kind = PressKind::kNone;
  PixelColor colour = 0;  // what the stroke sets
  int lastX = 0;          // the dot the stroke set last
  int lastY = 0;
  bool paused = false;  // the pointer left the centre slot
};

extern PointerState gPointer;

// No press going on, as a run starts.
void ResetPointer();
// One pointer event read by the command loop.
void HandlePointerEvent(const PointerEvent& event);
// Ends the stroke that goes on, if any, as a key or a wheel notch does: the
// stroke's edit is complete and the cursor's place said. Its button still
// owns the press until its release.
void EndPointerStroke();
// Ends the press that goes on, if any, stroke and all: after a key whose
// command opens a box, which drops the pointer's events, the button's
// release among them; a press left waiting for it would keep every other
// button out.
void EndPointerPress();
