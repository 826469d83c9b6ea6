// The PC on SDL2, inside: the one state its files share and the functions
// they call across files. The layer shows the 320x200 framebuffer in a
// resizable window (pc_sdl_window.cpp) at the largest whole scale that fits,
// through the window surface (pc_sdl_surface.cpp) or, where SDL has none
// without OpenGL (as on Wayland), through SDL's renderer
// (pc_sdl_renderer.cpp); turns the keyboard into the bytes the PC BIOS would
// give (pc_sdl_keys.cpp, through the table in bios_keys.h, queued in the key
// ring); waits for the window system itself where SDL's own wait fails
// (pc_sdl_wait.cpp, pc_sdl_signals.cpp, pc_sdl_display_faults.cpp); and plays
// the speaker as a square wave on the sound device (pc_sdl_speaker.cpp). Only
// the layer's files include this header; the rest of the program sees the
// services of pc.h.
#pragma once

#include <SDL.h>
#include <signal.h>

#include <cstdint>

#include "pc/bios_keys.h"
#include "pc/key_ring.h"
#include "pc/pc.h"
#include "pc/pointer_queue.h"

struct wl_display;
struct _XDisplay;  // Xlib's Display

namespace sdl_pc {

constexpr int kReasonBytes = 256;
constexpr int kTitleBytes = 256;

// Xlib's XIOErrorHandler, without Xlib's header.
using XlibIoHandler = int (*)(_XDisplay*);

// The window and the picture in it. Owned by the window, surface and
// renderer files; the keys raise fullRedraw for a window event.
struct SdlVideo {
  // The program's picture, and a copy of what the window last received.
  uint8_t framebuffer[kScreenBytes] = {};
  uint8_t shown[kScreenBytes] = {};

  SDL_Color palette[256] = {};
  Uint32 lookup[256] = {};  // palette entries as pixels of the surface or texture

  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;  // valid only while fullRedraw is false
  bool fullRedraw = true;          // surface, palette or window size changed
  int scale = 1;
  int offsetX = 0;  // where source pixel (0, 0) lands, in buffer pixels
  int offsetY = 0;
  // The size in buffer pixels the picture was placed in: the window surface's
  // or the renderer's output, which on a high-DPI desktop is larger than the
  // window in SDL's units, in which the pointer's positions come.
  int placedWidth = 0;
  int placedHeight = 0;

  // The renderer path: the picture at 1x in a streaming texture, drawn at
  // the whole scale into a renderer of the same window. Null on the window
  // surface's path.
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int outputWidth = 0;  // the renderer's size in buffer pixels at the last full show
  int outputHeight = 0;
  bool rendererOnly = false;  // the layer's tests: the renderer even where a surface is had

