// The SDL layer's window: SDL's video driver chosen and started, the
// resizable window opened with the first frame on the window surface
// (pc_sdl_surface.cpp) or, where SDL has none without OpenGL (SDL 2.26's
// Wayland driver), through SDL's renderer (pc_sdl_renderer.cpp); the
// palette, full screen, the title, and the video services of pc.h.
#include "pc/sdl/pc_sdl.h"

#include <SDL.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pc/app_icon.h"
#include "pc/pc.h"
#include "pc/vga_palette.h"

namespace sdl_pc {

// The whole layer's state, declared in pc_sdl.h.
SdlPcState gSdl;

namespace {

constexpr int kInitialScale = 3;

// Keeps SDL's message beyond the next SDL call, which may overwrite it. Some
// of SDL's failures leave no message (Wayland's missing window surface, for
// one); the line then names what failed.
const char* KeepReason(const char* whatFailed) {
  const char* said = SDL_GetError();
  SDL_strlcpy(gSdl.video.reason, *said ? said : whatFailed, sizeof gSdl.video.reason);
  return gSdl.video.reason;
}

void LoadDefaultPalette() {
  const auto& dac = VgaDefaultPalette();
  for (int i = 0; i < 256; ++i) {
    gSdl.video.palette[i] = {Dac6To8(dac[i].red), Dac6To8(dac[i].green), Dac6To8(dac[i].blue), 255};
  }
  gSdl.video.fullRedraw = true;
}

}  // namespace

void ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(gSdl.video.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  // On failure the window simply stays as it was.
  if (SDL_SetWindowFullscreen(gSdl.video.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
    gSdl.video.fullRedraw = true;
  }
}

}  // namespace sdl_pc

using sdl_pc::ClosePointer;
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

uint8_t* PcFramebuffer() { return gSdl.video.framebuffer; }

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
  if (!gSdl.video.rendererOnly) {
    SDL_ClearError();
    if (ShowAll()) return true;
    KeepReason("");
  }
  // SDL's message for the surface, if any, kept in gSdl.video.reason until the
  // renderer says better.
  SDL_ClearError();
  if (OpenRenderer() && ShowAllRendered()) return true;
  if (*SDL_GetError() == '\0' && *gSdl.video.reason != '\0') SDL_SetError("%s", gSdl.video.reason);
  const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  char nothing[sdl_pc::kReasonBytes];
  SDL_snprintf(nothing, sizeof nothing, "%sSDL could not make the window's renderer%s%s%s",
               gSdl.video.rendererOnly ? "" : "the window has no surface, and ", named ? " (" : "",
               named ? named : "", named ? ")" : "");
  KeepReason(nothing);
  return false;
}

// The window's icon, from the program's own picture at 64 pixels: a window
// list scales it down by whole numbers to 32 and 16.
void SetIconFromArt() {
  constexpr int kIconSize = 8 * kAppIconArtSize;
  std::vector<uint8_t> rgb = AppIconRgb(kIconSize);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), kIconSize, kIconSize, 24,
                                                         3 * kIconSize, SDL_PIXELFORMAT_RGB24);
  // Without memory for it, the window goes without an icon.
  if (icon == nullptr) return;
  SDL_SetWindowIcon(gSdl.video.window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

bool SetGraphicsMode(const char** reason) {
  if (gSdl.video.window) return true;
  // SDL's default for window surfaces goes through OpenGL, which costs many
  // threads and much memory, and is slower under a plain X server. An
  // environment setting of the user's own still wins, so the result is moot.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  LeaveOutWaylandWhereItCannotBe();
  // SDL 2.26 takes the Wayland app_id from here, else from the program's
  // name; the desktop finds the entry (and its icon) by the entry's id. A
  // setting of the user's own stays.
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", QUARNEL_APP_ID, 0);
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
  gSdl.video.window =
      SDL_CreateWindow(gSdl.video.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kScreenWidth * kInitialScale, kScreenHeight * kInitialScale,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!gSdl.video.window) {
    *reason = KeepReason("SDL could not create the window");
    SetTextMode();
    return false;
  }
  SetIconFromArt();
  LoadDefaultPalette();
  if (!OpenPicture()) {
    *reason = gSdl.video.reason;
    SetTextMode();
    return false;
  }
  SDL_StartTextInput();
  StartOwnWaiting();
  gSdl.tone.noSpeaker = false;
  return true;
}

void LoadShades(int a, int b, int c, int d) {
  const int picks[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) {
    const ShadeEntry& shade = ShadeTable[picks[i] & 3];
    gSdl.video.palette[ShadeBase + i] = {Dac6To8(shade.red), Dac6To8(shade.green),
                                         Dac6To8(shade.blue), 255};
  }
  gSdl.video.fullRedraw = true;
}

void SetTextMode() {
  WriteTraces();
  StopOwnWaiting();
  CloseSpeaker();
  CloseRenderer();
  ClosePointer();
  if (gSdl.video.window) SDL_DestroyWindow(gSdl.video.window);
  // Also puts back the signal handlers SDL took over.
  SDL_Quit();
  gSdl.video.window = nullptr;
  gSdl.video.surface = nullptr;
  gSdl.video.fullRedraw = true;
}

// The desktop's screen readers read no SDL window: nothing to tell.
void Announce(const char* /*text*/) {}

void SetWindowTitle(const char* title) {
  std::snprintf(gSdl.video.title, sizeof gSdl.video.title, "%s", title);
  if (gSdl.video.window != nullptr) SDL_SetWindowTitle(gSdl.video.window, gSdl.video.title);
}
