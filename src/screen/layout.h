// The fixed screen layout, the overview of all 256 characters and the
// character cursor that marks the current one.
#pragma once

#include <cstdint>

#include "charset/charset.h"
#include "screen/draw.h"

// Overview geometry: 32 columns by 8 rows of characters at 1:1.
constexpr int kOverviewLeft = 32;
constexpr int kOverviewTop = 44;
constexpr int kOverviewColumns = 32;
constexpr int kOverviewRows = 8;
constexpr int kOverviewCharSize = 8;  // pixels each way

// The four colour swatches, Color 1 at the top: each a small frame of its
// shade from column kSwatchLeft, and its label "Color n" beside it from
// kSwatchLabelLeft, eight rows from kSwatchTop[n].
constexpr int kSwatchTop[4] = {112, 120, 128, 136};
constexpr int kSwatchLeft = 2;
constexpr int kSwatchLabelLeft = 16;
constexpr int kSwatchLabelChars = 7;

// 256 blocks of 2,048 bytes, one per high-plane byte h; in block h, the 8 bytes
// from 8 * l are the screen colours of a row whose low-plane byte is l.
constexpr int kDotTableBlockBytes = 2048;
constexpr int kDotTableBytes = 256 * kDotTableBlockBytes;

struct LayoutState {
  uint8_t* dotTable = nullptr;
  bool charCursorHidden = true;
  SavedBlock charCursorBlock;
};

extern LayoutState gLayout;

// Also puts the layout's state back to how a run starts: the character
// cursor hidden. False when the table's memory cannot be had.
bool BuildDotTable();
void FreeDotTable();
// Ends with the zoomed strip around `currentChar`.
void DrawStaticScreen(const CharSet& set, int currentChar);
void DrawOverview(const CharSet& set);
void DrawOverviewChar(const CharSet& set, int c);
// true: show the cursor at `currentChar` (moving it there); false: hide it
// (`currentChar` is then not looked at).
void ShowCharCursor(bool show, int currentChar);
