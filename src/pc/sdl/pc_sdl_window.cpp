// The SDL layer's display: the 320x200 framebuffer shown in a resizable
// window at the largest whole scale that fits, the palette, full screen, and
// the video services of pc.h.
//
// Where SDL gives the window a surface without OpenGL (X, and SDL's
// offscreen driver), the picture goes through that surface: SDL's software
// path is the cheapest in threads, memory and time per frame, and we scale
// ourselves with a palette look-up table because SDL cannot blit-scale from
// an 8-bit surface. Only the rectangle that changed since the last show is
// converted and sent. SDL 2.26's Wayland driver has no such surface; there
// the picture goes through SDL's renderer instead (pc_sdl_renderer.cpp).
#include "pc/sdl/pc_sdl.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "pc/pc.h"
#include "pc/vga_palette.h"

namespace sdl_pc {

// The whole layer's state, declared in pc_sdl.h.
SdlPcState gSdl;

namespace {

constexpr int kInitialScale = 3;
// Changed rows less than this far apart are sent as one rectangle.
constexpr int kBandGapRows = 8;

// Keeps SDL's message beyond the next SDL call, which may overwrite it. Some
// of SDL's failures leave no message (Wayland's missing window surface, for
// one); the line then names what failed.
const char* KeepReason(const char* whatFailed) {
  const char* said = SDL_GetError();
  SDL_strlcpy(gSdl.reason, *said ? said : whatFailed, sizeof gSdl.reason);
  return gSdl.reason;
}

void LoadDefaultPalette() {
  const auto& dac = VgaDefaultPalette();
  for (int i = 0; i < 256; ++i) {
    gSdl.palette[i] = {Dac6To8(dac[i].red), Dac6To8(dac[i].green), Dac6To8(dac[i].blue), 255};
  }
  gSdl.fullRedraw = true;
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

// A key typically changes the status line, one overview character and the
// strip, far apart, and one rectangle around all of them would send most of
// the screen. Inlined into the window surface's show, which it was part of:
// the X path's cost per frame stays as it was measured.
[[gnu::always_inline]] inline int ChangedBands(SDL_Rect (&bands)[kMaxBands]) {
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
  for (int i = 0; i < bandCount; ++i) {
    const SDL_Rect& b = bands[i];
    for (int row = b.y; row < b.y + b.h; ++row) {
      const int at = row * kScreenWidth + b.x;
      std::memcpy(gSdl.shown + at, gSdl.framebuffer + at, b.w);
    }
  }
  return bandCount;
}

// Sends what changed since the last show, one rectangle for each band of
// changed rows. Nothing changed: nothing is sent. A failure leaves a full
// redraw for the next show.
bool ShowChanges() {
  SDL_Rect bands[kMaxBands];
  const int bandCount = ChangedBands(bands);
  if (bandCount == 0) return true;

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

}  // namespace

// A scale above 1 always fits, so the picture can only be cropped at scale 1.
void PlacePicture(int width, int height) {
  gSdl.scale = std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
  gSdl.offsetX = (width - kScreenWidth * gSdl.scale) / 2;
  gSdl.offsetY = (height - kScreenHeight * gSdl.scale) / 2;
}

// The same for the renderer path.
int TakeChangedBands(SDL_Rect (&bands)[kMaxBands]) { return ChangedBands(bands); }

// Makes the framebuffer visible. Failures here have no one to report to; the
// next show starts over with a fresh window surface or texture.
void Show() {
  if (!gSdl.window) return;
  if (gSdl.renderer) {
    if (gSdl.fullRedraw) {
      ShowAllRendered();
    } else {
      ShowChangesRendered();
    }
  } else if (gSdl.fullRedraw) {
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

}  // namespace sdl_pc

using sdl_pc::CloseRenderer;
using sdl_pc::CloseSpeaker;
using sdl_pc::gSdl;
using sdl_pc::KeepReason;
using sdl_pc::kInitialScale;
using sdl_pc::LoadDefaultPalette;
using sdl_pc::OpenRenderer;
using sdl_pc::ShowAll;
using sdl_pc::ShowAllRendered;
using sdl_pc::StartOwnWaiting;
using sdl_pc::StopOwnWaiting;
using sdl_pc::WriteTraces;

// --- Video ---------------------------------------------------------------

uint8_t* PcFramebuffer() { return gSdl.framebuffer; }

namespace {

// Without a display SDL falls back to drivers that draw nowhere; the editor
// would then run unseen until killed. They are taken only when the user names
// them in SDL_VIDEODRIVER (as the tests do).
constexpr const char* kNoDisplayReason =
    "no display was found (neither DISPLAY nor WAYLAND_DISPLAY leads to one)";

bool RealDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  if (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0 &&
      SDL_strcasecmp(driver, "evdev") != 0) {
    return true;
  }
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked != nullptr && SDL_strcasestr(asked, driver) != nullptr;
}

// Whether a Wayland compositor could be there to connect to: the client
// library finds it through WAYLAND_SOCKET or WAYLAND_DISPLAY, or else as
// wayland-0 in XDG_RUNTIME_DIR. Without either of the last two it prints an
// error of its own when SDL merely probes for Wayland, a second line before
// the editor's one about the missing display.
bool WaylandMayBeThere() {
  const char* named = SDL_getenv("WAYLAND_DISPLAY");
  if (SDL_getenv("WAYLAND_SOCKET") != nullptr || (named != nullptr && *named != '\0')) return true;
  const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return false;
  char path[PATH_MAX];
  struct stat info {};
  return SDL_snprintf(path, sizeof path, "%s/wayland-0", runtime) < PATH_MAX &&
         stat(path, &info) == 0 && S_ISSOCK(info.st_mode);
}

// SDL's drivers in SDL's own order, without Wayland's where no compositor
// can be there. A driver the user names in SDL_VIDEODRIVER wins over this.
void LeaveOutWaylandWhereItCannotBe() {
  if (WaylandMayBeThere()) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    return;
  }
  char drivers[256] = "";
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (SDL_strcasecmp(driver, "wayland") == 0) continue;
    if (drivers[0] != '\0') SDL_strlcat(drivers, ",", sizeof drivers);
    SDL_strlcat(drivers, driver, sizeof drivers);
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
}

// The window surface where SDL gives one without OpenGL, else the renderer.
// Either way the first frame is shown; false with the reason kept.
bool OpenPicture() {
  if (!gSdl.rendererOnly) {
    SDL_ClearError();
    if (ShowAll()) return true;
    KeepReason("");
  }
  // SDL's message for the surface, if any, kept in gSdl.reason until the
  // renderer says better.
  SDL_ClearError();
  if (OpenRenderer() && ShowAllRendered()) return true;
  if (*SDL_GetError() == '\0' && *gSdl.reason != '\0') SDL_SetError("%s", gSdl.reason);
  const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  char nothing[sdl_pc::kReasonBytes];
  SDL_snprintf(nothing, sizeof nothing, "%sSDL could not make the window's renderer%s%s%s",
               gSdl.rendererOnly ? "" : "the window has no surface, and ", named ? " (" : "",
               named ? named : "", named ? ")" : "");
  KeepReason(nothing);
  return false;
}

}  // namespace

bool SetGraphicsMode(const char** reason) {
  if (gSdl.window) return true;
  // SDL's default for window surfaces goes through OpenGL, which costs many
  // threads and much memory, and is slower under a plain X server. An
  // environment setting of the user's own still wins, so the result is moot.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  LeaveOutWaylandWhereItCannotBe();
  SDL_ClearError();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *reason = KeepReason("SDL could not start a video driver");
    return false;
  }
  if (!RealDisplay()) {
    *reason = kNoDisplayReason;
    SDL_Quit();
    return false;
  }
  // High DPI: on Wayland the picture is then laid out in the buffer's own
  // pixels, and a fractional desktop scale (125%, 150%) maps them one to one
  // to the screen's instead of blurring them. SDL 2.26 ignores it on X.
  gSdl.window = SDL_CreateWindow(gSdl.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 kScreenWidth * kInitialScale, kScreenHeight * kInitialScale,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!gSdl.window) {
    *reason = KeepReason("SDL could not create the window");
    SetTextMode();
    return false;
  }
  LoadDefaultPalette();
  if (!OpenPicture()) {
    *reason = gSdl.reason;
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
  CloseRenderer();
  if (gSdl.window) SDL_DestroyWindow(gSdl.window);
  // Also puts back the signal handlers SDL took over.
  SDL_Quit();
  gSdl.window = nullptr;
  gSdl.surface = nullptr;
  gSdl.fullRedraw = true;
}

void SetWindowTitle(const char* title) {
  std::snprintf(gSdl.title, sizeof gSdl.title, "%s", title);
  if (gSdl.window != nullptr) SDL_SetWindowTitle(gSdl.window, gSdl.title);
}

void SetPcFaultHandler(PcFaultHandler handler) { gSdl.faultHandler = handler; }
