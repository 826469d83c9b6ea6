// The PC on SDL2: the 320x200 framebuffer shown in a resizable window at the
// largest whole scale that fits, the keyboard turned into the bytes the PC
// BIOS would give, and the speaker as a square wave on the sound device.
//
// The picture goes through the window surface (no renderer): SDL's software
// path is the cheapest in threads, memory and time per frame, and we scale
// ourselves with a palette look-up table because SDL cannot blit-scale from
// an 8-bit surface. Only the rectangle that changed since the last show is
// converted and sent.
#include "pc/pc.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#ifdef QUARNEL_TRACE
#include <time.h>

#include <cstdio>
#include <cstdlib>
#endif

#include "pc/vga_palette.h"

namespace {

constexpr int kInitialScale = 3;
constexpr int kKeyQueueBytes = 256;
constexpr int kReasonBytes = 256;
constexpr int kAudioRateHz = 44100;
constexpr Uint16 kAudioBufferSamples = 512;   // ~12 ms: short enough for beeps
constexpr Sint16 kToneAmplitude = 32767 / 8;  // the speaker is loud enough at 1/8
// Changed rows less than this far apart are sent as one rectangle.
constexpr int kBandGapRows = 8;
constexpr int kMaxBands = 8;

struct SdlPcState {
  // The program's picture, and a copy of what the window last received.
  uint8_t framebuffer[kScreenBytes] = {};
  uint8_t shown[kScreenBytes] = {};

  SDL_Color palette[256] = {};
  Uint32 lookup[256] = {};  // palette entries as pixels of the window surface

  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;  // valid only while fullRedraw is false
  bool fullRedraw = true;          // surface, palette or window size changed
  int scale = 1;
  int offsetX = 0;  // where source pixel (0, 0) lands in the surface
  int offsetY = 0;

  // The bytes ReadKeyByte hands out, as a ring.
  uint8_t keys[kKeyQueueBytes] = {};
  int keyHead = 0;
  int keyCount = 0;
  // The KEYDOWN just seen was taken as a command or an editing key, so the
  // TEXTINPUT SDL sends right after it for the same press must add nothing.
  bool dropNextText = false;

  SDL_AudioDeviceID audio = 0;  // open only around tones
  bool noSpeaker = false;       // an open failed: stay silent
  // Owned by the audio callback; others change them under the device lock.
  int toneHz = 0;
  int tonePhase = 0;

  char reason[kReasonBytes] = {};

  // On X the layer waits itself, in poll() on the X connection and on a pipe
  // that its SIGINT/SIGTERM handler writes to (see NextEvent).
  int xConnection = -1;
  int signalPipe[2] = {-1, -1};
  volatile sig_atomic_t signalled = 0;
  struct sigaction previousInt {};
  struct sigaction previousTerm {};
};

SdlPcState gSdl;

// Keeps SDL's message beyond the next SDL call, which may overwrite it.
const char* KeepReason() {
  SDL_strlcpy(gSdl.reason, SDL_GetError(), sizeof gSdl.reason);
  return gSdl.reason;
}

void LoadDefaultPalette() {
  const auto& dac = VgaDefaultPalette();
  for (int i = 0; i < 256; ++i) {
    gSdl.palette[i] = {Dac6To8(dac[i].red), Dac6To8(dac[i].green), Dac6To8(dac[i].blue), 255};
  }
  gSdl.fullRedraw = true;
}

// --- Key tracing -----------------------------------------------------------

#ifdef QUARNEL_TRACE
// The measuring build's record of each key: when its KEYDOWN was translated
// and when the first show after its bytes were read had finished, in SDL's
// performance counter, and the thread's CPU time at both, which leaves out
// the waits for the X server. Written at SetTextMode to $QUARNEL_TRACE_FILE.
struct KeyTrace {
  SDL_Keycode key = 0;
  Uint64 down = 0;
  Uint64 shown = 0;  // 0: the key gave no bytes, or was never shown
  Uint64 downCpuNs = 0;
  Uint64 shownCpuNs = 0;
  bool read = false;
};
constexpr int kMaxTraces = 1 << 18;
KeyTrace gTraces[kMaxTraces];
int gTraceCount = 0;
int gTraceUnshown = 0;  // the first trace that may still wait for its show

Uint64 ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<Uint64>(t.tv_sec) * 1'000'000'000u + static_cast<Uint64>(t.tv_nsec);
}

