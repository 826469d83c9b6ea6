// The SDL layer's one end for a PC that cannot go on (a lost display, a
// hang-up): the program's fault handler says why, then the process exits
// with code 1 at once.
#include "pc/sdl/pc_sdl.h"

#include <cstdio>
#include <cstdlib>

#include "pc/pc.h"

namespace sdl_pc {

void ExitForFault(const char* what) {
  if (gSdl.faults.faultHandler != nullptr) {
    gSdl.faults.faultHandler(what);
  } else {
    std::fprintf(stderr, "Quarnel %s\n", what);
  }
  // Nothing is shown or closed: the connection may be dead, and after a
  // hang-up nobody looks. What is written so far goes out, and nothing else
  // runs (no exit handlers, no SDL_Quit on a broken connection).
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace sdl_pc

void SetPcFaultHandler(PcFaultHandler handler) { sdl_pc::gSdl.faults.faultHandler = handler; }
