// The zoomed strip: the current character and four neighbours on each side,
// enlarged four times, with the pixel cursor on the current one.
#pragma once

// Left edge of each of the nine slots; slot 4 is the current character.
constexpr int kStripSlotLeft[9] = {3, 38, 73, 108, 145, 182, 217, 252, 287};
constexpr int kStripTop = 145;
constexpr int kCentreSlotLeft = 145;

void DrawZoomStrip();
void DrawZoomedCurrent(int c);
// true draws the outline around the current dot, false paints it back.
void ShowPixelCursor(bool show);