void TraceKeyDown(SDL_Keycode key) {
  if (gTraceCount < kMaxTraces) {
    gTraces[gTraceCount++] = {key, SDL_GetPerformanceCounter(), 0, ThreadCpuNs()};
  }
}

void TraceKeyRead() {
  if (gTraceCount > 0) gTraces[gTraceCount - 1].read = true;
}

void TraceShown() {
  const Uint64 now = SDL_GetPerformanceCounter();
  const Uint64 cpuNs = ThreadCpuNs();
  for (; gTraceUnshown < gTraceCount; ++gTraceUnshown) {
    KeyTrace& t = gTraces[gTraceUnshown];
    // The newest key's text may still be on its way; an older unread key
    // (Shift, say) gave no bytes at all.
    if (!t.read && gTraceUnshown == gTraceCount - 1) break;
    if (t.read) {
      t.shown = now;
      t.shownCpuNs = cpuNs;
    }
  }
}

void WriteTraces() {
  const char* path = std::getenv("QUARNEL_TRACE_FILE");
  std::FILE* out = path ? std::fopen(path, "w") : nullptr;
  if (out) {
    std::fprintf(out,
                 "# keycode down shown down_cpu_ns shown_cpu_ns; counter ticks per second %llu\n",
                 static_cast<unsigned long long>(SDL_GetPerformanceFrequency()));
    for (int i = 0; i < gTraceCount; ++i) {
      const KeyTrace& t = gTraces[i];
      std::fprintf(out, "%d %llu %llu %llu %llu\n", static_cast<int>(t.key),
                   static_cast<unsigned long long>(t.down),
                   static_cast<unsigned long long>(t.shown),
                   static_cast<unsigned long long>(t.downCpuNs),
                   static_cast<unsigned long long>(t.shownCpuNs));
    }
    std::fclose(out);
  }
  gTraceCount = 0;
  gTraceUnshown = 0;
}
#else
void TraceKeyDown(SDL_Keycode) {}
void TraceKeyRead() {}
void TraceShown() {}
void WriteTraces() {}
#endif

// --- Display ---------------------------------------------------------------

// Whole-number scale and centring for a surface of the given size. A scale
// above 1 always fits, so the picture can only be cropped at scale 1.
void PlacePicture(int width, int height) {
  gSdl.scale = std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
  gSdl.offsetX = (width - kScreenWidth * gSdl.scale) / 2;
  gSdl.offsetY = (height - kScreenHeight * gSdl.scale) / 2;
}

void StorePixel(uint8_t* at, Uint32 value, int bytesPerPixel) {
  switch (bytesPerPixel) {
    case 4: {
      const uint32_t v = value;
      std::memcpy(at, &v, 4);
      break;
    }
    case 2: {
      const uint16_t v = static_cast<uint16_t>(value);
      std::memcpy(at, &v, 2);
      break;
    }
    case 3:
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
      at[0] = static_cast<uint8_t>(value >> 16);
      at[1] = static_cast<uint8_t>(value >> 8);
      at[2] = static_cast<uint8_t>(value);
#else
      at[0] = static_cast<uint8_t>(value);
      at[1] = static_cast<uint8_t>(value >> 8);
      at[2] = static_cast<uint8_t>(value >> 16);
#endif
      break;
    default:
      *at = static_cast<uint8_t>(value);
      break;
  }
}

