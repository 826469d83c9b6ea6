// The screen a fresh start would paint for the editor's present state, and
// the screen as the user sees it while the loop waits for a key. The loop
// never repaints the whole screen after start-up, so comparing the two after
// every key shows any region a command forgot to redraw or drew stale.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/draw.h"
#include "screen/layout.h"
#include "screen/strip.h"

// Runs `paint` with the drawing bound to `buffer` and the character cursor's
// state set aside, so that neither the real screen nor the cursor's saved
// block is touched.
template <typename Paint>
void PaintInto(uint8_t* buffer, Paint paint) {
  const bool hidden = gLayout.charCursorHidden;
  const SavedBlock block = gLayout.charCursorBlock;
  const DrawState bound = BindDrawing(buffer, gDraw.font);
  paint();
  gLayout.charCursorHidden = hidden;
  gLayout.charCursorBlock = block;
  BindDrawing(bound.screen, bound.font);
}

// Start-up's drawing for the present set, cursors and the given status text,
// into `buffer` (64,000 bytes).
inline void PaintFreshScreen(uint8_t* buffer, std::string_view status) {
  PaintInto(buffer, [status] {
    gLayout.charCursorHidden = true;
    DrawStaticScreen(*gEditor.charSet, gEditor.currentChar);
    DrawOverview(*gEditor.charSet);
    ShowStatus(status);
    ShowCharCursor(true, gEditor.currentChar);
    ShowPixelCursor(true, gEditor.pixelX, gEditor.pixelY);
  });
}

// `frame` as the user sees it once the loop has drawn the pixel cursor for
// the next key: the first thing every pass does.
inline void AddPixelCursor(uint8_t* frame) {
  PaintInto(frame, [] { ShowPixelCursor(true, gEditor.pixelX, gEditor.pixelY); });
}
