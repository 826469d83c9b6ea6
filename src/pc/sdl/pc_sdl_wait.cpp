// The SDL layer's waiting: for events, for keys and for time, and on X the
// layer's own wait in place of SDL's; the keyboard services of pc.h and
// WaitMs; and the program's end when the display's connection breaks or the
// terminal hangs up.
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
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/keys.h"
#include "pc/pc.h"

namespace sdl_pc {

namespace {

// How long SDL may wait at a time while a key is held: also how late a
// signal that lands just before its wait can be taken.
constexpr int kHeldKeyWaitMs = 100;

void OnSignal(int signal) {
  // Before `signalled`: TakeSignal clears that first and reads this after.
  if (signal == SIGHUP) gSdl.hungUp = 1;
  gSdl.signalled = 1;
  const char byte = 0;
  // A full pipe already holds a wake-up; nothing else can go wrong here.
  [[maybe_unused]] const ssize_t n = write(gSdl.signalPipe[1], &byte, 1);
}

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

// Taken from the client library SDL itself uses, through SDL, so that the
// layer needs neither Wayland's headers nor a link of its own. The display's
// connection, or -1 without the library.
int LoadWaylandClient(wl_display* display) {
  gSdl.waylandLibrary = SDL_LoadObject("libwayland-client.so.0");
  if (gSdl.waylandLibrary == nullptr) return -1;
  const auto connectionOf = reinterpret_cast<int (*)(wl_display*)>(
      SDL_LoadFunction(gSdl.waylandLibrary, "wl_display_get_fd"));
  gSdl.waylandError = reinterpret_cast<int (*)(wl_display*)>(
      SDL_LoadFunction(gSdl.waylandLibrary, "wl_display_get_error"));
  if (connectionOf != nullptr && gSdl.waylandError != nullptr) return connectionOf(display);
  SDL_UnloadObject(gSdl.waylandLibrary);
  gSdl.waylandLibrary = nullptr;
  return -1;
}

// Called by Xlib when the connection to the X server breaks, in place of its
// own handler, which would end the program there and then.
int OnXIoError(_XDisplay*) {
  // EAGAIN says only that the last read found nothing: what Xlib sees when
  // the server closed its end.
  EndForLostDisplay(errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno);
}

void CatchXIoErrors() {
  gSdl.xLibrary = SDL_LoadObject("libX11.so.6");
  if (gSdl.xLibrary == nullptr) return;
  gSdl.xSetIoErrorHandler = reinterpret_cast<XlibIoHandler (*)(XlibIoHandler)>(
      SDL_LoadFunction(gSdl.xLibrary, "XSetIOErrorHandler"));
  if (gSdl.xSetIoErrorHandler == nullptr) {
    SDL_UnloadObject(gSdl.xLibrary);
    gSdl.xLibrary = nullptr;
    return;
  }
  // SDL 2.26 sets none; what was there (Xlib's default) goes back at the
  // window's closing.
  gSdl.previousXIoHandler = gSdl.xSetIoErrorHandler(OnXIoError);
}

// Xlib's handler is put back before the window is closed: a connection that
// breaks while the editor closes it ends the editor as Xlib does.
void ReleaseXIoErrors() {
  if (gSdl.xLibrary == nullptr) return;
  gSdl.xSetIoErrorHandler(gSdl.previousXIoHandler);
  gSdl.xSetIoErrorHandler = nullptr;
  gSdl.previousXIoHandler = nullptr;
  SDL_UnloadObject(gSdl.xLibrary);
  gSdl.xLibrary = nullptr;
}

}  // namespace

bool OwnWaiting() { return gSdl.connection >= 0; }

void StartOwnWaiting() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(gSdl.window, &info) != SDL_TRUE ||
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
  if (pipe(gSdl.signalPipe) != 0) {
    gSdl.signalPipe[0] = gSdl.signalPipe[1] = -1;
    return;
  }
  for (int fd : gSdl.signalPipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  for (int fd : gSdl.signalPipe) fcntl(fd, F_SETFD, FD_CLOEXEC);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &gSdl.previousInt);
  sigaction(SIGTERM, &action, &gSdl.previousTerm);
  // A hang-up the user asked to ignore (nohup) stays ignored.
  sigaction(SIGHUP, nullptr, &gSdl.previousHup);
  gSdl.catchingHup = gSdl.previousHup.sa_handler != SIG_IGN;
  if (gSdl.catchingHup) sigaction(SIGHUP, &action, nullptr);
  if (info.subsystem == SDL_SYSWM_WAYLAND) gSdl.waylandDisplay = info.info.wl.display;
  gSdl.connection = connection;
}

void StopOwnWaiting() {
  ReleaseXIoErrors();
  if (!OwnWaiting()) return;
  // SDL's handlers go back first, so that SDL_Quit can put back the defaults.
  sigaction(SIGINT, &gSdl.previousInt, nullptr);
  sigaction(SIGTERM, &gSdl.previousTerm, nullptr);
  if (gSdl.catchingHup) sigaction(SIGHUP, &gSdl.previousHup, nullptr);
  gSdl.catchingHup = false;
  for (int& fd : gSdl.signalPipe) {
    close(fd);
    fd = -1;
  }
  gSdl.connection = -1;
  gSdl.waylandDisplay = nullptr;
  if (gSdl.waylandLibrary != nullptr) SDL_UnloadObject(gSdl.waylandLibrary);
  gSdl.waylandLibrary = nullptr;
  gSdl.signalled = 0;
  gSdl.hungUp = 0;
}