// Writes source rows and columns [x0, x1) x [y0, y1) into the locked surface,
// each pixel as a scale x scale block, clipped to the surface. Returns the
// surface rectangle written (empty when all of it is outside).
SDL_Rect ConvertRect(int x0, int y0, int x1, int y1) {
  SDL_Surface* s = gSdl.surface;
  const int k = gSdl.scale;
  // Whole blocks only: cropping happens at scale 1, where a block is a pixel.
  x0 = std::max(x0, gSdl.offsetX < 0 ? -gSdl.offsetX : 0);
  y0 = std::max(y0, gSdl.offsetY < 0 ? -gSdl.offsetY : 0);
  x1 = std::min(x1, (s->w - gSdl.offsetX) / k);
  y1 = std::min(y1, (s->h - gSdl.offsetY) / k);
  if (x0 >= x1 || y0 >= y1) return {0, 0, 0, 0};

  const int bpp = s->format->BytesPerPixel;
  const int rowBytes = (x1 - x0) * k * bpp;
  auto* pixels = static_cast<uint8_t*>(s->pixels);
  for (int y = y0; y < y1; ++y) {
    uint8_t* first = pixels + (gSdl.offsetY + y * k) * s->pitch + (gSdl.offsetX + x0 * k) * bpp;
    uint8_t* at = first;
    const uint8_t* src = gSdl.framebuffer + y * kScreenWidth;
    if (bpp == 4) {
      // The usual case, kept free of the per-pixel switch.
      for (int x = x0; x < x1; ++x) {
        const uint32_t v = gSdl.lookup[src[x]];
        for (int i = 0; i < k; ++i, at += 4) std::memcpy(at, &v, 4);
      }
    } else {
      for (int x = x0; x < x1; ++x) {
        for (int i = 0; i < k; ++i, at += bpp) StorePixel(at, gSdl.lookup[src[x]], bpp);
      }
    }
    for (int i = 1; i < k; ++i) std::memcpy(first + i * s->pitch, first, rowBytes);
  }
  return {gSdl.offsetX + x0 * k, gSdl.offsetY + y0 * k, (x1 - x0) * k, (y1 - y0) * k};
}

bool LockSurface() { return !SDL_MUSTLOCK(gSdl.surface) || SDL_LockSurface(gSdl.surface) == 0; }

void UnlockSurface() {
  if (SDL_MUSTLOCK(gSdl.surface)) SDL_UnlockSurface(gSdl.surface);
}

// Takes the window surface anew (it is replaced when the window changes
// size), blackens the border and sends the whole picture.
bool ShowAll() {
  gSdl.fullRedraw = true;  // until all of this has worked
  gSdl.surface = SDL_GetWindowSurface(gSdl.window);
  if (!gSdl.surface) return false;
  SDL_Surface* s = gSdl.surface;
  for (int i = 0; i < 256; ++i) {
    gSdl.lookup[i] = SDL_MapRGB(s->format, gSdl.palette[i].r, gSdl.palette[i].g, gSdl.palette[i].b);
  }
  PlacePicture(s->w, s->h);
  if (SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0)) != 0) return false;
  if (!LockSurface()) return false;
  ConvertRect(0, 0, kScreenWidth, kScreenHeight);
  UnlockSurface();
  if (SDL_UpdateWindowSurface(gSdl.window) != 0) return false;
  std::memcpy(gSdl.shown, gSdl.framebuffer, kScreenBytes);
  gSdl.fullRedraw = false;
  return true;
}

// The columns [left, right] of row y that differ from what was shown; false
// when the row is unchanged.
bool ChangedColumns(int y, int& left, int& right) {
  const uint8_t* now = gSdl.framebuffer + y * kScreenWidth;
  const uint8_t* was = gSdl.shown + y * kScreenWidth;
  if (std::memcmp(now, was, kScreenWidth) == 0) return false;
  left = 0;
  while (now[left] == was[left]) ++left;
  right = kScreenWidth - 1;
  while (now[right] == was[right]) --right;
  return true;
}

