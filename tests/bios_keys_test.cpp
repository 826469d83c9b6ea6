// The platform-neutral BIOS key table: each named key under each modifier
// gives the bytes a PC BIOS gives for it, with the numbers written out as the
// BIOS documents them, and says when the platform's text for the same press
// must be dropped.
#include "pc/bios_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Checks the key table by handing hand-built presses to TranslateKeyPress and comparing the bytes,
// the dropText flag and the toggleFullScreen flag that come back. Bytes turns the counted array in
// a KeyBytes into a vector, so one comparison covers both length and values. A table holds the
// special cases, and two sweeps then run over the function keys and the letters by arithmetic. The
// last two tests cover the text side: which characters count as typed, and when a chord's text
// does. No test changes anything another one reads.
std::vector<int> Bytes(const KeyBytes& out) { return {out.bytes, out.bytes + out.count}; }

// One row of the table. The two flags default to false, so a row spells them out only when the
// press sets them; they are filled by position, dropText first, which is why a row ending in a
// single true speaks of dropText.
struct PressCase {
  const char* name;
  KeyPress press;
  // A single byte is the character itself, as 13 for Enter. A pair starting with 0 is an extended
  // key, with its code second, as 0, 59 for F1. An empty list means the press must give no bytes
  // at all.
  std::vector<int> bytes;
  bool dropText = false;
  bool toggleFullScreen = false;
};

