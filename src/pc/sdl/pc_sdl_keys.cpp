// The SDL layer's keyboard: SDL's key and text events turned into the bytes
// the PC BIOS would give, queued for ReadKeyByte. Which bytes a key gives is
// the platform-neutral table's business (bios_keys.h); this file only names
// SDL's keys for it and queues what it answers.
#include "pc/sdl/pc_sdl.h"

#include <SDL.h>

#include "pc/bios_keys.h"
#include "pc/key_ring.h"
#include "pc/keys.h"

namespace sdl_pc {

namespace {

// The editing keys, and the keypad keys that double as them.
struct NavKey {
  SDL_Keycode key = 0;
  SDL_Keycode keypad = 0;
  NamedKey named = NamedKey::kOther;
};
constexpr NavKey kNavKeys[] = {
    {SDLK_HOME, SDLK_KP_7, NamedKey::kHome},     {SDLK_UP, SDLK_KP_8, NamedKey::kUp},
    {SDLK_PAGEUP, SDLK_KP_9, NamedKey::kPageUp}, {SDLK_LEFT, SDLK_KP_4, NamedKey::kLeft},
    {SDLK_RIGHT, SDLK_KP_6, NamedKey::kRight},   {SDLK_END, SDLK_KP_1, NamedKey::kEnd},
    {SDLK_DOWN, SDLK_KP_2, NamedKey::kDown},     {SDLK_PAGEDOWN, SDLK_KP_3, NamedKey::kPageDown},
    {SDLK_INSERT, SDLK_KP_0, NamedKey::kInsert}, {SDLK_DELETE, SDLK_KP_PERIOD, NamedKey::kDelete}};

// SDL's key press as the BIOS table names it.
KeyPress PressOf(const SDL_Keysym& keysym, bool repeat) {
  KeyPress press;
  const SDL_Keycode key = keysym.sym;
  press.shift = (keysym.mod & KMOD_SHIFT) != 0;
  press.ctrl = (keysym.mod & KMOD_CTRL) != 0;
  press.alt = (keysym.mod & KMOD_ALT) != 0;
  press.numLock = (keysym.mod & KMOD_NUM) != 0;
  press.repeat = repeat;

  if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
    press.key = NamedKey::kEnter;
  } else if (key == SDLK_ESCAPE) {
    press.key = NamedKey::kEscape;
  } else if (key == SDLK_BACKSPACE) {
    press.key = NamedKey::kBackspace;
  } else if (key == SDLK_TAB) {
    press.key = NamedKey::kTab;
  } else if (key >= SDLK_F1 && key <= SDLK_F10) {
    press.key = NamedKey::kFunction;
    press.index = key - SDLK_F1;
  } else if (key >= SDLK_a && key <= SDLK_z) {
    press.key = NamedKey::kLetter;
    press.index = key - SDLK_a;
  } else {
    for (const NavKey& nav : kNavKeys) {
      if (key == nav.key || key == nav.keypad) {
        press.key = nav.named;
        press.keypad = key == nav.keypad;
        break;
      }
    }
  }
  return press;
}

// Queues the bytes of a key press. Returns true when SDL's text for the same
// press, which follows it, must be dropped (the table says when). Keys the
// table does not drop the text of make no printable text here, so a text
// that follows them (from an input method, say) is the user's. A chord on a
// key that types a character is held: its text decides (see TranslateText).
bool TranslateKeyDown(const SDL_Keysym& keysym, bool repeat) {
  ReleaseHeldChord();
  const KeyPress press = PressOf(keysym, repeat);
  const KeyBytes out = TranslateKeyPress(press);
  if (out.toggleFullScreen) ToggleFullScreen();
  if (press.ctrl != press.alt && !press.keypad) {
    // SDL's key is the one the layout gives without modifiers; a key whose
    // character is not ASCII (the German ß key) cannot say.
    gSdl.keys.heldChord = out;
    gSdl.keys.heldUnmodified =
        keysym.sym >= 32 && keysym.sym <= 126 ? static_cast<char>(keysym.sym) : 0;
    gSdl.keys.holdingChord = true;
    return true;
  }
  PushKeyBytes(gSdl.keys.ring, out.bytes, out.count);
  return out.dropText;
}

void TranslateText(const char* text) {
  for (const char* c = text; *c; ++c) {
    // Bytes of other characters are 128 and up in UTF-8; the editor only
    // knows ASCII.
    if (IsTypedCharacter(*c)) PushChar(static_cast<uint8_t>(*c));
  }
}

}  // namespace

void PushChar(uint8_t c) { PushKeyBytes(gSdl.keys.ring, &c, 1); }

void ReleaseHeldChord() {
  if (!gSdl.keys.holdingChord) return;
  gSdl.keys.holdingChord = false;
  PushKeyBytes(gSdl.keys.ring, gSdl.keys.heldChord.bytes, gSdl.keys.heldChord.count);
}

uint8_t PopKey() {
  TraceKeyRead();
  return PopKeyByte(gSdl.keys.ring);
}

void TranslateEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      TraceKeyDown(event.key.keysym.sym);
      gSdl.keys.dropNextText = TranslateKeyDown(event.key.keysym, event.key.repeat != 0);
      break;
    case SDL_KEYUP:
      ReleaseHeldChord();
      gSdl.keys.dropNextText = false;
      break;
    case SDL_TEXTINPUT:
      if (gSdl.keys.holdingChord && ChordTextIsTyping(gSdl.keys.heldUnmodified, event.text.text)) {
        gSdl.keys.holdingChord = false;
        TranslateText(event.text.text);
      } else if (!gSdl.keys.dropNextText) {
        TranslateText(event.text.text);
      }
      ReleaseHeldChord();
      gSdl.keys.dropNextText = false;
      break;
    case SDL_QUIT:
      // The close button and SIGINT/SIGTERM: Esc makes the editor ask about
      // unsaved work the way it does for the key. SDL says the same when the
      // connection to the display breaks, and then nothing can be asked.
      EndIfDisplayLost();
      PushChar(kKeyEsc);
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      TranslatePointerEvent(event);
      break;
    case SDL_WINDOWEVENT:
      TranslatePointerEvent(event);  // the pointer leaving the window
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // Pointer events that come before the next show map through the
          // placement it will have, not the one the old size had.
          PlaceForWindowSize();
          gSdl.video.fullRedraw = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
          gSdl.video.fullRedraw = true;
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

}  // namespace sdl_pc
