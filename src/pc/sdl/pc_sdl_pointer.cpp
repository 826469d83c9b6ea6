// The SDL layer's mouse: SDL's motion, button, wheel and leave events turned
// into the PC's pointer events (pc.h), in screen pixels of the picture
// through the placement the window's size gives, and queued beside the key ring
// in the order SDL gave them; and the pointer's image, a square of the
// picture's own pixels over the picture and the system's arrow over the bars.
#include "pc/sdl/pc_sdl.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pc/pc.h"
#include "pc/pointer_queue.h"

namespace sdl_pc {

namespace {

// How far short of a whole notch the rest may be and still count as one:
// SDL's deltas are floats, and twenty of 0.35 come to a hair less than 7.
constexpr double kWheelSlackNotches = 1e-4;

// The square, in screen pixels: a one-pixel frame around three of fill.
constexpr int kImagePixels = 5;

bool SameColor(const SDL_Color& a, const SDL_Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The system's arrow, made once; SDL's default cursor (the same arrow on X
// and Wayland) when SDL cannot make it.
SDL_Cursor* Arrow() {
  if (gSdl.pointer.arrow == nullptr) {
    gSdl.pointer.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  }
  return gSdl.pointer.arrow != nullptr ? gSdl.pointer.arrow : SDL_GetDefaultCursor();
}

// The square as a cursor; null when SDL cannot make it.
SDL_Cursor* MakeSquare(const SDL_Color& frame, const SDL_Color& fill, int scale) {
  SDL_Surface* surface = PointerImageSurface(frame, fill, scale);
  if (surface == nullptr) return nullptr;
  const int hot = PointerHotSpot(scale);
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hot, hot);
  SDL_FreeSurface(surface);
  return cursor;
}

// The square over the picture (when there is one), the arrow elsewhere. SDL
// is asked only when that changes: each ask is a request to the display.
void ShowCursorFor(bool overPicture) {
  SdlPointer& p = gSdl.pointer;
  const bool square = overPicture && p.image != nullptr;
  if (square == p.showingImage) return;
  SDL_SetCursor(square ? p.image : Arrow());
  TraceCursorSet();
  p.showingImage = square;
}

// Window pixels to a screen pixel for the square. SDL's cursors are in the
// window's units, as the pointer's positions are; on a high-DPI desktop the
// picture's scale, in buffer pixels, is more than that.
int CursorScale() {
  int windowWidth = 0;
  int windowHeight = 0;
  SDL_GetWindowSize(gSdl.video.window, &windowWidth, &windowHeight);
  const int placed = gSdl.video.placedWidth;
  if (windowWidth <= 0 || placed <= 0) return gSdl.video.scale;
  return std::max(1, (gSdl.video.scale * windowWidth + placed / 2) / placed);
}

bool OverPicture() {
  int16_t x = kOffPicture;
  int16_t y = kOffPicture;
  return gSdl.pointer.inWindow && PicturePixelAt(gSdl.pointer.windowX, gSdl.pointer.windowY, x, y);
}

uint8_t HeldBit(PointerButton button) {
  return static_cast<uint8_t>(1u << static_cast<int>(button));
}

void Push(PointerAction action, PointerButton button, int windowX, int windowY, int notches = 0) {
  // A chord held for its text has none coming once another event comes
  // between: its bytes go first, where they happened.
  ReleaseHeldChord();
  gSdl.pointer.windowX = windowX;
  gSdl.pointer.windowY = windowY;
  gSdl.pointer.inWindow = true;
  PointerEvent event;
  event.action = action;
  event.button = button;
  event.notches = static_cast<int16_t>(notches);
  ShowCursorFor(PicturePixelAt(windowX, windowY, event.x, event.y));
  TracePointerIn(action);
  // A full queue may drop a press or a release: the button is held, for the
  // motions that follow, as far as the reader was told.
  if (!PushPointerEvent(gSdl.pointer.queue, gSdl.keys.ring, event)) return;
  if (action == PointerAction::kPress) gSdl.pointer.heldButtons |= HeldBit(button);
  if (action == PointerAction::kRelease) gSdl.pointer.heldButtons &= ~HeldBit(button);
}

PointerButton ButtonOf(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return PointerButton::kLeft;
    case SDL_BUTTON_MIDDLE:
      return PointerButton::kMiddle;
    case SDL_BUTTON_RIGHT:
      return PointerButton::kRight;
    default:
      return PointerButton::kNone;  // the side buttons: the editor has no use for them
  }
}

// The release of each button held as far as the reader knows but up in SDL's
// `state` (its button mask) at this motion, queued before the move; without
// it, a stroke whose release was lost would go on drawing under the pointer.
void ReleaseButtonsUp(Uint32 state, int windowX, int windowY) {
  constexpr struct {
    Uint8 sdlButton;
    PointerButton button;
  } kButtons[] = {{SDL_BUTTON_LEFT, PointerButton::kLeft},
                  {SDL_BUTTON_MIDDLE, PointerButton::kMiddle},
                  {SDL_BUTTON_RIGHT, PointerButton::kRight}};
  for (const auto& b : kButtons) {
    if ((gSdl.pointer.heldButtons & HeldBit(b.button)) != 0 &&
        (state & SDL_BUTTON(b.sdlButton)) == 0) {
      Push(PointerAction::kRelease, b.button, windowX, windowY);
    }
  }
}

}  // namespace

SDL_Surface* PointerImageSurface(const SDL_Color& frame, const SDL_Color& fill, int scale) {
  const int size = kImagePixels * scale;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return nullptr;
  const SDL_Rect inside{scale, scale, size - 2 * scale, size - 2 * scale};
  if (SDL_FillRect(surface, nullptr,
                   SDL_MapRGBA(surface->format, frame.r, frame.g, frame.b, 255)) != 0 ||
      SDL_FillRect(surface, &inside, SDL_MapRGBA(surface->format, fill.r, fill.g, fill.b, 255)) !=
          0) {
    SDL_FreeSurface(surface);
    return nullptr;
  }
  return surface;
}

// The middle of the centre screen pixel, which spans 2 * scale .. 3 * scale - 1.
int PointerHotSpot(int scale) { return kImagePixels * scale / 2; }

bool PicturePixelAt(int windowX, int windowY, int16_t& x, int16_t& y) {
  x = kOffPicture;
  y = kOffPicture;
  int windowWidth = 0;
  int windowHeight = 0;
  if (gSdl.video.window == nullptr) return false;
  SDL_GetWindowSize(gSdl.video.window, &windowWidth, &windowHeight);
  if (windowWidth <= 0 || windowHeight <= 0 || windowX < 0 || windowY < 0 ||
      windowX >= windowWidth || windowY >= windowHeight) {
    return false;
  }
  // Window units to buffer pixels, then the placement: offsets and scale are
  // in buffer pixels. The sums stay far inside 64 bits.
  const int64_t bufferX = int64_t{windowX} * gSdl.video.placedWidth / windowWidth;
  const int64_t bufferY = int64_t{windowY} * gSdl.video.placedHeight / windowHeight;
  const int64_t fromLeft = bufferX - gSdl.video.offsetX;
  const int64_t fromTop = bufferY - gSdl.video.offsetY;
  if (fromLeft < 0 || fromTop < 0) return false;
  const int64_t px = fromLeft / gSdl.video.scale;
  const int64_t py = fromTop / gSdl.video.scale;
  if (px >= kScreenWidth || py >= kScreenHeight) return false;
  x = static_cast<int16_t>(px);
  y = static_cast<int16_t>(py);
  return true;
}

int TakeWheelNotches(float preciseY) {
  // SDL's positive is away from the user. A natural (flipped) wheel's deltas
  // already follow the user's setting, as the browser's do for the page, so
  // the direction SDL notes is not undone.
  if (!std::isfinite(preciseY)) return 0;
  const double limit = kMaxWheelNotches;
  double& rest = gSdl.pointer.wheelRestNotches;
  rest = std::clamp(rest - static_cast<double>(preciseY), -limit, limit);
  // Whole ones, toward zero, counting a rest a hair short of whole as whole.
  const double whole = std::floor(std::fabs(rest) + kWheelSlackNotches);
  const int notches = static_cast<int>(rest < 0 ? -whole : whole);
  rest -= notches;
  return notches;
}

void TranslatePointerEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      ReleaseButtonsUp(event.motion.state, event.motion.x, event.motion.y);
      Push(PointerAction::kMove, PointerButton::kNone, event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const PointerButton button = ButtonOf(event.button.button);
      if (button == PointerButton::kNone) break;
      Push(event.type == SDL_MOUSEBUTTONDOWN ? PointerAction::kPress : PointerAction::kRelease,
           button, event.button.x, event.button.y);
      break;
    }
    case SDL_MOUSEWHEEL: {
      const int notches = TakeWheelNotches(event.wheel.preciseY);
      if (notches != 0) {
        Push(PointerAction::kWheel, PointerButton::kNone, event.wheel.mouseX, event.wheel.mouseY,
             notches);
      }
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
        ReleaseHeldChord();
        gSdl.pointer.inWindow = false;
        ShowCursorFor(false);
        PointerEvent off;  // a move to kOffPicture
        PushPointerEvent(gSdl.pointer.queue, gSdl.keys.ring, off);
      }
      break;
    default:
      break;
  }
}

