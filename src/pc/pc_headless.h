// A PC without a display, keyboard or speaker, for programs that link the
// editor's library but never show its screen: the converter (whose file code
// shares object files with the dialogs) and the icon renderer (which draws
// the start-up screen into memory).
#pragma once

#include <array>

// The shade table entries last loaded into palette entries 16..19.
const std::array<int, 4>& HeadlessShades();
