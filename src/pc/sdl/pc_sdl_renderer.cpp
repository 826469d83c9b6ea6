// The SDL layer's renderer path, for window systems where SDL 2.26 gives a
// window no surface without OpenGL (Wayland): the 320x200 picture lives in a
// streaming texture at 1x, and each frame draws it at the largest whole scale
// that fits the renderer's output, nearest neighbour, black around it.
//
// SDL's other way to pixels there, its accelerated window surface, keeps a
// window-sized copy of the picture and uploads all it encloses; here only the
// changed rows of a 256 KB texture go up. The choice was made by measurement
// (docs/PERFORMANCE.md).
#include "pc/sdl/pc_sdl.h"

#include <SDL.h>

#include <cstring>

#include "pc/pc.h"

namespace sdl_pc {

namespace {

// Every renderer SDL 2.26 has takes it, and it is OpenGL's own order.
constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_ARGB8888;
// SDL would take "opengl" first; OpenGL ES 2 costs 4 MB less resident with
// Mesa, at the same threads (docs/PERFORMANCE.md).
constexpr const char* kPreferredRenderer = "opengles2";

Uint32 TexturePixel(const SDL_Color& c) {
  return 0xFF000000u | static_cast<Uint32>(c.r) << 16 | static_cast<Uint32>(c.g) << 8 | c.b;
}

// Writes framebuffer pixels of `area` into the texture, through the palette.
bool UploadRect(const SDL_Rect& area) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(gSdl.video.texture, &area, &pixels, &pitch) != 0) return false;
  for (int y = 0; y < area.h; ++y) {
    const uint8_t* src = gSdl.video.framebuffer + (area.y + y) * kScreenWidth + area.x;
    auto* row = reinterpret_cast<uint8_t*>(pixels) + y * pitch;
    for (int x = 0; x < area.w; ++x) {
      const Uint32 v = gSdl.video.lookup[src[x]];
      std::memcpy(row + 4 * x, &v, 4);
    }
  }
  SDL_UnlockTexture(gSdl.video.texture);
  return true;
}

// The renderer's buffer holds nothing worth keeping after a present, so
// every frame is drawn whole: the border, then the scaled texture.
bool Present() {
  const SDL_Rect picture{gSdl.video.offsetX, gSdl.video.offsetY, kScreenWidth * gSdl.video.scale,
                         kScreenHeight * gSdl.video.scale};
  if (SDL_SetRenderDrawColor(gSdl.video.renderer, 0, 0, 0, 255) != 0 ||
      SDL_RenderClear(gSdl.video.renderer) != 0 ||
      SDL_RenderCopy(gSdl.video.renderer, gSdl.video.texture, nullptr, &picture) != 0) {
    return false;
  }
  SDL_RenderPresent(gSdl.video.renderer);
  TraceFrameSent();
  return true;
}

// The index of SDL's renderer of this name, or -1.
int RendererIndex(const char* name) {
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcasecmp(info.name, name) == 0) return i;
  }
  return -1;
}

}  // namespace

bool OpenRenderer() {
  // No vsync (SDL's default): a present would otherwise wait for the
  // compositor's frame callback, which never comes while the window is hidden.
  // A renderer the user names in SDL_RENDER_DRIVER is taken strictly: SDL
  // itself would quietly fall back to another, and a figure measured for
  // one renderer, or a failure reported for it, would then be another's.
  // Without a name, ours is tried first and then whatever SDL picks.
  const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const int namedIndex = named != nullptr ? RendererIndex(named) : -1;
  if (namedIndex >= 0) {
    gSdl.video.renderer = SDL_CreateRenderer(gSdl.video.window, namedIndex, 0);
  } else {
    const int preferred = named == nullptr ? RendererIndex(kPreferredRenderer) : -1;
    if (preferred >= 0) gSdl.video.renderer = SDL_CreateRenderer(gSdl.video.window, preferred, 0);
    if (!gSdl.video.renderer) {
      SDL_ClearError();
      gSdl.video.renderer = SDL_CreateRenderer(gSdl.video.window, -1, 0);
    }
  }
  if (!gSdl.video.renderer) return false;
  gSdl.video.texture = SDL_CreateTexture(gSdl.video.renderer, kTextureFormat,
                                         SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
  if (!gSdl.video.texture ||
      SDL_SetTextureScaleMode(gSdl.video.texture, SDL_ScaleModeNearest) != 0) {
    if (*SDL_GetError() == '\0') SDL_SetError("SDL could not make the window's texture");
    CloseRenderer();
    return false;
  }
  return true;
}

void UseRendererOnly(bool only) { gSdl.video.rendererOnly = only; }

void CloseRenderer() {
  if (gSdl.video.texture) SDL_DestroyTexture(gSdl.video.texture);
  if (gSdl.video.renderer) SDL_DestroyRenderer(gSdl.video.renderer);
  gSdl.video.texture = nullptr;
  gSdl.video.renderer = nullptr;
}

// The layout follows the renderer's output, which is in buffer pixels: on a
// high-DPI desktop that is more than the window's size in SDL's units.
bool ShowAllRendered() {
  gSdl.video.fullRedraw = true;  // until all of this has worked
  if (SDL_GetRendererOutputSize(gSdl.video.renderer, &gSdl.video.outputWidth,
                                &gSdl.video.outputHeight) != 0) {
    return false;
  }
  for (int i = 0; i < 256; ++i) gSdl.video.lookup[i] = TexturePixel(gSdl.video.palette[i]);
  PlacePicture(gSdl.video.outputWidth, gSdl.video.outputHeight);
  if (!UploadRect({0, 0, kScreenWidth, kScreenHeight}) || !Present()) return false;
  std::memcpy(gSdl.video.shown, gSdl.video.framebuffer, kScreenBytes);
  gSdl.video.fullRedraw = false;
  return true;
}

bool ShowChangesRendered() {
  // A new desktop scale changes the buffer without always changing the
  // window's size, so no window event need come for it.
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(gSdl.video.renderer, &width, &height) != 0 ||
      width != gSdl.video.outputWidth || height != gSdl.video.outputHeight) {
    return ShowAllRendered();
  }
  SDL_Rect bands[kMaxBands];
  const int bandCount = TakeChangedBands(bands);
  if (bandCount == 0) return true;
  gSdl.video.fullRedraw = true;
  for (int i = 0; i < bandCount; ++i) {
    if (!UploadRect(bands[i])) return false;
  }
  if (!Present()) return false;
  gSdl.video.fullRedraw = false;
  return true;
}

}  // namespace sdl_pc