// Sends what changed since the last show, as one rectangle for each band of
// changed rows: a key typically changes the status line, one overview
// character and the strip, far apart, and one rectangle around all of them
// would send most of the screen. Nothing changed: nothing is sent. A failure
// leaves a full redraw for the next show.
bool ShowChanges() {
  SDL_Rect bands[kMaxBands];
  int bandCount = 0;
  int y = 0;
  while (y < kScreenHeight) {
    int left = 0;
    int right = 0;
    if (!ChangedColumns(y, left, right)) {
      ++y;
      continue;
    }
    // A band goes on across short runs of unchanged rows.
    int top = y;
    int bottom = y;
    int gap = 0;
    for (++y; y < kScreenHeight && gap <= kBandGapRows; ++y) {
      int l = 0;
      int r = 0;
      if (ChangedColumns(y, l, r)) {
        left = std::min(left, l);
        right = std::max(right, r);
        bottom = y;
        gap = 0;
      } else {
        ++gap;
      }
    }
    y = bottom + 1;
    if (bandCount == kMaxBands) {
      // Too many bands to be worth sending apart: fold into the last one.
      SDL_Rect& last = bands[kMaxBands - 1];
      last.w = std::max(last.x + last.w, right + 1) - std::min<int>(last.x, left);
      last.x = std::min<int>(last.x, left);
      last.h = bottom + 1 - last.y;
    } else {
      bands[bandCount++] = {left, top, right + 1 - left, bottom + 1 - top};
    }
  }
  if (bandCount == 0) return true;

  for (int i = 0; i < bandCount; ++i) {
    const SDL_Rect& b = bands[i];
    for (int row = b.y; row < b.y + b.h; ++row) {
      const int at = row * kScreenWidth + b.x;
      std::memcpy(gSdl.shown + at, gSdl.framebuffer + at, b.w);
    }
  }

  gSdl.fullRedraw = true;
  if (!LockSurface()) return false;
  SDL_Rect rects[kMaxBands];
  int rectCount = 0;
  for (int i = 0; i < bandCount; ++i) {
    const SDL_Rect& b = bands[i];
    const SDL_Rect rect = ConvertRect(b.x, b.y, b.x + b.w, b.y + b.h);
    if (rect.w > 0 && rect.h > 0) rects[rectCount++] = rect;
  }
  UnlockSurface();
  if (rectCount > 0 && SDL_UpdateWindowSurfaceRects(gSdl.window, rects, rectCount) != 0) {
    return false;
  }
  gSdl.fullRedraw = false;
  return true;
}

// Makes the framebuffer visible. Failures here have no one to report to; the
// next show starts over with a fresh window surface.
void Show() {
  if (!gSdl.window) return;
  if (gSdl.fullRedraw) {
    ShowAll();
  } else {
    ShowChanges();
  }
  TraceShown();
}

void ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(gSdl.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  // On failure the window simply stays as it was.
  if (SDL_SetWindowFullscreen(gSdl.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
    gSdl.fullRedraw = true;
  }
}

// --- Keyboard --------------------------------------------------------------

void PushKeys(const uint8_t* bytes, int count) {
  // A full queue drops the key whole, as the BIOS does, never half of 0, scan.
  if (gSdl.keyCount + count > kKeyQueueBytes) return;
  for (int i = 0; i < count; ++i) {
    gSdl.keys[(gSdl.keyHead + gSdl.keyCount) % kKeyQueueBytes] = bytes[i];
    ++gSdl.keyCount;
  }
}

void PushChar(uint8_t c) { PushKeys(&c, 1); }

void PushScan(uint8_t scan) {
  const uint8_t bytes[2] = {0, scan};
  PushKeys(bytes, 2);
}

// BIOS scan codes of the letters a..z.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Scan codes of the editing keys, and of the keypad keys that double as them.
struct NavKey {
  SDL_Keycode key = 0;
  SDL_Keycode keypad = 0;
  uint8_t scan = 0;
};
constexpr NavKey kNavKeys[] = {{SDLK_HOME, SDLK_KP_7, 71},   {SDLK_UP, SDLK_KP_8, 72},
                               {SDLK_PAGEUP, SDLK_KP_9, 73}, {SDLK_LEFT, SDLK_KP_4, 75},
                               {SDLK_RIGHT, SDLK_KP_6, 77},  {SDLK_END, SDLK_KP_1, 79},
                               {SDLK_DOWN, SDLK_KP_2, 80},   {SDLK_PAGEDOWN, SDLK_KP_3, 81},
                               {SDLK_INSERT, SDLK_KP_0, 82}, {SDLK_DELETE, SDLK_KP_PERIOD, 83}};

// Queues the bytes of a key press. Returns true when SDL's text for the same
// press, which follows it, must be dropped: Ctrl and Alt chords are commands,
// not typing (Ctrl with Alt is AltGr on some systems and is left to the
// text), and a keypad key taken as an editing key may still have made its
// digit. Other keys here make no printable text, so a text that follows
// them (from an input method, say) is the user's.
bool TranslateKeyDown(const SDL_Keysym& keysym, bool repeat) {
  const SDL_Keycode key = keysym.sym;
  const bool shift = (keysym.mod & KMOD_SHIFT) != 0;
  const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
  const bool alt = (keysym.mod & KMOD_ALT) != 0;
  const bool chord = ctrl != alt;

  if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
    if (alt && !ctrl) {
      // The window's business, not the program's; held down it would flicker.
      if (!repeat) ToggleFullScreen();
    } else {
      PushChar(13);
    }
  } else if (key == SDLK_ESCAPE) {
    PushChar(27);
  } else if (key == SDLK_BACKSPACE) {
    PushChar(8);
  } else if (key == SDLK_TAB) {
    if (shift) {
      PushScan(15);
    } else {
      PushChar(9);
    }
  } else if (key >= SDLK_F1 && key <= SDLK_F10) {
    const int n = key - SDLK_F1;
    PushScan(static_cast<uint8_t>((alt ? 104 : ctrl ? 94 : shift ? 84 : 59) + n));
  } else if (key >= SDLK_a && key <= SDLK_z) {
    const int n = key - SDLK_a;
    if (chord && ctrl) PushChar(static_cast<uint8_t>(n + 1));
    if (chord && alt) PushScan(kLetterScan[n]);
  } else {
    // The keypad is the editing keys while Num Lock is off, Shift included
    // so that it selects like the arrow keys; with Num Lock on its digits
    // come as text, except with Shift, where X gives the editing key.
    const bool keypadEdits = (keysym.mod & KMOD_NUM) == 0 || shift;
    for (const NavKey& nav : kNavKeys) {
      if (key == nav.key) PushScan(nav.scan);
      if (keypadEdits && key == nav.keypad) {
        PushScan(nav.scan);
        return true;
      }
    }
  }
  return chord;
}

