// The VGA adapter's default 256-colour palette, shared by every PC layer and
// by the tests that compare a screenshot with the framebuffer.
#pragma once

#include <array>
#include <cstdint>

#include "pc/pc.h"

// 6-bit DAC values, as the adapter holds them after a mode set.
const std::array<ShadeEntry, 256>& VgaDefaultPalette();

// A 6-bit DAC value as an 8-bit channel: 0 -> 0, 63 -> 255.
constexpr uint8_t Dac6To8(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }
