// The colours the editor's screen is drawn in: entries of the adapter's
// default palette, and the four shades from ShadeBase on.
#pragma once

#include <cstdint>

#include "pc/pc.h"

constexpr uint8_t FrameColor = 0;   // black
constexpr uint8_t CursorColor = 4;  // red
constexpr uint8_t TextColor = 7;    // light grey
constexpr uint8_t BarColor = 7;     // light grey
constexpr uint8_t BodyColor = 8;    // dark grey
