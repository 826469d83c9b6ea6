// The web layer's pointer: the events the page's script (web/page.js) makes
// of the mouse, a touch or a pen over the picture, already in screen pixels,
// queued beside the key ring in the order they happened; the pointer's image
// and the brush's shade handed to the page in the palette's colours, for the
// CSS cursor and the on-screen colour keys; the system's keyboard asked for
// while the program reads typed text. The pointer services of pc.h.
#include "pc/web/pc_web.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>

#include "pc/pc.h"
#include "pc/pointer_queue.h"

namespace web_pc {

namespace {

// Colours cross as 0xRRGGBB; frame and fill -1 while the program has given
// no image. The brush is the shade the fill shows (0..3), or -1 for a fill
// that is none of them.
EM_JS(void, PutPointerImage, (int frameRgb, int fillRgb, int brush, const uint32_t* shades), {
  const rgb = [];
  for (let i = 0; i < 4; ++i) rgb.push(HEAPU32[(shades >> 2) + i]);
  Module["quarnelPointerImage"](frameRgb, fillRgb, brush, rgb);
});

EM_JS(void, PutTextEntry, (int open), { Module["quarnelTextEntry"](open != 0); });

// A palette entry as 0xRRGGBB, from the canvas's RGBA pixel in memory order.
int RgbOf(uint8_t index) {
  const uint32_t rgba = gWeb.lookup[index];
  return static_cast<int>(((rgba & 0xff) << 16) | (rgba & 0xff00) | ((rgba >> 16) & 0xff));
}

}  // namespace

void SendPointerImage() {
  uint32_t shades[4];
  for (int i = 0; i < 4; ++i) shades[i] = static_cast<uint32_t>(RgbOf(ShadeBase + i));
  const int fill = gWeb.pointerFill;
  const bool set = gWeb.pointerImageSet;
  const int brush = set && fill >= ShadeBase && fill < ShadeBase + 4 ? fill - ShadeBase : -1;
  PutPointerImage(set ? RgbOf(gWeb.pointerFrame) : -1, set ? RgbOf(gWeb.pointerFill) : -1, brush,
                  shades);
}

}  // namespace web_pc

using web_pc::gWeb;

// The page's one way in for the pointer: an event in screen pixels, as
// pc.h's PointerEvent has it (the action, button and position by their
// numbers there). Called from the page's event handlers while the program
// waits, and never waits itself. What the page hands over is checked here,
// as the program trusts an event's fields: an action or a button it does
// not name drops the event, a place not on the picture is kOffPicture, and
// the notches are held to what a wheel could give at once.
extern "C" EMSCRIPTEN_KEEPALIVE void QuarnelPointerEvent(int action, int button, int x, int y,
                                                         int notches) {
  if (!gWeb.graphicsMode) return;
  if (action < 0 || action > static_cast<int>(PointerAction::kWheel)) return;
  if (button < 0 || button > static_cast<int>(PointerButton::kRight)) return;
  PointerEvent event;
  event.action = static_cast<PointerAction>(action);
  event.button = static_cast<PointerButton>(button);
  if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
    event.x = static_cast<int16_t>(x);
    event.y = static_cast<int16_t>(y);
  }
  // The page's script holds its sums to the same (kMaxNotches in
  // web/page.js), as a huge number has wrapped before it gets here.
  event.notches = static_cast<int16_t>(std::clamp(notches, -kMaxWheelNotches, kMaxWheelNotches));
  PushPointerEvent(gWeb.pointerQueue, gWeb.keyRing, event);
  web_pc::WakeInputWait();
}

// --- Pointer -------------------------------------------------------------

bool TakePointerEvent(PointerEvent& event) {
  if (!TakeDuePointerEvent(gWeb.pointerQueue, gWeb.keyRing, event)) return false;
  web_pc::NoteInputTaken();  // each event taken, as each key byte
  return true;
}

void DropPointerEventsBeforeLastKey() { DropEventsBeforeLastKey(gWeb.pointerQueue, gWeb.keyRing); }

void SetPointerImage(uint8_t frameIndex, uint8_t fillIndex) {
  gWeb.pointerFrame = frameIndex;
  gWeb.pointerFill = fillIndex;
  gWeb.pointerImageSet = true;
  web_pc::SendPointerImage();
}

void SetTextEntry(bool open) { web_pc::PutTextEntry(open ? 1 : 0); }
