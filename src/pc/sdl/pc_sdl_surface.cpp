// The SDL layer's window surface path, where SDL gives the window a surface
// without OpenGL (X, and SDL's offscreen driver): SDL's software path is the
// cheapest in threads, memory and time per frame, and we scale ourselves
// with a palette look-up table because SDL cannot blit-scale from an 8-bit
// surface. Only the bands of rows that changed since the last show are
// converted and sent. Also Show, which picks this path or the renderer's.
#include "pc/sdl/pc_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "pc/pc.h"

namespace sdl_pc {

namespace {

// Changed rows less than this far apart are sent as one rectangle.
constexpr int kBandGapRows = 8;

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
  SDL_Surface* s = gSdl.video.surface;
  const int k = gSdl.video.scale;
  // Whole blocks only: cropping happens at scale 1, where a block is a pixel.
  x0 = std::max(x0, gSdl.video.offsetX < 0 ? -gSdl.video.offsetX : 0);
  y0 = std::max(y0, gSdl.video.offsetY < 0 ? -gSdl.video.offsetY : 0);
  x1 = std::min(x1, (s->w - gSdl.video.offsetX) / k);
  y1 = std::min(y1, (s->h - gSdl.video.offsetY) / k);
  if (x0 >= x1 || y0 >= y1) return {0, 0, 0, 0};

  const int bpp = s->format->BytesPerPixel;
  const int rowBytes = (x1 - x0) * k * bpp;
  auto* pixels = static_cast<uint8_t*>(s->pixels);
  for (int y = y0; y < y1; ++y) {
    uint8_t* first =
        pixels + (gSdl.video.offsetY + y * k) * s->pitch + (gSdl.video.offsetX + x0 * k) * bpp;
    uint8_t* at = first;
    const uint8_t* src = gSdl.video.framebuffer + y * kScreenWidth;
    if (bpp == 4) {
      // The usual case, kept free of the per-pixel switch.
      for (int x = x0; x < x1; ++x) {
        const uint32_t v = gSdl.video.lookup[src[x]];
        for (int i = 0; i < k; ++i, at += 4) std::memcpy(at, &v, 4);
      }
    } else {
      for (int x = x0; x < x1; ++x) {
        for (int i = 0; i < k; ++i, at += bpp) StorePixel(at, gSdl.video.lookup[src[x]], bpp);
      }
    }
    for (int i = 1; i < k; ++i) std::memcpy(first + i * s->pitch, first, rowBytes);
  }
  return {gSdl.video.offsetX + x0 * k, gSdl.video.offsetY + y0 * k, (x1 - x0) * k, (y1 - y0) * k};
}

bool LockSurface() {
  return !SDL_MUSTLOCK(gSdl.video.surface) || SDL_LockSurface(gSdl.video.surface) == 0;
}

void UnlockSurface() {
  if (SDL_MUSTLOCK(gSdl.video.surface)) SDL_UnlockSurface(gSdl.video.surface);
}

// The columns [left, right] of row y that differ from what was shown; false
// when the row is unchanged.
bool ChangedColumns(int y, int& left, int& right) {
  const uint8_t* now = gSdl.video.framebuffer + y * kScreenWidth;
  const uint8_t* was = gSdl.video.shown + y * kScreenWidth;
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
      std::memcpy(gSdl.video.shown + at, gSdl.video.framebuffer + at, b.w);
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

  gSdl.video.fullRedraw = true;
  if (!LockSurface()) return false;
  SDL_Rect rects[kMaxBands];
  int rectCount = 0;
  for (int i = 0; i < bandCount; ++i) {
    const SDL_Rect& b = bands[i];
    const SDL_Rect rect = ConvertRect(b.x, b.y, b.x + b.w, b.y + b.h);
    if (rect.w > 0 && rect.h > 0) rects[rectCount++] = rect;
  }
  UnlockSurface();
  if (rectCount > 0) {
    if (SDL_UpdateWindowSurfaceRects(gSdl.video.window, rects, rectCount) != 0) return false;
    TraceFrameSent();
  }
  gSdl.video.fullRedraw = false;
  return true;
}

}  // namespace

// Takes the window surface anew (it is replaced when the window changes
// size), blackens the border and sends the whole picture.
bool ShowAll() {
  gSdl.video.fullRedraw = true;  // until all of this has worked
  gSdl.video.surface = SDL_GetWindowSurface(gSdl.video.window);
  if (!gSdl.video.surface) return false;
  SDL_Surface* s = gSdl.video.surface;
  for (int i = 0; i < 256; ++i) {
    gSdl.video.lookup[i] = SDL_MapRGB(s->format, gSdl.video.palette[i].r, gSdl.video.palette[i].g,
                                      gSdl.video.palette[i].b);
  }
  PlacePicture(s->w, s->h);
  if (SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0)) != 0) return false;
  if (!LockSurface()) return false;
  ConvertRect(0, 0, kScreenWidth, kScreenHeight);
  UnlockSurface();
  if (SDL_UpdateWindowSurface(gSdl.video.window) != 0) return false;
  TraceFrameSent();
  std::memcpy(gSdl.video.shown, gSdl.video.framebuffer, kScreenBytes);
  gSdl.video.fullRedraw = false;
  return true;
}

// A scale above 1 always fits, so the picture can only be cropped at scale 1.
void PlacePicture(int width, int height) {
  gSdl.video.placedWidth = width;
  gSdl.video.placedHeight = height;
  gSdl.video.scale = std::max(1, std::min(width / kScreenWidth, height / kScreenHeight));
  gSdl.video.offsetX = (width - kScreenWidth * gSdl.video.scale) / 2;
  gSdl.video.offsetY = (height - kScreenHeight * gSdl.video.scale) / 2;
}

// The size in buffer pixels is the renderer's output on its path and the
// window's in pixels on the surface's, as the shows take them.
void PlaceForWindowSize() {
  if (!gSdl.video.window) return;
  int width = 0;
  int height = 0;
  if (gSdl.video.renderer) {
    if (SDL_GetRendererOutputSize(gSdl.video.renderer, &width, &height) != 0) return;
  } else {
#if SDL_VERSION_ATLEAST(2, 26, 0)
    SDL_GetWindowSizeInPixels(gSdl.video.window, &width, &height);
#else
    SDL_GetWindowSize(gSdl.video.window, &width, &height);
#endif
  }
  if (width > 0 && height > 0) PlacePicture(width, height);
}

// The same for the renderer path.
int TakeChangedBands(SDL_Rect (&bands)[kMaxBands]) { return ChangedBands(bands); }

// Makes the framebuffer visible, and the pointer's image fit the palette and
// scale it was shown with. Failures here have no one to report to; the next
// show starts over with a fresh window surface or texture.
void Show() {
  if (!gSdl.video.window) return;
  if (gSdl.video.renderer) {
    if (gSdl.video.fullRedraw) {
      ShowAllRendered();
    } else {
      ShowChangesRendered();
    }
  } else if (gSdl.video.fullRedraw) {
    ShowAll();
  } else {
    ShowChanges();
  }
  RefreshPointerImage();
  TraceShown();
}

}  // namespace sdl_pc