void TranslateText(const char* text) {
  for (const char* c = text; *c; ++c) {
    // Bytes of other characters are 128 and up in UTF-8; the editor only
    // knows ASCII.
    if (*c >= 32 && *c <= 126) PushChar(static_cast<uint8_t>(*c));
  }
}

void TranslateEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      TraceKeyDown(event.key.keysym.sym);
      gSdl.dropNextText = TranslateKeyDown(event.key.keysym, event.key.repeat != 0);
      break;
    case SDL_KEYUP:
      gSdl.dropNextText = false;
      break;
    case SDL_TEXTINPUT:
      if (!gSdl.dropNextText) TranslateText(event.text.text);
      gSdl.dropNextText = false;
      break;
    case SDL_QUIT:
      // The close button and SIGINT/SIGTERM: Esc makes the editor ask about
      // unsaved work the way it does for the key.
      PushChar(27);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
          gSdl.fullRedraw = true;
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

// Whether SDL has events, fetched from the window system first; never waits.
bool EventsPending() {
  SDL_PumpEvents();
  // A look at the first event only: counting them all would cost the length
  // of the queue. SDL's end-of-poll marker is no event of ours.
  SDL_Event first;
  return SDL_PeepEvents(&first, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_POLLSENTINEL - 1) > 0;
}

uint8_t PopKey() {
  TraceKeyRead();
  const uint8_t byte = gSdl.keys[gSdl.keyHead];
  gSdl.keyHead = (gSdl.keyHead + 1) % kKeyQueueBytes;
  --gSdl.keyCount;
  return byte;
}

// --- Waiting ---------------------------------------------------------------

// SDL 2.26's own wait (SDL_WaitEvent) wakes itself by sending a message to
// the window over a second X connection, even for the events it queues while
// it waits. The X server may carry out the window's destruction at exit
// before such a message, and Xlib's answer to the error that follows is to
// end the process with exit code 1 (seen under load). Its signal handling
// also has a gap: a SIGTERM that lands between its last look for signals and
// its wait leaves the editor asleep until the next X event. On X the layer
// therefore waits itself: it takes what SDL has, and when SDL has nothing
// (SDL has then read all the connection holds) it polls the connection and
// its own signal pipe. Elsewhere SDL's wait and SDL's signal handling stay.

