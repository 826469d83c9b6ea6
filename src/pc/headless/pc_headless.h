// A PC without a display, keyboard or speaker, for programs that draw the
// editor's screen into memory only, such as the icon renderer: the picture
// stays in the framebuffer, and the palette the program loaded is kept to
// turn it into colours.
#pragma once

#include <array>

#include "pc/pc.h"

// The adapter's palette as the program left it: the default palette, with
// the ShadeTable entries LoadShades chose in entries 16..19. 6-bit values.
const std::array<ShadeEntry, 256>& HeadlessPalette();
