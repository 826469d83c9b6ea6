// The SDL layer's time: the clock of pc.h on SDL's performance counter, and
// WaitMs, which shows the frame and goes on handling the window's events
// while it waits.
#include "pc/sdl/pc_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "pc/pc.h"

using sdl_pc::NextEvent;
using sdl_pc::OwnWaiting;
using sdl_pc::Show;
using sdl_pc::TranslateEvent;

// On the performance counter, as WaitMs is: SDL_GetTicks64 rounds each
// reading its own way, so that 60 of its milliseconds can pass in 58 ms and
// a wait would end before its deadline.
int64_t PcClockMs() {
  const Uint64 perSecond = SDL_GetPerformanceFrequency();
  const Uint64 now = SDL_GetPerformanceCounter();
  // In two parts: the counter times 1000 would overflow after 213 days of
  // nanoseconds.
  return static_cast<int64_t>(now / perSecond * 1000 + now % perSecond * 1000 / perSecond);
}

void WaitMs(int delayMs) {
  Show();
  const Uint64 perSecond = SDL_GetPerformanceFrequency();
  const Uint64 end =
      SDL_GetPerformanceCounter() + static_cast<Uint64>(std::max(delayMs, 0)) * perSecond / 1000;
  for (;;) {
    const Uint64 now = SDL_GetPerformanceCounter();
    if (now >= end) break;
    // Rounded up: waking a little late is harmless, early would spin.
    const int leftMs = static_cast<int>(((end - now) * 1000 + perSecond - 1) / perSecond);
    SDL_Event event;
    if (NextEvent(event, leftMs) > 0) {
      TranslateEvent(event);
      Show();
    } else if (!OwnWaiting()) {
      // Back early: without a display the wait does not wait at all, and
      // SDL's clock is coarser than ours.
      const Uint64 later = SDL_GetPerformanceCounter();
      if (later < end)
        SDL_Delay(static_cast<Uint32>(((end - later) * 1000 + perSecond - 1) / perSecond));
    }
  }
}
