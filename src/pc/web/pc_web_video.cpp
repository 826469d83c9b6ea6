// The web layer's display: the framebuffer on the page's 320x200 canvas
// through putImageData, the palette, full screen and text mode; the video
// services of pc.h. The canvas's size on the page (the largest whole scale in
// device pixels) is the page script's business: the canvas itself always
// holds 320x200 pixels.
#include "pc/web/pc_web.h"

#include <emscripten.h>

#include <cstring>

#include "pc/pc.h"
#include "pc/vga_palette.h"

namespace web_pc {

// The whole layer's state, declared in pc_web.h.
WebPcState gWeb;

namespace {

// The rows [top, bottom) of the canvas get the RGBA pixels at `rgba` (the
// first of those rows). Counted for the page's figures.
EM_JS(void, PutRows, (const uint8_t* rgba, int top, int bottom), {
  const canvas = Module["canvas"];
  const context = canvas.quarnelContext || (canvas.quarnelContext = canvas.getContext("2d"));
  const rows = bottom - top;
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, 320 * 4 * rows);
  context.putImageData(new ImageData(pixels, 320, rows), 0, top);
  Module["quarnelShown"] = (Module["quarnelShown"] || 0) + 1;
  Module["quarnelShownAt"] = performance.now();
});

EM_JS(void, ShowCanvas, (int graphics), { Module["quarnelShowMode"](graphics != 0); });

EM_JS(void, FlipFullScreen, (), { Module["quarnelToggleFullScreen"](); });

EM_JS(void, PutTitle, (const char* title), { document.title = UTF8ToString(title); });

EM_JS(void, PutSpoken, (const char* text), { Module["quarnelSay"](UTF8ToString(text)); });

uint32_t Rgba(const ShadeEntry& e) {
  const uint8_t bytes[4] = {Dac6To8(e.red), Dac6To8(e.green), Dac6To8(e.blue), 255};
  uint32_t value = 0;
  std::memcpy(&value, bytes, 4);
  return value;
}

bool RowChanged(int y) {
  return std::memcmp(gWeb.framebuffer + y * kScreenWidth, gWeb.shown + y * kScreenWidth,
                     kScreenWidth) != 0;
}

}  // namespace

// Only the band of rows from the first changed one to the last is converted
// and sent: a key changes a few small places, and one band is a single call
// into the canvas.
void Show() {
  if (!gWeb.graphicsMode) return;
  int top = 0;
  int bottom = kScreenHeight;
  if (!gWeb.fullRedraw) {
    while (top < kScreenHeight && !RowChanged(top)) ++top;
    if (top == kScreenHeight) return;
    while (!RowChanged(bottom - 1)) --bottom;
  }
  const int from = top * kScreenWidth;
  const int count = (bottom - top) * kScreenWidth;
  uint32_t* out = reinterpret_cast<uint32_t*>(gWeb.rgba) + from;
  for (int i = 0; i < count; ++i) out[i] = gWeb.lookup[gWeb.framebuffer[from + i]];
  std::memcpy(gWeb.shown + from, gWeb.framebuffer + from, count);
  gWeb.fullRedraw = false;
  PutRows(gWeb.rgba + from * 4, top, bottom);
}

void ToggleFullScreen() { FlipFullScreen(); }

}  // namespace web_pc

using web_pc::gWeb;

// --- Video ---------------------------------------------------------------

uint8_t* PcFramebuffer() { return gWeb.framebuffer; }

bool SetGraphicsMode(const char** /*reason*/) {
  const auto& dac = VgaDefaultPalette();
  for (int i = 0; i < 256; ++i) gWeb.lookup[i] = web_pc::Rgba(dac[i]);
  gWeb.graphicsMode = true;
  gWeb.fullRedraw = true;
  web_pc::ListenToKeys();
  web_pc::ShowCanvas(1);
  web_pc::SendPointerImage();
  return true;
}

void LoadShades(int a, int b, int c, int d) {
  const int picks[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) {
    gWeb.lookup[ShadeBase + i] = web_pc::Rgba(ShadeTable[picks[i] & 3]);
  }
  gWeb.fullRedraw = true;
  // The pointer's image and the colour keys show the shades as they are now.
  web_pc::SendPointerImage();
}

// The page shows what the program prints from now on in place of the canvas.
// Keys typed after the exit belong to no one: a start again begins afresh.
void SetTextMode() {
  SpeakerOff();
  gWeb.graphicsMode = false;
  ClearKeyRing(gWeb.keyRing);
  ClearPointerQueue(gWeb.pointerQueue);
  web_pc::ShowCanvas(0);
}

void SetWindowTitle(const char* title) { web_pc::PutTitle(title); }

void Announce(const char* text) { web_pc::PutSpoken(text); }

// A page has no display connection to lose and no terminal to hang up.
void SetPcFaultHandler(PcFaultHandler /*handler*/) {}
