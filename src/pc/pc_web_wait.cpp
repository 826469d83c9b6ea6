// The web layer's waiting: for keys and for time, each by awaiting a promise
// of the page's (Asyncify keeps the program's blocking calls as they are);
// the keyboard services of pc.h and WaitMs. Nothing polls: a page that waits
// for a key runs no script until one comes, and the program goes on inside
// the key's own event, where the Shift state read is the one of that key.
#include "pc/pc_web.h"

#include <emscripten.h>

#include <cstdint>

#include "pc/pc.h"

namespace web_pc {

namespace {

// The script in these blocks has no arrow functions: the C++ formatter would
// split their "=>".

// Resolved by WakeKeyWait. The page's figures and tests read quarnelWaiting
// and the count of waits to know that the program has answered every key it
// was given.
EM_ASYNC_JS(void, AwaitKey, (), {
  Module["quarnelKeyWaits"] = (Module["quarnelKeyWaits"] || 0) + 1;
  Module["quarnelWaiting"] = true;
  await new Promise(function(resolve) { Module["quarnelWake"] = resolve; });
  Module["quarnelWake"] = null;
  Module["quarnelWaiting"] = false;
});

// The same, or the deadline, whichever comes first. It counts as a key wait
// all the same: the program has answered every key it was given, and a test
// that waited for the deadline too would take a second for each edit.
// quarnelTimedWait tells the tests that something (the recovery copy) falls
// due at the deadline; a key that comes first stops the timer.
EM_ASYNC_JS(void, AwaitKeyOrTime, (double delayMs), {
  Module["quarnelKeyWaits"] = (Module["quarnelKeyWaits"] || 0) + 1;
  Module["quarnelWaiting"] = true;
  Module["quarnelTimedWait"] = true;
  let timer = 0;
  await new Promise(function(resolve) {
    Module["quarnelWake"] = resolve;
    timer = setTimeout(resolve, delayMs);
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

}  // namespace

void WakeKeyWait() {
  if (gWeb.waitingForKey) Wake();
}

}  // namespace web_pc

using web_pc::gWeb;

// --- Keyboard ------------------------------------------------------------

// The frame is shown whenever the program waits for a key that has not come.
// Keys typed ahead (while a beep or a save was being waited for) go out
// unshown, as on the desktop: their frames would be replaced at once.
uint8_t ReadKeyByte() {
  while (gWeb.keyCount == 0) {
    web_pc::Show();
    gWeb.waitingForKey = true;
    web_pc::AwaitKey();
    gWeb.waitingForKey = false;
  }
  return web_pc::PopKey();
}

// The page's events come only while the program waits, so the queue already
// holds every key there is.
bool KeyAvailable() { return gWeb.keyCount > 0; }

bool WaitForKeyUntil(int64_t deadlineMs) {
  while (gWeb.keyCount == 0) {
    const int64_t leftMs = deadlineMs - PcClockMs();
    if (leftMs <= 0) return false;
    web_pc::Show();
    gWeb.waitingForKey = true;
    web_pc::AwaitKeyOrTime(static_cast<double>(leftMs));
    gWeb.waitingForKey = false;
  }
  return true;
}

int64_t PcClockMs() { return static_cast<int64_t>(emscripten_get_now()); }

bool ShiftHeld() { return gWeb.shiftHeld; }

// --- Time ----------------------------------------------------------------

void WaitMs(int delayMs) {
  web_pc::Show();
  if (delayMs > 0) web_pc::AwaitTime(delayMs);
}
