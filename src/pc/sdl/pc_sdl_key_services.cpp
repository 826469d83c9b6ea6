// The SDL layer's keyboard services of pc.h: the key wait with a deadline,
// which shows the frame whenever input runs dry and translates SDL's events
// one at a time until a byte is queued, and the same wait for a byte or a
// pointer event; ReadKeyByte, KeyAvailable and ShiftHeld.
#include "pc/sdl/pc_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "pc/key_ring.h"
#include "pc/keys.h"
#include "pc/pc.h"
#include "pc/pointer_queue.h"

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

namespace {

// Whether the program has something to read: a key byte, or with
// `pointerToo` a pointer event as well.
bool InputWaiting(bool pointerToo) {
  return !KeyRingEmpty(gSdl.keys.ring) || (pointerToo && !PointerQueueEmpty(gSdl.pointer.queue));
}

// The one wait of WaitForKeyUntil and WaitForInputUntil.
//
// The frame is shown whenever input runs dry: before each wait, and before a
// key is handed over with nothing behind it. A key with more input waiting
// behind it goes out unshown: the program is not waiting then, its frame
// would be replaced at once, and a show per key typed ahead, each a round
// trip to the X server, made working through a burst of keys three times
// slower. A show with nothing drawn since sends nothing (pc_sdl_surface.cpp),
// so a pointer moved with no button down costs the window no frame.
//
// Events are taken one at a time and only until a byte is queued, past the
// deadline too: a flood of keys typed ahead waits in SDL's queue, not in the
// layer's small one, which it would overflow. Pointer events that come
// while only keys are waited for stay queued (the queue folds moves together
// and drops when full).
bool WaitUntil(int64_t deadlineMs, bool pointerToo) {
  if (InputWaiting(pointerToo)) return true;
  bool current = false;  // shown, nothing drawn since
  while (!InputWaiting(pointerToo)) {
    if (gSdl.tone.toneHz == 0) CloseSpeaker();
    // Also after each event: an expose or resize while we wait is redrawn
    // at once.
    if (!EventsPending()) {
      ReleaseHeldChord();
      if (InputWaiting(pointerToo)) break;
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
        if (InputWaiting(pointerToo)) break;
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
  if ((!current || gSdl.video.fullRedraw) && !EventsPending()) Show();
  return true;
}

}  // namespace

bool WaitForKeyUntil(int64_t deadlineMs) { return WaitUntil(deadlineMs, false); }

bool WaitForInputUntil(int64_t deadlineMs) { return WaitUntil(deadlineMs, true); }

uint8_t ReadKeyByte() {
  WaitForKeyUntil(kNeverDue);
  return PopKey();
}

bool KeyAvailable() {
  if (OwnWaiting()) TakeSignal();
  SDL_Event event;
  while (SDL_PollEvent(&event)) TranslateEvent(event);
  ReleaseHeldChord();
  return !KeyRingEmpty(gSdl.keys.ring);
}

bool ShiftHeld() {
  // SDL learns of Shift from the events it has fetched; fetch what is there.
  SDL_PumpEvents();
  return (SDL_GetModState() & KMOD_SHIFT) != 0;
}
