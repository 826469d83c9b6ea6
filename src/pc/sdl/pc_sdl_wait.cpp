// The SDL layer's wait for the next event, and on X and Wayland the layer's
// own wait in place of SDL's, from the window's opening to its closing. The
// signals it wakes for are pc_sdl_signals.cpp's, the display's faults
// pc_sdl_display_faults.cpp's; the key and time services built on it are
// pc_sdl_key_services.cpp and pc_sdl_time.cpp.
//
// SDL 2.26's own wait (SDL_WaitEvent) wakes itself by sending a message to
// the window over a second X connection, even for the events it queues while
// it waits. The X server may carry out the window's destruction at exit
// before such a message, and Xlib's answer to the error that follows is to
// end the process with exit code 1 (seen under load). Its signal handling
// also has a gap: a SIGTERM that lands between its last look for signals and
// its wait leaves the editor asleep until the next X event. On X the layer
// therefore waits itself: it takes what SDL has, and when SDL has nothing
// (SDL has then read all the connection holds) it polls the connection and
// its own signal pipe.
//
// SDL's wait on Wayland sleeps in poll() on the display's connection, but has
// the same gap for signals, so the layer waits there the same way. One thing
// only SDL's wait knows: when a held key repeats (Wayland leaves key repeat
// to the client, and SDL times it in its wait). While a key is held the layer
// therefore lets SDL wait, a short while at a time, and looks for signals in
// between. Elsewhere SDL's wait and SDL's signal handling stay.
#include "pc/sdl/pc_sdl.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>

namespace sdl_pc {

namespace {

// How long SDL may wait at a time while a key is held: also how late a
// signal that lands just before its wait can be taken.
constexpr int kHeldKeyWaitMs = 100;

// Whether a key other than a modifier is down: SDL may then have a repeat
// to make (modifiers do not repeat).
bool KeyHeld() {
  int count = 0;
  const Uint8* down = SDL_GetKeyboardState(&count);
  for (int i = 0; i < count; ++i) {
    if (down[i] && (i < SDL_SCANCODE_LCTRL || i > SDL_SCANCODE_RGUI)) return true;
  }
  return false;
}

}  // namespace

bool OwnWaiting() { return gSdl.waiting.connection >= 0; }

void StartOwnWaiting() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(gSdl.video.window, &info) != SDL_TRUE ||
      (info.subsystem != SDL_SYSWM_X11 && info.subsystem != SDL_SYSWM_WAYLAND)) {
    return;
  }
  int connection = -1;
  if (info.subsystem == SDL_SYSWM_X11) {
    CatchXIoErrors();
    connection = ConnectionNumber(info.info.x11.display);
  } else {
    connection = LoadWaylandClient(info.info.wl.display);
    if (connection < 0) return;
  }
  if (!CatchSignals()) return;
  if (info.subsystem == SDL_SYSWM_WAYLAND) gSdl.waiting.waylandDisplay = info.info.wl.display;
  gSdl.waiting.connection = connection;
}

void StopOwnWaiting() {
  ReleaseXIoErrors();
  if (!OwnWaiting()) return;
  ReleaseSignals();
  gSdl.waiting.connection = -1;
  gSdl.waiting.waylandDisplay = nullptr;
  UnloadWaylandClient();
}

// The next event, waiting at most timeoutMs (-1: as long as it takes).
// 1: an event; 0: none (the time ran out, or a signal was taken as Esc);
// -1: there is nothing to wait on.
int NextEvent(SDL_Event& event, int timeoutMs) {
  if (!OwnWaiting()) {
    const int got = timeoutMs < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeoutMs);
    return got ? 1 : timeoutMs < 0 ? -1 : 0;
  }
  // SDL_PollEvent says "none" when it meets the marker it put at the end of
  // what one look fetched, and while such a marker is queued it does not
  // look again: events that a later look (ShiftHeld, say) put behind the
  // marker, and events Xlib read while a frame was shown, would then wait
  // unseen while the connection is quiet, and be taken only after later
  // keys. So the layer fetches once more itself before it waits.
  for (;;) {
    if (SDL_PollEvent(&event)) return 1;
    SDL_PumpEvents();
    if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_POLLSENTINEL - 1) <= 0) break;
  }
  if (TakeSignal()) return 0;
  if (gSdl.waiting.waylandDisplay != nullptr && KeyHeld()) {
    const int waitMs = timeoutMs < 0 ? kHeldKeyWaitMs : std::min(timeoutMs, kHeldKeyWaitMs);
    const bool got = SDL_WaitEventTimeout(&event, waitMs) != 0;
    TakeSignal();
    return got ? 1 : 0;
  }
  pollfd fds[2] = {{gSdl.waiting.connection, POLLIN, 0}, {gSdl.signals.pipe[0], POLLIN, 0}};
  poll(fds, 2, timeoutMs);
  TakeSignal();
  return SDL_PollEvent(&event) ? 1 : 0;
}

// Whether SDL has events, fetched from the window system first; never waits.
bool EventsPending() {
  SDL_PumpEvents();
  // A look at the first event only: counting them all would cost the length
  // of the queue. SDL's end-of-poll marker is no event of ours.
  SDL_Event first;
  return SDL_PeepEvents(&first, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_POLLSENTINEL - 1) > 0;
}

}  // namespace sdl_pc