// The index counts from 0, so F10 has index 9 and S has index 18, which makes Ctrl+S 18 + 1 = 19.
// Ctrl and Alt together stand for AltGr: the text is kept, a letter gives no bytes, and Enter
// stays 13. On the keypad, Num Lock and Shift cancel each other: either one alone decides between
// digit and movement, and both together give movement again. A keypad movement drops its text, or
// the digit would be typed as well.
const PressCase kPressCases[] = {
    {"Enter", {.key = NamedKey::kEnter}, {13}},
    {"Shift+Enter", {.key = NamedKey::kEnter, .shift = true}, {13}},
    {"Ctrl+Enter is a chord", {.key = NamedKey::kEnter, .ctrl = true}, {13}, true},
    {"Alt+Enter toggles full screen", {.key = NamedKey::kEnter, .alt = true}, {}, true, true},
    {"Alt+Enter held down does not toggle again",
     {.key = NamedKey::kEnter, .alt = true, .repeat = true},
     {},
     true},
    {"Ctrl+Alt+Enter is AltGr's Enter", {.key = NamedKey::kEnter, .ctrl = true, .alt = true}, {13}},
    {"Esc", {.key = NamedKey::kEscape}, {27}},
    {"Backspace", {.key = NamedKey::kBackspace}, {8}},
    {"Tab", {.key = NamedKey::kTab}, {9}},
    {"Shift+Tab", {.key = NamedKey::kTab, .shift = true}, {0, 15}},
    {"F1", {.key = NamedKey::kFunction, .index = 0}, {0, 59}},
    {"F10", {.key = NamedKey::kFunction, .index = 9}, {0, 68}},
    {"Shift+F1", {.key = NamedKey::kFunction, .index = 0, .shift = true}, {0, 84}},
    {"Shift+F10", {.key = NamedKey::kFunction, .index = 9, .shift = true}, {0, 93}},
    {"Ctrl+F1", {.key = NamedKey::kFunction, .index = 0, .ctrl = true}, {0, 94}, true},
    {"Ctrl+F10", {.key = NamedKey::kFunction, .index = 9, .ctrl = true}, {0, 103}, true},
    {"Alt+F1", {.key = NamedKey::kFunction, .index = 0, .alt = true}, {0, 104}, true},
    {"Alt+F10", {.key = NamedKey::kFunction, .index = 9, .alt = true}, {0, 113}, true},
    {"Ctrl+Shift+F2 is Ctrl+F2",
     {.key = NamedKey::kFunction, .index = 1, .shift = true, .ctrl = true},
     {0, 95},
     true},
    {"Alt+Shift+F2 is Alt+F2",
     {.key = NamedKey::kFunction, .index = 1, .shift = true, .alt = true},
     {0, 105},
     true},
    {"Ctrl+Alt+F3 is Alt+F3, and its text stands",
     {.key = NamedKey::kFunction, .index = 2, .ctrl = true, .alt = true},
     {0, 106}},
    {"plain letter: its text types it", {.key = NamedKey::kLetter, .index = 0}, {}},
    {"Shift+letter: its text types it", {.key = NamedKey::kLetter, .index = 0, .shift = true}, {}},
    {"Ctrl+A", {.key = NamedKey::kLetter, .index = 0, .ctrl = true}, {1}, true},
    {"Ctrl+Shift+S is Ctrl+S",
     {.key = NamedKey::kLetter, .index = 18, .shift = true, .ctrl = true},
     {19},
     true},
    {"Alt+S", {.key = NamedKey::kLetter, .index = 18, .alt = true}, {0, 31}, true},
    {"Ctrl+Alt+letter is AltGr: only its text",
     {.key = NamedKey::kLetter, .index = 16, .ctrl = true, .alt = true},
     {}},
    {"Home", {.key = NamedKey::kHome}, {0, 71}},
    {"Up", {.key = NamedKey::kUp}, {0, 72}},
    {"PgUp", {.key = NamedKey::kPageUp}, {0, 73}},
    {"Left", {.key = NamedKey::kLeft}, {0, 75}},
    {"Right", {.key = NamedKey::kRight}, {0, 77}},
    {"End", {.key = NamedKey::kEnd}, {0, 79}},
    {"Down", {.key = NamedKey::kDown}, {0, 80}},
    {"PgDn", {.key = NamedKey::kPageDown}, {0, 81}},
    {"Ins", {.key = NamedKey::kInsert}, {0, 82}},
    {"Del", {.key = NamedKey::kDelete}, {0, 83}},
    {"Shift+Up is Up", {.key = NamedKey::kUp, .shift = true}, {0, 72}},
    {"Num Lock does not touch the arrow keys", {.key = NamedKey::kUp, .numLock = true}, {0, 72}},
    {"Ctrl+Up is Up, a chord", {.key = NamedKey::kUp, .ctrl = true}, {0, 72}, true},
    {"held Right repeats as Right", {.key = NamedKey::kRight, .repeat = true}, {0, 77}},
    {"keypad 8 without Num Lock is Up, not its digit",
     {.key = NamedKey::kUp, .keypad = true},
     {0, 72},
     true},
    {"keypad . without Num Lock is Del", {.key = NamedKey::kDelete, .keypad = true}, {0, 83}, true},
    {"keypad 8 with Num Lock types its digit",
     {.key = NamedKey::kUp, .keypad = true, .numLock = true},
     {}},
    {"keypad 8 with Num Lock and Shift is Up",
     {.key = NamedKey::kUp, .keypad = true, .shift = true, .numLock = true},
     {0, 72},
     true},
    {"keypad 0 with Shift, no Num Lock, is Ins",
     {.key = NamedKey::kInsert, .keypad = true, .shift = true},
     {0, 82},
     true},
    {"Ctrl+keypad digit with Num Lock gives nothing",
     {.key = NamedKey::kUp, .keypad = true, .ctrl = true, .numLock = true},
     {},
     true},
    {"a key without a code", {.key = NamedKey::kOther}, {}},
    {"Ctrl+a key without a code drops its text", {.key = NamedKey::kOther, .ctrl = true}, {}, true},
    {"Alt+a key without a code drops its text", {.key = NamedKey::kOther, .alt = true}, {}, true},
};

TEST(BiosKeysTest, EachPressGivesTheBiosBytes) {
  for (const PressCase& c : kPressCases) {
    SCOPED_TRACE(c.name);
    const KeyBytes out = TranslateKeyPress(c.press);
    // Comparing whole vectors also fails on a surplus or missing byte, not just on a wrong one.
    EXPECT_EQ(Bytes(out), c.bytes);
    EXPECT_EQ(out.dropText, c.dropText);
    EXPECT_EQ(out.toggleFullScreen, c.toggleFullScreen);
  }
}