  char reason[kReasonBytes] = {};  // why the window could not be had
  // The window's title, kept for a window opened later.
  char title[kTitleBytes] = "Quarnel";
};

// The keyboard. Owned by the key translation (pc_sdl_keys.cpp).
struct SdlKeys {
  // The bytes ReadKeyByte hands out.
  KeyRing ring;
  // The KEYDOWN just seen was taken as a command or an editing key, so the
  // TEXTINPUT SDL sends right after it for the same press must add nothing.
  bool dropNextText = false;
  // An Alt or Ctrl chord's bytes, held until SDL's text for the same press
  // shows whether the layout typed a character with it (AltGr); released as
  // the chord when no such text comes.
  KeyBytes heldChord{};
  char heldUnmodified = 0;  // what the chord's key types without Alt and Ctrl
  bool holdingChord = false;
};

// The mouse. Owned by pc_sdl_pointer.cpp.
struct SdlPointer {
  // The events TakePointerEvent hands out, in order with keys.ring.
  PointerQueue queue;
  // Smooth wheel deltas not yet a whole notch, in notches, kept whole so
  // that many small deltas add up to what they came to in all.
  double wheelRestNotches = 0;
  // The buttons whose press went into the queue and whose release has not:
  // a bit for each PointerButton. A release lost (a full queue, or let go
  // where the window did not hear it) shows as a motion without the button.
  uint8_t heldButtons = 0;
  // The last position SDL gave, in window units, and whether it was on the
  // picture; a resize moves the picture under a pointer that stays put.
  int windowX = -1;
  int windowY = -1;
  bool inWindow = false;
  // The image asked for through SetPointerImage; none asked yet: the arrow.
  bool imageAsked = false;
  uint8_t frameIndex = 0;
  uint8_t fillIndex = 0;
  // The square as made, and what it was made from.
  SDL_Cursor* image = nullptr;
  SDL_Color madeFrame{};
  SDL_Color madeFill{};
  int madeScale = 0;            // window pixels a screen pixel
  bool madeOnce = false;        // made, or tried and failed, from the fields above
  SDL_Cursor* arrow = nullptr;  // the system's; null: SDL's default
  bool showingImage = false;    // SDL_SetCursor last set the square
};

// The speaker. Owned by pc_sdl_speaker.cpp.
struct SdlTone {
  SDL_AudioDeviceID audio = 0;  // open only around tones
  bool noSpeaker = false;       // an open failed: stay silent
  // Owned by the audio callback; others change them under the device lock.
  int toneHz = 0;
  int tonePhase = 0;
};

// On X and Wayland the layer waits itself, in poll() on the display's
// connection and on a pipe that its SIGINT/SIGTERM/SIGHUP handler writes to
// (see NextEvent). Owned by pc_sdl_wait.cpp.
struct SdlWaiting {
  int connection = -1;  // -1 while the layer does not wait itself
  // On Wayland the display, whose client library keeps the error of a
  // broken connection.
  wl_display* waylandDisplay = nullptr;
};

// The signal pipe and the handlers it replaced. Owned by pc_sdl_signals.cpp.
struct SdlSignals {
  int pipe[2] = {-1, -1};
  volatile sig_atomic_t signalled = 0;
  volatile sig_atomic_t hungUp = 0;  // the signal was SIGHUP
  struct sigaction previousInt {};
  struct sigaction previousTerm {};
  struct sigaction previousHup {};
  bool catchingHup = false;  // false when SIGHUP was ignored (nohup)
};

// What tells the layer that the display is lost, and whom it tells. Owned by
// pc_sdl_display_faults.cpp, and the fault handler by pc_sdl_end.cpp.
struct SdlFaults {
  // On X, Xlib's I/O error handler is the layer's while the window is open:
  // Xlib's own ends the program before the layer hears of the broken
  // connection. Xlib's function is taken through SDL from the library SDL
  // already loaded, so the layer needs no link of its own.
  void* xLibrary = nullptr;
  XlibIoHandler (*xSetIoErrorHandler)(XlibIoHandler) = nullptr;
  XlibIoHandler previousXIoHandler = nullptr;
  // On Wayland the client library is SDL's, already loaded by it; the layer
  // takes two of its functions, for the connection and the error.
  void* waylandLibrary = nullptr;
  int (*waylandError)(wl_display*) = nullptr;
  PcFaultHandler faultHandler = nullptr;
};

// The whole layer's state, one part for each concern; each file changes the
// part it owns and may read the others.
struct SdlPcState {
  SdlVideo video;
  SdlKeys keys;
  SdlPointer pointer;
  SdlTone tone;
  SdlWaiting waiting;
  SdlSignals signals;
  SdlFaults faults;
};

// Defined in pc_sdl_window.cpp.
extern SdlPcState gSdl;

// --- Window (pc_sdl_window.cpp) ----------------------------------------------

void ToggleFullScreen();

// --- Window surface (pc_sdl_surface.cpp) -------------------------------------

// Sends what changed in the framebuffer to the window, or all of it.
void Show();
// Takes the window surface anew and sends the whole picture; false if SDL
// failed at any step.
bool ShowAll();
// Whole-number scale and centring for a picture area of this many pixels.
void PlacePicture(int width, int height);
// The placement for the window's size now, as the next show will place the
// picture: called when the window changes size, so that positions in the
// meantime map where the picture is going to be.
void PlaceForWindowSize();
// The bands of rows that changed since the last show, each one rectangle of
// framebuffer pixels, copied into `shown` as they are taken. Returns how many.
constexpr int kMaxBands = 8;
int TakeChangedBands(SDL_Rect (&bands)[kMaxBands]);

// --- Renderer path (pc_sdl_renderer.cpp) -------------------------------------

// The window's renderer and texture; false, with SDL's reason kept, if either
// cannot be had.
bool OpenRenderer();
void CloseRenderer();
// Draws the whole picture, border included, or only the changed bands into
// the texture; both then present the frame.
bool ShowAllRendered();
bool ShowChangesRendered();
// For the layer's tests: the renderer path even where the window surface
// could be had (SDL's offscreen driver has one). Takes effect at the next
// SetGraphicsMode.
void UseRendererOnly(bool only);

// --- Keys (pc_sdl_keys.cpp) --------------------------------------------------

void PushChar(uint8_t c);
// The oldest queued byte; the queue must not be empty.
uint8_t PopKey();
// Queues the bytes of a key or text event, or a mouse event as a pointer
// event (TranslatePointerEvent), and notes what a window event means for the
// picture.
void TranslateEvent(const SDL_Event& event);
// Queues a held chord's bytes: called once SDL has no more events, when no
// text came for it.
void ReleaseHeldChord();

// --- Pointer (pc_sdl_pointer.cpp) -------------------------------------------

// Queues a mouse event (motion, button, wheel, the window left) as the PC's
// pointer event; other events are not its business. A motion without a
// button the reader was told is pressed brings that button's release first.
void TranslatePointerEvent(const SDL_Event& event);
// The picture's pixel under a position in window units, through the
// placement of the last show or of the window's last change of size
// (PlaceForWindowSize); false (x and y kOffPicture) on the bars or
// outside the window.
bool PicturePixelAt(int windowX, int windowY, int16_t& x, int16_t& y);
// A whole number of notches, positive toward the user, from a wheel's delta
// as SDL gives it (positive away from the user, or with a natural wheel the
// way the user's fingers go), the rest kept for the next delta. At most
// kMaxWheelNotches (pc.h) either way; a delta that is no number gives none.
int TakeWheelNotches(float preciseY);
// The pointer's square at `scale` window pixels a screen pixel: a frame of
// one screen pixel in `frame` around 3x3 of `fill`, opaque; null when SDL has
// no memory for it. The caller frees it.
SDL_Surface* PointerImageSurface(const SDL_Color& frame, const SDL_Color& fill, int scale);
// Its hot spot's column and row (the same): within the centre screen pixel.
int PointerHotSpot(int scale);
// After a show: the pointer's square made again when its colours or the
// scale changed, and the square or the arrow set for where the pointer is.
void RefreshPointerImage();
// Frees the cursors and forgets the queue, before SDL closes.
void ClosePointer();

// --- Waiting (pc_sdl_wait.cpp) -----------------------------------------------

bool EventsPending();  // never waits
// Whether the layer waits itself (on X or Wayland) rather than in SDL.
bool OwnWaiting();
// 1: an event; 0: none within timeoutMs; -1: nothing to wait on.
int NextEvent(SDL_Event& event, int timeoutMs);
// The layer's own wait on X and Wayland, from the window's opening to its
// closing.
void StartOwnWaiting();
void StopOwnWaiting();

// --- Signals (pc_sdl_signals.cpp) --------------------------------------------

// The signal pipe and the layer's handlers; false when no pipe could be had.
bool CatchSignals();
void ReleaseSignals();
// SIGINT and SIGTERM arrive as Esc; true when one was taken. SIGHUP ends
// the program (ExitForFault).
bool TakeSignal();

// --- The display's faults (pc_sdl_display_faults.cpp) ------------------------

// Wayland's client library: the display's connection, or -1 without it.
int LoadWaylandClient(wl_display* display);
void UnloadWaylandClient();
// On X, the layer's handler in place of Xlib's for a broken connection.
void CatchXIoErrors();
void ReleaseXIoErrors();
// Called at SDL_QUIT, which SDL sends for the close button too: ends the
// program (EndForLostDisplay) when the connection to the display is broken.
void EndIfDisplayLost();
// Ends the program for a broken connection to the display (X or Wayland);
// `error` is the system's error number for it, 0 when it gave none.
[[noreturn]] void EndForLostDisplay(int error);

// --- The end (pc_sdl_end.cpp) ------------------------------------------------

// Ends the program when the PC cannot go on: the fault handler's line (or
// "Quarnel WHAT" without one), then exit code 1, with nothing shown or
// closed. `what` completes the sentence "Quarnel ...".
[[noreturn]] void ExitForFault(const char* what);

// --- Speaker (pc_sdl_speaker.cpp) --------------------------------------------

void CloseSpeaker();

// --- Key and pointer tracing (pc_sdl_trace.cpp, in quarnel_traced only) -------

#ifdef QUARNEL_TRACE
void TraceKeyDown(SDL_Keycode key);
void TraceKeyRead();
void TraceShown();
void TracePointerIn(PointerAction action);
void TracePointerRead();
void TraceFrameSent();
void TraceCursorSet();
void WriteTraces();
#else
// The shipped editor records nothing and pays no call for it.
inline void TraceKeyDown(SDL_Keycode) {}
inline void TraceKeyRead() {}
inline void TraceShown() {}
inline void TracePointerIn(PointerAction) {}
inline void TracePointerRead() {}
inline void TraceFrameSent() {}
inline void TraceCursorSet() {}
inline void WriteTraces() {}
#endif

}  // namespace sdl_pc
