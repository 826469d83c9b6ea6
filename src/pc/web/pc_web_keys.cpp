// The web layer's keyboard: the page's keydown events turned into the bytes
// the PC BIOS would give, queued for ReadKeyByte. Which bytes a key gives is
// the platform-neutral table's business (bios_keys.h); this file only names
// the page's keys for it, and takes a key's text from the same event, since a
// page has no separate text event per press.
#include "pc/web/pc_web.h"

#include <emscripten/html5.h>

#include <cstring>
#include <string_view>

#include "pc/bios_keys.h"
#include "pc/key_ring.h"

namespace web_pc {

namespace {

// The editing keys by the page's physical key names, and the keypad keys
// that double as them.
struct NavKey {
  std::string_view code;
  std::string_view keypad;
  NamedKey named = NamedKey::kOther;
};
constexpr NavKey kNavKeys[] = {
    {"Home", "Numpad7", NamedKey::kHome},        {"ArrowUp", "Numpad8", NamedKey::kUp},
    {"PageUp", "Numpad9", NamedKey::kPageUp},    {"ArrowLeft", "Numpad4", NamedKey::kLeft},
    {"ArrowRight", "Numpad6", NamedKey::kRight}, {"End", "Numpad1", NamedKey::kEnd},
    {"ArrowDown", "Numpad2", NamedKey::kDown},   {"PageDown", "Numpad3", NamedKey::kPageDown},
    {"Insert", "Numpad0", NamedKey::kInsert},    {"Delete", "NumpadDecimal", NamedKey::kDelete}};

// The letter a key's place names ("KeyA" is 0), or -1 for another key.
int LetterOfCode(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return code[3] - 'A';
  }
  return -1;
}

// A letter key by what it types (the layout's letter, as SDL names it on the
// desktop), or by its place when it types no ASCII letter (Alt on a Mac).
int LetterIndex(std::string_view key, std::string_view code) {
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return key[0] - 'a';
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return key[0] - 'A';
  return LetterOfCode(code);
}

// What a key types without Alt and Ctrl, where its code says so: letters and
// digits; 0 for any other key, whose character depends on the layout.
char UnmodifiedOf(std::string_view code) {
  if (const int letter = LetterOfCode(code); letter >= 0) return static_cast<char>('a' + letter);
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return code[5];
  }
  return 0;
}

// The page's key press as the BIOS table names it.
KeyPress PressOf(const EmscriptenKeyboardEvent& event) {
  KeyPress press;
  const std::string_view key = event.key;
  const std::string_view code = event.code;
  press.shift = event.shiftKey;
  press.ctrl = event.ctrlKey;
  press.alt = event.altKey;
  press.repeat = event.repeat;

  if (code == "Enter" || code == "NumpadEnter") {
    press.key = NamedKey::kEnter;
  } else if (code == "Escape") {
    press.key = NamedKey::kEscape;
  } else if (code == "Backspace") {
    press.key = NamedKey::kBackspace;
  } else if (code == "Tab") {
    press.key = NamedKey::kTab;
  } else if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F' &&
             (code.size() == 2 ? code[1] >= '1' && code[1] <= '9' : code == "F10")) {
    press.key = NamedKey::kFunction;
    press.index = code.size() == 2 ? code[1] - '1' : 9;
  } else if (const int letter = LetterIndex(key, code); letter >= 0) {
    press.key = NamedKey::kLetter;
    press.index = letter;
  } else {
    for (const NavKey& nav : kNavKeys) {
      if (code == nav.code || code == nav.keypad) {
        press.key = nav.named;
        press.keypad = code == nav.keypad;
        // A page cannot ask for Num Lock; a keypad key that types its digit
        // (or its decimal sign) has it on.
        press.numLock = press.keypad && key.size() == 1;
        break;
      }
    }
  }
  return press;
}

// Queues the bytes of a press and its text. True when the press was the
// editor's, so the browser must not act on it too (scroll, go back, move
// the focus, open a menu); other presses (F11, Ctrl+Plus, Cmd chords) stay
// the browser's.
EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void*) {
  gWeb.shiftHeld = event->shiftKey;
  if (!gWeb.graphicsMode || event->metaKey) return EM_FALSE;
  const KeyPress press = PressOf(*event);
  const std::string_view key = event->key;
  // Option on a Mac makes characters with Alt alone (Option+Shift+7 is '\'
  // on a German Mac): the character wins when it is not the key's own, and
  // the chord is then no key of the editor's. AltGr on Windows comes as Ctrl
  // and Alt together, which is no chord.
  const bool altTypes =
      press.alt && !press.ctrl && ChordTextIsTyping(UnmodifiedOf(event->code), event->key);
  const KeyBytes out = altTypes ? KeyBytes{} : TranslateKeyPress(press);
  if (out.toggleFullScreen) ToggleFullScreen();
  PushKeyBytes(gWeb.keyRing, out.bytes, out.count);
  // The event's text: one character, or a name such as "Shift" or "Dead".
  bool typed = false;
  if (!out.dropText && key.size() == 1 && IsTypedCharacter(key[0])) {
    const auto c = static_cast<uint8_t>(key[0]);
    PushKeyBytes(gWeb.keyRing, &c, 1);
    typed = true;
  }
  if (out.count > 0 || typed) WakeKeyWait();
  return out.count > 0 || typed || out.toggleFullScreen ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnKeyUp(int, const EmscriptenKeyboardEvent* event, void*) {
  gWeb.shiftHeld = event->shiftKey;
  return EM_FALSE;
}

// A Shift released while the page had no focus is never seen released.
EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*) {
  gWeb.shiftHeld = false;
  return EM_FALSE;
}

}  // namespace

void ListenToKeys() {
  if (gWeb.listening) return;
  gWeb.listening = true;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKeyDown);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnKeyUp);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, OnBlur);
}

uint8_t PopKey() { return PopKeyByte(gWeb.keyRing); }

}  // namespace web_pc
