// The PC BIOS's answer to a key press, for any platform: a PC layer names the
// key that went down and the modifiers held, and gets the bytes ReadKeyByte
// must hand out. The SDL layer feeds it from SDL's key events; a browser layer
// feeds it from the page's key events. Printable characters are not named
// keys: they arrive as the platform's text and go through IsTypedCharacter.
#pragma once

#include <cstdint>

enum class NamedKey : uint8_t {
  kOther,  // no bytes of its own; what it types arrives as text
  kEnter,
  kEscape,
  kBackspace,
  kTab,
  kFunction,  // F1..F10: `index` 0..9
  kLetter,    // a..z by position in the alphabet: `index` 0..25
  kHome,
  kUp,
  kPageUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPageDown,
  kInsert,
  kDelete,
};

struct KeyPress {
  NamedKey key = NamedKey::kOther;
  int index = 0;
  // An editing key of the numeric keypad (7 Home, 8 Up, ... 0 Insert,
  // . Delete), which types its digit while Num Lock is on.
  bool keypad = false;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool numLock = false;
  bool repeat = false;  // the key is held down and repeats
};

struct KeyBytes {
  uint8_t bytes[2] = {};
  int count = 0;  // 0, 1, or 2 for a 0 and a scan code
  // The platform's text for the same press must add nothing: the press was
  // a command or an editing key.
  bool dropText = false;
  // Alt+Enter: the window's business, not the program's.
  bool toggleFullScreen = false;
};

KeyBytes TranslateKeyPress(const KeyPress& press);

// Whether a byte of the platform's text is a character the editor can be
// given: printable ASCII. Bytes of other characters (128 and up in UTF-8)
// are dropped.
constexpr bool IsTypedCharacter(char c) { return c >= 32 && c <= 126; }

// Whether the text that a press with Alt or Ctrl made is typing, and so wins
// over the chord's bytes. Keyboard layouts make characters with AltGr (right
// Alt on X11 and Wayland, Option on macOS): AltGr+Q is '@' on a German
// keyboard, AltGr+- is '\' on some British ones. The platform cannot be asked
// which modifier was AltGr, but it tells what the key gives without Alt and
// Ctrl (`unmodified`; 0 when it cannot say): the text is typing when it is
// one typed character that differs from that, letters compared without
// regard to case so that Shift changes nothing. Alt+S, whose text on X11 is
// 's', stays a chord.
bool ChordTextIsTyping(char unmodified, const char* text);
