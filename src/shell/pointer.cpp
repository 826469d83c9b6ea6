// The pointer's presses, strokes and wheel. Each change goes through the
// editor's own steps (BeginEdit, RefreshCurrentChar, ShiftMove), so that a
// press does exactly what the key for the same change does; the pointer never
// beeps and never writes the status line. A move with no stroke going on
// draws nothing at all: a resting or wandering pointer costs no redraw.
#include "shell/pointer.h"

#include <algorithm>
#include <cstdlib>

#include "screen/layout.h"
#include "screen/strip.h"
#include "shell/editor.h"

PointerState gPointer;

namespace {

constexpr int kCentreSlot = 4;
// A slot's region, each way: its 8 dots at a pitch of 4, each with the line
// to its left (above it) where the pixel cursor is drawn.
constexpr int kSlotSpan = 32;

bool Within(int v, int first, int count) { return v >= first && v < first + count; }

// What a position of the picture hits. For a slot of the strip, `index` is
// the slot (4 the centre) and (dotX, dotY) the dot; for the overview the
// character; for a swatch its colour (0..3).
enum class PointerRegion : uint8_t { kNothing, kOverview, kSlot, kSwatch };
struct PointerHit {
  PointerRegion region = PointerRegion::kNothing;
  int index = 0;
  int dotX = 0;
  int dotY = 0;
};

// a / n rounded to the nearest whole number, halves away from zero; n > 0.
int RoundedQuotient(int a, int n) {
  return a >= 0 ? (2 * a + n) / (2 * n) : -((-2 * a + n) / (2 * n));
}

// The dots of the line from (x0, y0), itself left out, to (x1, y1): n =
// max(|x1 - x0|, |y1 - y0|) dots, the i-th at x0 + round(i (x1 - x0) / n),
// likewise y, so that a fast stroke leaves no gap.
template <typename SetDot>
void ForEachLineDot(int x0, int y0, int x1, int y1, SetDot set) {
  const int dx = x1 - x0;
  const int dy = y1 - y0;
  const int n = std::max(std::abs(dx), std::abs(dy));
  for (int i = 1; i <= n; ++i) {
    set(x0 + RoundedQuotient(i * dx, n), y0 + RoundedQuotient(i * dy, n));
  }
}

// The dot hit in a slot whose dots start at column `left`.
PointerHit SlotHit(int slot, int left, int x, int y) {
  PointerHit hit;
  hit.region = PointerRegion::kSlot;
  hit.index = slot;
  hit.dotX = (x - (left - 1)) / 4;
  hit.dotY = (y - (kStripTop - 1)) / 4;
  return hit;
}

PointerHit HitAt(int x, int y) {
  PointerHit hit;
  if (Within(x, kOverviewLeft, kOverviewColumns * kOverviewCharSize) &&
      Within(y, kOverviewTop, kOverviewRows * kOverviewCharSize)) {
    hit.region = PointerRegion::kOverview;
    hit.index = (x - kOverviewLeft) / kOverviewCharSize +
                kOverviewColumns * ((y - kOverviewTop) / kOverviewCharSize);
    return hit;
  }
  if (Within(y, kStripTop - 1, kSlotSpan)) {
    for (int s = 0; s < 9; ++s) {
      if (Within(x, kStripSlotLeft[s] - 1, kSlotSpan)) return SlotHit(s, kStripSlotLeft[s], x, y);
    }
    return hit;
  }
  for (int n = 0; n < 4; ++n) {
    if (Within(x, kSwatchLeft, kSwatchLabelLeft + 8 * kSwatchLabelChars - kSwatchLeft) &&
        Within(y, kSwatchTop[n], 8)) {
      hit.region = PointerRegion::kSwatch;
      hit.index = n;
      return hit;
    }
  }
  return hit;
}

// A press of the centre slot's dot (x, y): the cursor there and the dot set,
// the first of the stroke's one edit.
void BeginStroke(PointerButton button, int x, int y) {
  gPointer.kind = PressKind::kStroke;
  gPointer.colour = button == PointerButton::kLeft ? gEditor.brush : 0;
  gPointer.lastX = x;
  gPointer.lastY = y;
  gPointer.paused = false;
  MovePixelCursor(x, y);
  SetPixel(BeginEdit(), gEditor.currentChar, x, y, gPointer.colour);
  RefreshCurrentChar();
}

// The drag of a stroke: the dots on the line from the last one set, or the
// dot entered alone when the pointer comes back from outside the slot.
void ContinueStroke(const PointerHit& hit) {
  if (hit.region != PointerRegion::kSlot || hit.index != kCentreSlot) {
    gPointer.paused = true;
    return;
  }
  if (!gPointer.paused && hit.dotX == gPointer.lastX && hit.dotY == gPointer.lastY) return;
  CharSet& set = ContinueEdit();
  const int c = gEditor.currentChar;
  if (gPointer.paused) {
    SetPixel(set, c, hit.dotX, hit.dotY, gPointer.colour);
  } else {
    ForEachLineDot(gPointer.lastX, gPointer.lastY, hit.dotX, hit.dotY,
                   [&](int x, int y) { SetPixel(set, c, x, y, gPointer.colour); });
  }
  gPointer.paused = false;
  gPointer.lastX = hit.dotX;
  gPointer.lastY = hit.dotY;
  MovePixelCursor(hit.dotX, hit.dotY);
  RefreshCurrentChar();
}

void Press(const PointerEvent& event) {
  if (event.button == PointerButton::kNone) return;
  if (gPointer.button != PointerButton::kNone) {
    // Another button while one is down belongs to nobody; the same one again
    // means its release never came, and the press starts afresh.
    if (event.button != gPointer.button) return;
    EndPointerPress();
  }
  gPointer.button = event.button;
  gPointer.kind = PressKind::kInert;
  const bool leftOrRight =
      event.button == PointerButton::kLeft || event.button == PointerButton::kRight;
  const PointerHit hit = HitAt(event.x, event.y);
  switch (hit.region) {
    case PointerRegion::kOverview:
      if (hit.index != gEditor.currentChar) {
        ShiftMove(hit.index - gEditor.currentChar);
        SayCursor();
      }
      break;
    case PointerRegion::kSlot:
      if (!leftOrRight) break;
      if (hit.index == kCentreSlot) {
        BeginStroke(event.button, hit.dotX, hit.dotY);
      } else {
        MovePixelCursor(hit.dotX, hit.dotY);
        ShiftMove(hit.index - kCentreSlot);
        SayCursor();
      }
      break;
    case PointerRegion::kSwatch:
      // The loop shows and says a change of the brush.
      if (event.button == PointerButton::kLeft) gEditor.brush = hit.index;
      break;
    case PointerRegion::kNothing:
      break;
  }
}

void Wheel(const PointerEvent& event) {
  if (event.x == kOffPicture || event.y == kOffPicture || event.notches == 0) return;
  EndPointerStroke();
  // Each notch down a Shift+Right, each up a Shift+Left: n of them end where
  // one move of n does, drawn once and said once.
  ShiftMove(event.notches);
  SayCursor();
}

}  // namespace

void ResetPointer() { gPointer = PointerState{}; }

void HandlePointerEvent(const PointerEvent& event) {
  switch (event.action) {
    case PointerAction::kPress:
      Press(event);
      break;
    case PointerAction::kMove:
      if (gPointer.kind == PressKind::kStroke) ContinueStroke(HitAt(event.x, event.y));
      break;
    case PointerAction::kRelease:
      if (event.button == gPointer.button) EndPointerPress();
      break;
    case PointerAction::kWheel:
      Wheel(event);
      break;
  }
}

void EndPointerStroke() {
  if (gPointer.kind != PressKind::kStroke) return;
  SayCursor();
  gPointer.kind = PressKind::kInert;
}

void EndPointerPress() {
  EndPointerStroke();
  gPointer = PointerState{};
}
