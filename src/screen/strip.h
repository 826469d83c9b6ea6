// The zoomed strip: the current character and four neighbours on each side,
// enlarged four times, with the pixel cursor on the current one.
#pragma once

#include "charset/charset.h"

// Left edge of each of the nine slots; slot 4 is the current character.
constexpr int kStripSlotLeft[9] = {3, 38, 73, 108, 145, 182, 217, 252, 287};
constexpr int kStripTop = 145;
constexpr int kCentreSlotLeft = 145;

// The nine slots around `currentChar`, indices modulo 256.
void DrawZoomStrip(const CharSet& set, int currentChar);
// Only the centre slot, holding character `c`.
void DrawZoomedCurrent(const CharSet& set, int c);
// true draws the outline around dot (pixelX, pixelY) of the centre slot,
// false paints it back.
void ShowPixelCursor(bool show, int pixelX, int pixelY);