void OnSignal(int) {
  gSdl.signalled = 1;
  const char byte = 0;
  // A full pipe already holds a wake-up; nothing else can go wrong here.
  [[maybe_unused]] const ssize_t n = write(gSdl.signalPipe[1], &byte, 1);
}

void StartOwnWaiting() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(gSdl.window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return;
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
  gSdl.xConnection = ConnectionNumber(info.info.x11.display);
}

void StopOwnWaiting() {
  if (gSdl.xConnection < 0) return;
  // SDL's handlers go back first, so that SDL_Quit can put back the defaults.
  sigaction(SIGINT, &gSdl.previousInt, nullptr);
  sigaction(SIGTERM, &gSdl.previousTerm, nullptr);
  for (int& fd : gSdl.signalPipe) {
    close(fd);
    fd = -1;
  }
  gSdl.xConnection = -1;
  gSdl.signalled = 0;
}

// A signal arrives as Esc, as the close button does: the editor then asks
// about unsaved work.
bool TakeSignal() {
  if (!gSdl.signalled) return false;
  gSdl.signalled = 0;
  char bytes[16];
  while (read(gSdl.signalPipe[0], bytes, sizeof bytes) > 0) {
  }
  PushChar(27);
  return true;
}

// The next event, waiting at most timeoutMs (-1: as long as it takes).
// 1: an event; 0: none (the time ran out, or a signal was taken as Esc);
// -1: there is nothing to wait on.
int NextEvent(SDL_Event& event, int timeoutMs) {
  if (gSdl.xConnection < 0) {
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
  pollfd fds[2] = {{gSdl.xConnection, POLLIN, 0}, {gSdl.signalPipe[0], POLLIN, 0}};
  poll(fds, 2, timeoutMs);
  TakeSignal();
  return SDL_PollEvent(&event) ? 1 : 0;
}

// --- Speaker ---------------------------------------------------------------

// Runs on SDL's audio thread, with the device lock held.
void FillTone(void*, Uint8* stream, int len) {
  auto* out = reinterpret_cast<Sint16*>(stream);
  const int count = len / static_cast<int>(sizeof(Sint16));
  // The phase runs over two sample rates per period; comparing it with one
  // gives the two halves of the square wave without drift.
  const int step = 2 * gSdl.toneHz;
  for (int i = 0; i < count; ++i) {
    out[i] = gSdl.tonePhase < kAudioRateHz ? kToneAmplitude : static_cast<Sint16>(-kToneAmplitude);
    gSdl.tonePhase += step;
    if (gSdl.tonePhase >= 2 * kAudioRateHz) gSdl.tonePhase -= 2 * kAudioRateHz;
  }
}

// The device is opened for a tone and closed again once the editor waits for
// a key: an open device keeps SDL's audio thread waking many times a second,
// which an idle editor should not cost. No sound device is no reason to
// refuse the editor: the tone is then silent, and the open is not tried again
// (it would only repeat the sound system's complaints).
bool OpenSpeaker() {
  if (gSdl.audio != 0) return true;
  if (gSdl.noSpeaker || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    gSdl.noSpeaker = true;
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kAudioRateHz;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kAudioBufferSamples;
  want.callback = FillTone;
  // No changes allowed: SDL converts to what the device takes, and the wave
  // is computed for exactly this rate and format.
  gSdl.audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (gSdl.audio == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gSdl.noSpeaker = true;
    return false;
  }
  return true;
}

void CloseSpeaker() {
  if (gSdl.audio == 0) return;
  SDL_CloseAudioDevice(gSdl.audio);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  gSdl.audio = 0;
  gSdl.toneHz = 0;
  gSdl.tonePhase = 0;
}

}  // namespace

// --- Video ---------------------------------------------------------------

uint8_t* PcFramebuffer() { return gSdl.framebuffer; }

bool SetGraphicsMode(const char** reason) {
  if (gSdl.window) return true;
  // SDL's default for window surfaces goes through OpenGL, which costs many
  // threads and much memory, and is slower under a plain X server. An
  // environment setting of the user's own still wins, so the result is moot.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *reason = KeepReason();
    return false;
  }
  gSdl.window = SDL_CreateWindow("Quarnel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 kScreenWidth * kInitialScale, kScreenHeight * kInitialScale,
                                 SDL_WINDOW_RESIZABLE);
  LoadDefaultPalette();
  if (!gSdl.window || !ShowAll()) {
    *reason = KeepReason();
    SetTextMode();
    return false;
  }
  SDL_StartTextInput();
  StartOwnWaiting();
  gSdl.noSpeaker = false;
  return true;
}

