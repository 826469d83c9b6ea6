// The PC in a web page, inside: the one state its files share and the
// functions they call across files. The layer shows the 320x200 framebuffer
// on the page's canvas (pc_web_video.cpp), turns the page's key events into
// the bytes the PC BIOS would give (pc_web_keys.cpp, through the table in
// bios_keys.h), queues the pointer's events the page hands it and gives the
// page the pointer's image (pc_web_pointer.cpp), waits for keys, pointer
// events and time by awaiting the page's events through Asyncify, never by
// polling (pc_web_wait.cpp), plays the speaker through Web
// Audio (pc_web_speaker.cpp) and keeps the editor's files in the browser's
// storage (pc_web_files.cpp). The page's own script (web/page.js) owns the
// canvas's size, the pointer's and the on-screen keys' events, the file
// panel and the storage itself. Only the layer's
// files include this header.
#pragma once

#include <cstdint>

#include "pc/key_ring.h"
#include "pc/pc.h"
#include "pc/pointer_queue.h"

namespace web_pc {

struct WebPcState {
  // The program's picture, a copy of what the canvas last received, and the
  // canvas's pixels in the RGBA order putImageData takes.
  uint8_t framebuffer[kScreenBytes] = {};
  uint8_t shown[kScreenBytes] = {};
  uint8_t rgba[kScreenBytes * 4] = {};
  uint32_t lookup[256] = {};  // palette entries as RGBA pixels, in memory order
  bool fullRedraw = true;     // the palette changed, or nothing was shown yet
  bool graphicsMode = false;

  // The bytes ReadKeyByte hands out.
  KeyRing keyRing;
  bool shiftHeld = false;  // as of the last key event the page saw
  bool waitingForKey = false;
  bool listening = false;  // the key handlers are in place (from the first mode set on)

  // The pointer's events the page hands over, in order with the key bytes.
  PointerQueue pointerQueue;
  bool waitingForInput = false;  // a pointer event wakes the wait too
  // The palette entries of the pointer's image, as last set.
  uint8_t pointerFrame = 0;
  uint8_t pointerFill = 0;
  bool pointerImageSet = false;

  bool toneOn = false;
};

// Defined in pc_web_video.cpp.
extern WebPcState gWeb;

// --- Canvas (pc_web_video.cpp) -------------------------------------------

// Sends what changed in the framebuffer to the canvas, or all of it.
void Show();
void ToggleFullScreen();

// --- Keys (pc_web_keys.cpp) ----------------------------------------------

// Starts taking the page's key events; the first call only.
void ListenToKeys();
// The oldest queued byte; the queue must not be empty.
uint8_t PopKey();

// --- Waiting (pc_web_wait.cpp) -------------------------------------------

// A key was queued: a ReadKeyByte waiting for one goes on.
void WakeKeyWait();
// The program took a key byte or a pointer event: the page's live region
// starts afresh with what answers it.
void NoteInputTaken();
// A pointer event was queued: a WaitForInputUntil waiting goes on.
void WakeInputWait();

// --- Pointer (pc_web_pointer.cpp) ----------------------------------------

// Gives the page the pointer's image and the four shades in the palette's
// colours as they are now; after a new palette too.
void SendPointerImage();

}  // namespace web_pc
