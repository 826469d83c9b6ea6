// The text field reads the keyboard itself until Enter or Esc. Its only state
// is the caret; the caller restores the screen under it afterwards.
#include "dialogs/text_field.h"

#include <cstdint>
#include <string>

#include "pc/keys.h"
#include "pc/pc.h"
#include "screen/draw.h"

namespace {

constexpr int kBeepHz = 500;
constexpr int kBeepMs = 100;

struct Field {
  int x = 0;
  int y = 0;
  int maxLen = 0;
};

void Redraw(const Field& f, const std::string& text) {
  FillBox(f.x, f.y, 8 * f.maxLen, 8, BodyColor);
  DrawText(f.x, f.y, text, TextColor);
}

// The text as it now stands, for a screen reader: the picture shows it.
void SayText(const std::string& text) { Announce(text.empty() ? "Empty" : text.c_str()); }

void DrawCaret(const Field& f, int p) {
  for (int k = 0; k < 8; ++k) {
    gDraw.screen[(f.y + k) * kScreenWidth + f.x + 8 * (p - 1)] = CursorColor;
  }
}

// After the last cell the caret stands on the frame's right column, which the
// interior redraw does not reach; give that column back its frame colour.
void RestoreFrameColumn(const Field& f) {
  for (int k = 0; k < 8; ++k) {
    gDraw.screen[(f.y + k) * kScreenWidth + f.x + 8 * f.maxLen] = FrameColor;
  }
}

}  // namespace

bool IsFieldCharacter(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
         c == '\\' || c == ':' || c == '~' || c == '-' || c == '+';
}

void Beep() {
  SpeakerOn(kBeepHz);
  WaitMs(kBeepMs);
  SpeakerOff();
}

namespace {

// The field's loop, between the PC's SetTextEntry(true) and (false).
void EditOpenField(const Field& f, std::string& text) {
  const int maxLen = f.maxLen;
  int p = 1;
  for (;;) {
    DrawCaret(f, p);
    const Key key = ReadKey();
    const int length = static_cast<int>(text.size());
    const int before = p;
    if (key.code == kKeyEnter) {
      return;
    }
    if (key.code == kKeyEsc) {
      text.clear();
      return;
    }
    if (key.Extended()) {
      const uint8_t scan = key.scan;
      if (scan == kScanDel && p <= length) {
        text.erase(p - 1, 1);
        Redraw(f, text);
        SayText(text);
      } else if (scan == kScanLeft && p > 1) {
        --p;
        Redraw(f, text);
      } else if (scan == kScanRight && p <= length) {
        ++p;
        Redraw(f, text);
      } else {
        Beep();
      }
    } else if (key.code == kKeyBackspace) {
      if (length > 0 && p > 1) {
        text.erase(p - 2, 1);
        Redraw(f, text);
        SayText(text);
        --p;
      } else {
        Beep();
      }
    } else if (IsFieldCharacter(key.code) && length < maxLen) {
      text.insert(text.begin() + (p - 1), static_cast<char>(key.code));
      Redraw(f, text);
      SayText(text);
      ++p;
    } else {
      Beep();
    }
    if (before == maxLen + 1 && p != before) {
      RestoreFrameColumn(f);
    }
  }
}

}  // namespace

void EditTextField(int x, int y, std::string& text, int maxLen) {
  const Field f{x, y, maxLen};
  DrawFrame(x - 1, y - 1, 8 * maxLen + 2, 10, FrameColor);
  DrawText(x, y, text, TextColor);
  DiscardWaitingKeys();
  SetTextEntry(true);
  EditOpenField(f, text);
  SetTextEntry(false);
}