// SIGINT and SIGTERM arrive as Esc, as the close button does: the editor
// then asks about unsaved work. After SIGHUP nobody may be there to answer,
// and the terminal may be gone: the program ends as for a lost display. A
// signal that lands while the program is busy is taken at its next wait or
// look for keys.
bool TakeSignal() {
  if (!gSdl.signalled) return false;
  gSdl.signalled = 0;
  char bytes[16];
  while (read(gSdl.signalPipe[0], bytes, sizeof bytes) > 0) {
  }
  if (gSdl.hungUp) EndForFault("was hung up (SIGHUP)");
  PushChar(kKeyEsc);
  return true;
}

// On X a broken connection never gets this far: Xlib calls OnXIoError.
// Wayland's client library keeps the error instead.
void EndIfDisplayLost() {
  if (gSdl.waylandDisplay == nullptr) return;
  const int error = gSdl.waylandError(gSdl.waylandDisplay);
  if (error != 0) EndForLostDisplay(error);
}

void EndForFault(const char* what) {
  if (gSdl.faultHandler != nullptr) {
    gSdl.faultHandler(what);
  } else {
    std::fprintf(stderr, "Quarnel %s\n", what);
  }
  // Nothing is shown or closed: the connection may be dead, and after a
  // hang-up nobody looks. What is written so far goes out, and nothing else
  // runs (no exit handlers, no SDL_Quit on a broken connection).
  std::fflush(nullptr);
  std::_Exit(1);
}

void EndForLostDisplay(int error) {
  char what[kReasonBytes];
  std::snprintf(what, sizeof what, "lost its connection to the display: %s",
                error != 0 ? std::strerror(error) : "the display server closed it");
  EndForFault(what);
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
  if (gSdl.waylandDisplay != nullptr && KeyHeld()) {
    const int waitMs = timeoutMs < 0 ? kHeldKeyWaitMs : std::min(timeoutMs, kHeldKeyWaitMs);
    const bool got = SDL_WaitEventTimeout(&event, waitMs) != 0;
    TakeSignal();
    return got ? 1 : 0;
  }
  pollfd fds[2] = {{gSdl.connection, POLLIN, 0}, {gSdl.signalPipe[0], POLLIN, 0}};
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

using sdl_pc::CloseSpeaker;
using sdl_pc::EventsPending;
using sdl_pc::gSdl;
using sdl_pc::NextEvent;
using sdl_pc::OwnWaiting;
using sdl_pc::PopKey;
using sdl_pc::PushChar;
using sdl_pc::ReleaseHeldChord;
using sdl_pc::Show;
using sdl_pc::TakeSignal;
using sdl_pc::TranslateEvent;

// --- Keyboard ------------------------------------------------------------

// The frame is shown whenever input runs dry: before each wait, and before a
// key is handed over with nothing behind it. A key with more input waiting
// behind it goes out unshown: the program is not waiting then, its frame
// would be replaced at once, and a show per key typed ahead, each a round
// trip to the X server, made working through a burst of keys three times
// slower.
//
// Events are taken one at
// a time and only until a byte is queued, past the deadline too: a flood of
// keys typed ahead waits in SDL's queue, not in the layer's small one, which
// it would overflow.
bool WaitForKeyUntil(int64_t deadlineMs) {
  if (!KeyRingEmpty(gSdl.keyRing)) return true;
  bool current = false;  // shown, nothing drawn since
  while (KeyRingEmpty(gSdl.keyRing)) {
    if (gSdl.toneHz == 0) CloseSpeaker();
    // Also after each event: an expose or resize while we wait is redrawn
    // at once.
    if (!EventsPending()) {
      ReleaseHeldChord();
      if (!KeyRingEmpty(gSdl.keyRing)) break;
      Show();
      current = true;
    }
    int timeoutMs = -1;
    if (deadlineMs != kNeverDue) {
      const int64_t leftMs = deadlineMs - PcClockMs();
      if (leftMs <= 0) {
        // Past it: only what has come already (a signal taken comes as Esc).
        SDL_Event event;
        if (NextEvent(event, 0) > 0) {
          TranslateEvent(event);
          continue;
        }
        if (!KeyRingEmpty(gSdl.keyRing)) break;
        return false;
      }
      timeoutMs = static_cast<int>(std::min<int64_t>(leftMs, INT32_MAX));
    }
    SDL_Event event;
    const int got = NextEvent(event, timeoutMs);
    if (got < 0) {
      // No display to wait on: give the program a way out rather than hang.
      PushChar(kKeyEsc);
      break;
    }
    if (got > 0) TranslateEvent(event);
  }
  if ((!current || gSdl.fullRedraw) && !EventsPending()) Show();
  return true;
}

uint8_t ReadKeyByte() {
  WaitForKeyUntil(kNeverDue);
  return PopKey();
}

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

bool KeyAvailable() {
  if (OwnWaiting()) TakeSignal();
  SDL_Event event;
  while (SDL_PollEvent(&event)) TranslateEvent(event);
  ReleaseHeldChord();
  return !KeyRingEmpty(gSdl.keyRing);
}

bool ShiftHeld() {
  // SDL learns of Shift from the events it has fetched; fetch what is there.
  SDL_PumpEvents();
  return (SDL_GetModState() & KMOD_SHIFT) != 0;
}

// --- Time ----------------------------------------------------------------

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
