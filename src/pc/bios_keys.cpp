// The BIOS key table: which bytes each named key gives under each modifier.
#include "pc/bios_keys.h"

#include "base/ascii.h"
#include "pc/keys.h"

namespace {

// BIOS scan codes of the letters a..z.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The scan code of an editing key; 0 for a key that is none.
uint8_t EditingScan(NamedKey key) {
  switch (key) {
    case NamedKey::kHome:
      return kScanHome;
    case NamedKey::kUp:
      return kScanUp;
    case NamedKey::kPageUp:
      return kScanPageUp;
    case NamedKey::kLeft:
      return kScanLeft;
    case NamedKey::kRight:
      return kScanRight;
    case NamedKey::kEnd:
      return kScanEnd;
    case NamedKey::kDown:
      return kScanDown;
    case NamedKey::kPageDown:
      return kScanPageDown;
    case NamedKey::kInsert:
      return kScanInsert;
    case NamedKey::kDelete:
      return kScanDel;
    default:
      return 0;
  }
}

void Char(KeyBytes& out, uint8_t c) {
  out.bytes[0] = c;
  out.count = 1;
}

void Scan(KeyBytes& out, uint8_t scan) {
  out.bytes[0] = 0;
  out.bytes[1] = scan;
  out.count = 2;
}

}  // namespace

KeyBytes TranslateKeyPress(const KeyPress& press) {
  KeyBytes out;
  // Ctrl and Alt chords are commands, not typing. Ctrl with Alt is AltGr on
  // some systems and is left to the text.
  const bool chord = press.ctrl != press.alt;
  out.dropText = chord;
  switch (press.key) {
    case NamedKey::kEnter:
      if (press.alt && !press.ctrl) {
        // Held down it would flicker.
        out.toggleFullScreen = !press.repeat;
      } else {
        Char(out, kKeyEnter);
      }
      break;
    case NamedKey::kEscape:
      Char(out, kKeyEsc);
      break;
    case NamedKey::kBackspace:
      Char(out, kKeyBackspace);
      break;
    case NamedKey::kTab:
      if (press.shift) {
        Scan(out, kScanShiftTab);
      } else {
        Char(out, kKeyTab);
      }
      break;
    case NamedKey::kFunction: {
      const uint8_t first = press.alt     ? kScanAltF1
                            : press.ctrl  ? kScanCtrlF1
                            : press.shift ? kScanShiftF1
                                          : kScanF1;
      Scan(out, static_cast<uint8_t>(first + press.index));
      break;
    }
    case NamedKey::kLetter:
      if (chord && press.ctrl) Char(out, static_cast<uint8_t>(press.index + 1));
      if (chord && press.alt) Scan(out, kLetterScan[press.index]);
      break;
    case NamedKey::kOther:
      break;
    default:
      if (!press.keypad) {
        Scan(out, EditingScan(press.key));
      } else if (!press.numLock || press.shift) {
        // The keypad is the editing keys while Num Lock is off, Shift
        // included so that it selects like the arrow keys; with Num Lock on
        // its digits come as text, except with Shift, where X gives the
        // editing key. The digit it may still have made is no typing then.
        Scan(out, EditingScan(press.key));
        out.dropText = true;
      }
      break;
  }
  return out;
}

bool ChordTextIsTyping(char unmodified, const char* text) {
  if (text == nullptr || text[0] == '\0' || text[1] != '\0' || !IsTypedCharacter(text[0])) {
    return false;
  }
  const auto typed = static_cast<uint8_t>(text[0]);
  return unmodified == 0 || !AsciiEqualIgnoringCase(typed, static_cast<uint8_t>(unmodified));
}
