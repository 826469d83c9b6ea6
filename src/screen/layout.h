// The fixed screen layout, the overview of all 256 characters and the
// character cursor that marks the current one.
#pragma once

#include <cstdint>

#include "screen/draw.h"

// Overview geometry: 32 columns by 8 rows of characters at 1:1.
constexpr int kOverviewLeft = 32;
constexpr int kOverviewTop = 44;
constexpr int kOverviewColumns = 32;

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

// False when the table's memory cannot be had.
bool BuildDotTable();
void FreeDotTable();
void DrawStaticScreen();
void DrawOverview();
void DrawOverviewChar(int c);
// true: show the cursor at the current character (moving it there); false: hide.
void ShowCharCursor(bool show);
