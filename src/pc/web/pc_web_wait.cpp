// The web layer's waiting: for keys, for pointer events and for time, each by
// awaiting a promise of the page's (Asyncify keeps the program's blocking
// calls as they are); the keyboard services of pc.h, WaitForInputUntil and
// WaitMs. Nothing polls: a page that waits for a key runs no script until one
// comes, and the program goes on inside the key's own event, where the Shift
// state read is the one of that key.
#include "pc/web/pc_web.h"

#include <emscripten.h>

#include <cstdint>

#include "pc/keys.h"
#include "pc/pc.h"

namespace web_pc {

namespace {

// The script in these blocks has no arrow functions: the C++ formatter would
// split their "=>".

// Resolved by WakeKeyWait (WakeInputWait too, for a wait for input) or, for a
// delay of 0 or more, once that much time has passed, whichever comes first.
// The page's figures and tests read quarnelWaiting and the count of waits to
// know that the program has answered every key and pointer event it was
// given; a wait with a deadline counts too, or a test would take a second
// for each edit. quarnelTimedWait tells the tests
// that something (the recovery copy) falls due at the deadline; a key that
// comes first stops the timer.
EM_ASYNC_JS(void, AwaitKey, (double delayMs), {
  Module["quarnelKeyWaits"] = (Module["quarnelKeyWaits"] || 0) + 1;
  Module["quarnelWaiting"] = true;
  Module["quarnelTimedWait"] = delayMs >= 0;
  let timer = 0;
  await new Promise(function(resolve) {
    Module["quarnelWake"] = resolve;
    if (delayMs >= 0) timer = setTimeout(resolve, delayMs);
  });
  clearTimeout(timer);
  Module["quarnelWake"] = null;
  Module["quarnelWaiting"] = false;
  Module["quarnelTimedWait"] = false;
});

EM_JS(void, Wake, (), {
  if (Module["quarnelWake"]) Module["quarnelWake"]();
});

// A timer may fire a little before its time by the page's clock; the wait
// goes on until all of it has passed.
EM_ASYNC_JS(void, AwaitTime, (int delayMs), {
  const end = performance.now() + delayMs;
  for (let now = performance.now(); now < end; now = performance.now()) {
    await new Promise(function(resolve) { setTimeout(resolve, end - now); });
  }
});

// The program has taken a key byte or a pointer event: what the page's live
// region says next answers it, and no longer joins the sentences before.
// Told here, not at the page's keydown, as a key typed ahead is taken only
// once the program has finished with the one before. With it goes the count
// of key bytes ever taken, which the page holds against
// QuarnelKeyBytesQueued's to know when the bytes of a key it made are all
// taken (the on-screen Shift is let go then).
EM_JS(void, TellPageInputTaken, (double keyBytesTaken), {
  if (Module["quarnelInputTaken"]) Module["quarnelInputTaken"](keyBytesTaken);
});

}  // namespace

void NoteInputTaken() { TellPageInputTaken(static_cast<double>(gWeb.keyRing.bytesOut)); }

void WakeKeyWait() {
  if (gWeb.waitingForKey) Wake();
}

void WakeInputWait() {
  if (gWeb.waitingForInput) Wake();
}

namespace {

// Until something is waiting, a key byte or (with `pointerToo`) a pointer
// event, or the deadline has come; kNeverDue waits as long as it takes.
bool WaitUntil(int64_t deadlineMs, bool pointerToo) {
  const auto waiting = [pointerToo] {
    return !KeyRingEmpty(gWeb.keyRing) || (pointerToo && !PointerQueueEmpty(gWeb.pointerQueue));
  };
  while (!waiting()) {
    double delayMs = -1;
    if (deadlineMs != kNeverDue) {
      const int64_t leftMs = deadlineMs - PcClockMs();
      if (leftMs <= 0) return false;
      delayMs = static_cast<double>(leftMs);
    }
    Show();
    gWeb.waitingForKey = true;
    gWeb.waitingForInput = pointerToo;
    AwaitKey(delayMs);
    gWeb.waitingForKey = false;
    gWeb.waitingForInput = false;
  }
  return true;
}

}  // namespace

}  // namespace web_pc

using web_pc::gWeb;

// --- Keyboard ------------------------------------------------------------

// The frame is shown whenever the program waits for a key that has not come.
// Keys typed ahead (while a beep or a save was being waited for) go out
// unshown, as on the desktop: their frames would be replaced at once.
uint8_t ReadKeyByte() {
  WaitForKeyUntil(kNeverDue);
  const uint8_t byte = web_pc::PopKey();
  web_pc::NoteInputTaken();  // after the pop, so that the byte is counted taken
  return byte;
}

// Every key byte ever queued, as the page reads it just after it makes a key
// event, and every one taken (or cleared): once the count taken reaches the
// count queued with a key, that key is all taken. Doubles, as JavaScript
// holds them whole.
extern "C" EMSCRIPTEN_KEEPALIVE double QuarnelKeyBytesQueued() {
  return static_cast<double>(gWeb.keyRing.bytesIn);
}

extern "C" EMSCRIPTEN_KEEPALIVE double QuarnelKeyBytesTaken() {
  return static_cast<double>(gWeb.keyRing.bytesOut);
}

// The page's events come only while the program waits, so the queue already
// holds every key there is.
bool KeyAvailable() { return !KeyRingEmpty(gWeb.keyRing); }

bool WaitForKeyUntil(int64_t deadlineMs) { return web_pc::WaitUntil(deadlineMs, false); }

bool WaitForInputUntil(int64_t deadlineMs) { return web_pc::WaitUntil(deadlineMs, true); }

int64_t PcClockMs() { return static_cast<int64_t>(emscripten_get_now()); }

bool ShiftHeld() { return gWeb.shiftHeld; }

// --- Time ----------------------------------------------------------------

void WaitMs(int delayMs) {
  web_pc::Show();
  if (delayMs > 0) web_pc::AwaitTime(delayMs);
}