void RefreshPointerImage() {
  SdlPointer& p = gSdl.pointer;
  if (gSdl.video.window == nullptr) return;
  if (p.imageAsked) {
    const SDL_Color& frame = gSdl.video.palette[p.frameIndex];
    const SDL_Color& fill = gSdl.video.palette[p.fillIndex];
    const int scale = CursorScale();
    if (!p.madeOnce || p.madeScale != scale || !SameColor(frame, p.madeFrame) ||
        !SameColor(fill, p.madeFill)) {
      SDL_Cursor* made = MakeSquare(frame, fill, scale);
      // The one in use goes only once another is set: SDL would otherwise
      // put its default in between.
      if (p.showingImage) {
        SDL_SetCursor(made != nullptr ? made : Arrow());
        TraceCursorSet();
      }
      if (p.image != nullptr) SDL_FreeCursor(p.image);
      p.image = made;
      p.showingImage = p.showingImage && made != nullptr;
      p.madeFrame = frame;
      p.madeFill = fill;
      p.madeScale = scale;
      p.madeOnce = true;
    }
  }
  // The picture may have moved under a pointer that stayed where it was.
  ShowCursorFor(OverPicture());
}

void ClosePointer() {
  SdlPointer& p = gSdl.pointer;
  if (p.image != nullptr || p.arrow != nullptr) SDL_SetCursor(SDL_GetDefaultCursor());
  if (p.image != nullptr) SDL_FreeCursor(p.image);
  if (p.arrow != nullptr) SDL_FreeCursor(p.arrow);
  p.image = nullptr;
  p.arrow = nullptr;
  p.madeOnce = false;
  p.showingImage = false;
  p.inWindow = false;
  p.wheelRestNotches = 0;
  p.heldButtons = 0;
  ClearPointerQueue(p.queue);
}

}  // namespace sdl_pc

using sdl_pc::gSdl;

bool TakePointerEvent(PointerEvent& event) {
  if (!TakeDuePointerEvent(gSdl.pointer.queue, gSdl.keys.ring, event)) return false;
  sdl_pc::TracePointerRead();
  return true;
}

void DropPointerEventsBeforeLastKey() {
  DropEventsBeforeLastKey(gSdl.pointer.queue, gSdl.keys.ring);
}

// Kept for a window opened later too, as the title is; the square is made at
// the next show, which knows the scale, and only when its colours changed.
void SetPointerImage(uint8_t frameIndex, uint8_t fillIndex) {
  gSdl.pointer.imageAsked = true;
  gSdl.pointer.frameIndex = frameIndex;
  gSdl.pointer.fillIndex = fillIndex;
}

// The desktop's keyboard is always there: no on-screen keyboard to bring up
// or put away for the file-name box.
void SetTextEntry(bool /*open*/) {}