void LoadShades(int a, int b, int c, int d) {
  const int picks[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) {
    const ShadeEntry& shade = ShadeTable[picks[i] & 3];
    gSdl.palette[ShadeBase + i] = {Dac6To8(shade.red), Dac6To8(shade.green), Dac6To8(shade.blue),
                                   255};
  }
  gSdl.fullRedraw = true;
}

void SetTextMode() {
  WriteTraces();
  StopOwnWaiting();
  CloseSpeaker();
  if (gSdl.window) SDL_DestroyWindow(gSdl.window);
  // Also puts back the signal handlers SDL took over.
  SDL_Quit();
  gSdl.window = nullptr;
  gSdl.surface = nullptr;
  gSdl.fullRedraw = true;
}

// --- Keyboard ------------------------------------------------------------

// The frame is shown whenever input runs dry: before each wait, and before a
// key is handed over with nothing behind it. A key with more input waiting
// behind it goes out unshown: the program is not waiting then, its frame
// would be replaced at once, and a show per key typed ahead, each a round
// trip to the X server, made working through a burst of keys three times
// slower.
uint8_t ReadKeyByte() {
  if (gSdl.keyCount > 0) return PopKey();
  bool current = false;  // shown, nothing drawn since
  while (gSdl.keyCount == 0) {
    if (gSdl.toneHz == 0) CloseSpeaker();
    // Also after each event: an expose or resize while we wait is redrawn
    // at once.
    if (!EventsPending()) {
      Show();
      current = true;
    }
    SDL_Event event;
    const int got = NextEvent(event, -1);
    if (got < 0) {
      // No display to wait on: give the program a way out rather than hang.
      PushChar(27);
      break;
    }
    if (got > 0) TranslateEvent(event);
  }
  if ((!current || gSdl.fullRedraw) && !EventsPending()) Show();
  return PopKey();
}

bool KeyAvailable() {
  if (gSdl.xConnection >= 0) TakeSignal();
  SDL_Event event;
  while (SDL_PollEvent(&event)) TranslateEvent(event);
  return gSdl.keyCount > 0;
}

bool ShiftHeld() {
  // SDL learns of Shift from the events it has fetched; fetch what is there.
  SDL_PumpEvents();
  return (SDL_GetModState() & KMOD_SHIFT) != 0;
}

// --- Speaker -------------------------------------------------------------

void SpeakerOn(int frequencyHz) {
  if (frequencyHz <= 0) {
    SpeakerOff();
    return;
  }
  if (!OpenSpeaker()) return;
  SDL_LockAudioDevice(gSdl.audio);
  // Above half the sample rate a square wave is only noise.
  gSdl.toneHz = std::min(frequencyHz, kAudioRateHz / 2);
  SDL_UnlockAudioDevice(gSdl.audio);
  SDL_PauseAudioDevice(gSdl.audio, 0);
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
    } else if (gSdl.xConnection < 0) {
      // Back early: without a display the wait does not wait at all, and
      // SDL's clock is coarser than ours.
      const Uint64 later = SDL_GetPerformanceCounter();
      if (later < end)
        SDL_Delay(static_cast<Uint32>(((end - later) * 1000 + perSecond - 1) / perSecond));
    }
  }
}

void SpeakerOff() {
  if (gSdl.audio == 0) return;
  SDL_PauseAudioDevice(gSdl.audio, 1);
  SDL_LockAudioDevice(gSdl.audio);
  gSdl.toneHz = 0;
  gSdl.tonePhase = 0;
  SDL_UnlockAudioDevice(gSdl.audio);
}