// Within each modifier the codes run without a gap, so F5 (n = 4) must give 63 plain, 88 with
// Shift, 98 with Ctrl and 108 with Alt.
TEST(BiosKeysTest, FunctionKeysCountUpFromEachFirst) {
  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE("F" + std::to_string(n + 1));
    KeyPress press{.key = NamedKey::kFunction, .index = n};
    EXPECT_EQ(Bytes(TranslateKeyPress(press)), (std::vector<int>{0, 59 + n}));
    press.shift = true;
    EXPECT_EQ(Bytes(TranslateKeyPress(press)), (std::vector<int>{0, 84 + n}));
    // The old modifier is released before the next is pressed. The table above shows that
    // Ctrl+Shift gives the same bytes as Ctrl, so a Shift left on would go unnoticed and Ctrl
    // alone would stay untested.
    press.shift = false;
    press.ctrl = true;
    EXPECT_EQ(Bytes(TranslateKeyPress(press)), (std::vector<int>{0, 94 + n}));
    press.ctrl = false;
    press.alt = true;
    EXPECT_EQ(Bytes(TranslateKeyPress(press)), (std::vector<int>{0, 104 + n}));
  }
}

// The BIOS numbers the letter keys by where they sit on the keyboard: the
// rows Q..P, A..L and Z..M each count up from their first key.
TEST(BiosKeysTest, EveryLetterWithCtrlAndWithAlt) {
  struct Row {
    const char* letters;
    int firstScan;
  };
  // S is the second key of its row, so i is 1 and Alt+S must give 30 + 1 = 31, the same value as
  // in the press table.
  const Row rows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
  std::string seen;
  for (const Row& row : rows) {
    for (int i = 0; row.letters[i]; ++i) {
      const char letter = row.letters[i];
      SCOPED_TRACE(std::string(1, letter));
      // Ctrl codes follow the alphabet while Alt codes follow the keyboard, so each letter needs
      // both its alphabet index and its place i in the row.
      const int index = letter - 'a';
      const KeyBytes ctrl =
          TranslateKeyPress({.key = NamedKey::kLetter, .index = index, .ctrl = true});
      EXPECT_EQ(Bytes(ctrl), (std::vector<int>{index + 1}));
      const KeyBytes alt =
          TranslateKeyPress({.key = NamedKey::kLetter, .index = index, .alt = true});
      EXPECT_EQ(Bytes(alt), (std::vector<int>{0, row.firstScan + i}));
      seen += letter;
    }
  }
  // The letters were gathered in keyboard order; once sorted, a letter missing from the rows or
  // listed twice shows up as a difference.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, "abcdefghijklmnopqrstuvwxyz");  // the rows hold the whole alphabet
}

TEST(BiosKeysTest, TypedCharactersArePrintableAscii) {
  struct CharCase {
    char c;
    bool typed;
  };
  // The cases sit on both edges of the printable range: 0x1F and the space, then '~' and 0x7F. The
  // last two have the high bit set, which makes them negative where char is signed.
  const CharCase cases[] = {{'\0', false}, {'\x1f', false}, {' ', true},     {'A', true},
                            {'~', true},   {'\x7f', false}, {'\xC3', false}, {'\xFF', false}};
  for (const CharCase& c : cases) {
    // Going through unsigned char makes the trace show 255 for '\xFF' instead of -1 on platforms
    // with a signed char.
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.c)));
    EXPECT_EQ(IsTypedCharacter(c.c), c.typed);
  }
}

// A chord's text is typing when the layout made another character with the
// chord's modifiers (AltGr) than the key gives without them.
TEST(BiosKeysTest, AChordsTextIsTypingOnlyWhenItIsAnotherCharacter) {
  struct TextCase {
    char unmodified;
    const char* text;
    bool typing;
  };
  // To count as typing, the text must be exactly one printable ASCII character and must differ
  // from the key's own by more than letter case.
  const TextCase cases[] = {
      {'q', "@", true},              // AltGr+Q on a German keyboard
      {'-', "\\", true},             // AltGr+- where a sender finds the backslash
      {0, "~", true},                // a key whose own character the platform cannot name
      {'s', "s", false},             // Alt+S: X11 sends its letter as text too
      {'s', "S", false},             // with Shift: still the key's own letter
      {'1', "1", false},             // Ctrl+1
      {'e', "\xE2\x82\xAC", false},  // a character the editor cannot be given
      {'a', "", false},              // no text
      {'a', "ab", false},            // not one key's character
      {'a', "\r", false},            // a control character
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(1, c.unmodified) + " / " + c.text);
    EXPECT_EQ(ChordTextIsTyping(c.unmodified, c.text), c.typing);
  }
  // The null text stands outside the table because the loop's trace appends the text to a string,
  // which is undefined for a null pointer.
  EXPECT_FALSE(ChordTextIsTyping('a', nullptr));
}

}  // namespace
