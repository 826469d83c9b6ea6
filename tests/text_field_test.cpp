// The text field, called directly as AskFileName places it: at
// (80, 100) with maxLen 25, over an area already filled with BodyColor. The
// key table, the caret's start, the length limit, the typed-ahead discard,
// the beep, and the pixels of the frame, the text and the caret.
#include "dialogs/text_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "screen/draw.h"
#include "support/editor_fixture.h"
#include "support/key_presses.h"
#include "support/pixel_model.h"
#include "support/scripted_pc.h"

namespace {

namespace pm = pixel_model;

constexpr int kX = 80;
constexpr int kY = 100;
constexpr int kMaxLen = 25;

const std::string kFull = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25 characters
static_assert(sizeof("ABCDEFGHIJKLMNOPQRSTUVWXY") - 1 == kMaxLen);

class TextField : public EditorFixture {
 protected:
  // A fresh script and tone record, and the dialog body under the field.
  void Prepare() {
    StartNewScript();
    FillBox(35, 96, 250, 17, BodyColor);
    before_ = CurrentFrame();
  }

  // The picture the field should leave: frame, text and caret over the body.
  Frame Expected(std::string_view shown, int caret) const {
    Frame f = before_;
    pm::TextField(f, shown, caret, font_);
    return f;
  }

  // Columns of the field's frame rectangle that hold any CursorColor pixel.
  static std::vector<int> CaretColumns(const Frame& f) {
    std::vector<int> columns;
    for (int col = kX - 1; col <= kX + 8 * kMaxLen; ++col) {
      for (int row = kY - 1; row <= kY + 8; ++row) {
        if (pm::At(f, col, row) == CursorColor) {
          columns.push_back(col);
          break;
        }
      }
    }
    return columns;
  }

  // The caret stands exactly at position p: one full column, rows 100..107.
  static ::testing::AssertionResult CaretAt(const Frame& f, int p) {
    const int col = kX + 8 * (p - 1);
    const std::vector<int> columns = CaretColumns(f);
    if (columns != std::vector<int>{col}) {
      std::string s;
      for (int c : columns) s += " " + std::to_string(c);
      return ::testing::AssertionFailure() << "caret columns:" << s << ", expected " << col;
    }
    for (int r = 0; r < 8; ++r) {
      if (pm::At(f, col, kY + r) != CursorColor) {
        return ::testing::AssertionFailure()
               << "caret pixel (" << col << ", " << kY + r << ") missing";
      }
    }
    if (pm::At(f, col, kY - 1) == CursorColor || pm::At(f, col, kY + 8) == CursorColor) {
      return ::testing::AssertionFailure() << "caret reaches rows 99 or 108";
    }
    return ::testing::AssertionSuccess();
  }

  // Every tone was one Beep, there were `count` of them, the speaker is off.
  static ::testing::AssertionResult Beeps(std::size_t count) {
    if (gPc.tones.size() != count) {
      return ::testing::AssertionFailure() << gPc.tones.size() << " tones, expected " << count;
    }
    for (const Tone& t : gPc.tones) {
      if (t.frequencyHz != 500 || t.durationMs != 100) {
        return ::testing::AssertionFailure()
               << "a tone of " << t.frequencyHz << " Hz for " << t.durationMs << " ms";
      }
    }
    if (gPc.toneHz != 0) return ::testing::AssertionFailure() << "the speaker is still on";
    return ::testing::AssertionSuccess();
  }

  static void Run(std::string& text) { EditTextField(kX, kY, text, kMaxLen); }

  // The full field with the caret taken to 26, then `k` and Enter.
  void RunFromTheEnd(const TableKey& k, std::string& text) {
    Prepare();
    text = kFull;
    PushAll(Repeated(Ext(kScanRight), 25));
    Push(k);
    PushKey(kEnter);
    Run(text);
  }

  Frame before_{};
  // The font the model paints text with: the ROM font unless a test swaps
  // in another one for the drawing code as well.
  const uint8_t* font_ = GetRomFont();
};

struct FieldCase {
  std::string before;
  int caretBefore;  // reached with Right from position 1
  TableKey key;
  std::string after;
  int caretAfter;
  bool beeps;
  bool ends = false;  // Enter and Esc: no closing Enter is typed
};

// ---------------------------------------------------------------- key table

TEST_F(TextField, KeyTable) {
  const std::string full = kFull;
  const std::string full24 = kFull.substr(0, 24);
  const FieldCase cases[] = {
      // Accepted characters, inserted before character p.
      {"", 1, Ch('A'), "A", 2, false},
      {"AB", 1, Ch('x'), "xAB", 2, false},
      {"AB", 2, Ch('x'), "AxB", 3, false},
      {"AB", 3, Ch('7'), "AB7", 4, false},
      {"", 1, Ch('0'), "0", 2, false},
      {"", 1, Ch('9'), "9", 2, false},
      {"", 1, Ch('Z'), "Z", 2, false},
      {"", 1, Ch('a'), "a", 2, false},
      {"", 1, Ch('z'), "z", 2, false},
      {"", 1, Ch('.'), ".", 2, false},
      {"", 1, Ch('\\'), "\\", 2, false},
      {"", 1, Ch(':'), ":", 2, false},
      {"", 1, Ch('~'), "~", 2, false},
      {"", 1, Ch('-'), "-", 2, false},
      {"", 1, Ch('+'), "+", 2, false},
      {full24, 25, Ch('Z'), full24 + "Z", 26, false},
      {full24, 1, Ch('Z'), "Z" + full24, 2, false},
      // A full field refuses another character wherever the caret is.
      {full, 1, Ch('Z'), full, 1, true},
      {full, 13, Ch('Z'), full, 13, true},
      {full, 26, Ch('Z'), full, 26, true},
      {full, 26, Ch('A'), full, 26, true},
      // Enter ends the field with the text unchanged. At 26, as anywhere, it
      // draws nothing more: the caret stays where it stood.
      {"ABC", 2, Ch(kEnter), "ABC", 2, false, true},
      {"", 1, Ch(kEnter), "", 1, false, true},
      {full, 26, Ch(kEnter), full, 26, false, true},
      // Backspace deletes the character left of the caret.
      {"ABC", 1, Ch(kBackspace), "ABC", 1, true},
      {"ABC", 2, Ch(kBackspace), "BC", 1, false},
      {"ABC", 3, Ch(kBackspace), "AC", 2, false},
      {"ABC", 4, Ch(kBackspace), "AB", 3, false},
      {"", 1, Ch(kBackspace), "", 1, true},
      {full, 26, Ch(kBackspace), full24, 25, false},
      {full, 1, Ch(kBackspace), full, 1, true},
      // Esc empties the text and ends the field.
      {"ABC", 2, Ch(kEsc), "", 2, false, true},
      {"", 1, Ch(kEsc), "", 1, false, true},
      {full, 26, Ch(kEsc), "", 26, false, true},
      // Every other ordinary byte beeps; at 26 the caret stays on the frame's
      // column.
      {"AB", 2, Ch(' '), "AB", 2, true},
      {full, 26, Ch(' '), full, 26, true},
      {"AB", 2, Ch('\t'), "AB", 2, true},
      {"AB", 2, Ch('_'), "AB", 2, true},
      {"AB", 2, Ch('/'), "AB", 2, true},
      {"AB", 2, Ch('*'), "AB", 2, true},
      {"AB", 2, Ch('?'), "AB", 2, true},
      {"AB", 2, Ch(','), "AB", 2, true},
      {"AB", 2, Ch(';'), "AB", 2, true},
      {"AB", 2, Ch('@'), "AB", 2, true},
      {"AB", 2, Ch('['), "AB", 2, true},
      {"AB", 2, Ch('`'), "AB", 2, true},
      {"AB", 2, Ch('{'), "AB", 2, true},
      {"AB", 2, Ch(127), "AB", 2, true},
      {"AB", 2, Ch(200), "AB", 2, true},
      {"AB", 2, Ch(10), "AB", 2, true},
      // Delete removes the character right of the caret; the caret stays.
      {"ABC", 1, Ext(kScanDel), "BC", 1, false},
      {"ABC", 2, Ext(kScanDel), "AC", 2, false},
      {"ABC", 3, Ext(kScanDel), "AB", 3, false},
      {"ABC", 4, Ext(kScanDel), "ABC", 4, true},
      {"", 1, Ext(kScanDel), "", 1, true},
      {full, 1, Ext(kScanDel), full.substr(1), 1, false},
      {full, 26, Ext(kScanDel), full, 26, true},
      // Left and Right move the caret within 1 .. length + 1.
      {"ABC", 1, Ext(kScanLeft), "ABC", 1, true},
      {"ABC", 3, Ext(kScanLeft), "ABC", 2, false},
      {"ABC", 4, Ext(kScanLeft), "ABC", 3, false},
      {"", 1, Ext(kScanLeft), "", 1, true},
      {full, 26, Ext(kScanLeft), full, 25, false},
      {"ABC", 1, Ext(kScanRight), "ABC", 2, false},
      {"ABC", 3, Ext(kScanRight), "ABC", 4, false},
      {"ABC", 4, Ext(kScanRight), "ABC", 4, true},
      {"", 1, Ext(kScanRight), "", 1, true},
      {full, 1, Ext(kScanRight), full, 2, false},
      {full, 26, Ext(kScanRight), full, 26, true},
      // Every other extended key beeps, whatever its scan code's value.
      {"ABC", 2, Ext(kScanHome), "ABC", 2, true},
      {full, 26, Ext(kScanHome), full, 26, true},
      {"ABC", 2, Ext(kScanEnd), "ABC", 2, true},
      {"ABC", 2, Ext(kScanUp), "ABC", 2, true},
      {"ABC", 2, Ext(kScanDown), "ABC", 2, true},
      {"ABC", 2, Ext(kScanPageUp), "ABC", 2, true},
      {"ABC", 2, Ext(kScanInsert), "ABC", 2, true},
      {"ABC", 2, Ext(kScanF1), "ABC", 2, true},
      {"ABC", 2, Ext(kScanF7), "ABC", 2, true},
      {"ABC", 2, Ext(kScanShiftF6), "ABC", 2, true},
      {"ABC", 2, Ext(kScanAltQ), "ABC", 2, true},
      {"ABC", 2, Ext(kEnter), "ABC", 2, true},
      {"ABC", 2, Ext(kEsc), "ABC", 2, true},
      {"ABC", 2, Ext(kBackspace), "ABC", 2, true},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE("\"" + c.before + "\" at " + std::to_string(c.caretBefore) + ", " +
                 Describe(c.key));
    Prepare();
    std::string text = c.before;
    for (int i = 1; i < c.caretBefore; ++i) PushExtended(kScanRight);
    Push(c.key);
    if (!c.ends) PushKey(kEnter);
    Run(text);
    EXPECT_EQ(text, c.after);
    EXPECT_TRUE(Beeps(c.beeps ? 1 : 0));
    EXPECT_TRUE(ScriptUsedUp());
    const Frame shown = CurrentFrame();
    EXPECT_TRUE(CaretAt(shown, c.caretAfter));
    // Esc leaves the old text on the screen: nothing is drawn when it ends.
    const std::string& visible = (c.key.byte == kEsc && !c.key.extended) ? c.before : c.after;
    EXPECT_EQ(FrameDiff(shown, Expected(visible, c.caretAfter)), "");
  }
}

// Exactly 68 ordinary bytes are accepted; every other byte but the four with
// a meaning (Backspace, Enter, Esc and the 0 of an extended key) beeps.
TEST_F(TextField, AcceptsExactlyTheSixtyEightCharacters) {
  int accepted = 0;
  for (int b = 1; b < 256; ++b) {
    if (b == kBackspace || b == kEnter || b == kEsc) continue;
    SCOPED_TRACE("byte " + std::to_string(b));
    const bool expected = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
                          (b >= 'a' && b <= 'z') || b == '.' || b == '\\' || b == ':' || b == '~' ||
                          b == '-' || b == '+';
    Prepare();
    std::string text = "Q";
    PushKey(static_cast<uint8_t>(b));
    PushKey(kEnter);
    Run(text);
    EXPECT_TRUE(ScriptUsedUp());
    if (expected) {
      ++accepted;
      EXPECT_EQ(text, std::string(1, static_cast<char>(b)) + "Q");
      EXPECT_TRUE(Beeps(0));
    } else {
      EXPECT_EQ(text, "Q");
      EXPECT_TRUE(Beeps(1));
    }
  }
  EXPECT_EQ(accepted, 68);
}

// ------------------------------------------------------------ key sequences

struct SequenceCase {
  const char* what;
  std::string before;
  std::vector<TableKey> keys;  // the whole script, the closing Enter or Esc too
  std::string after;
  int beeps;
  std::string shown;  // the text left on the screen
  int caret;          // where the caret is left
};

TEST_F(TextField, KeySequences) {
  const std::string full24 = kFull.substr(0, 24);
  const SequenceCase cases[] = {
      {"the caret starts before the first character", ".INC", Typed("AB\r"), "AB.INC", 0, "AB.INC",
       3},
      {"the length limit of 25", "",
       Script({Typed(kFull),       // 25 characters, the caret ends at 26
               Typed("Z"),         // refused
               {Ext(kScanLeft)},   // 25
               {Ext(kScanDel)},    // removes Y, the caret stays at 25
               {Ch(kBackspace)},   // removes X, the caret goes to 24
               {Ext(kScanLeft)},   // 23
               {Ext(kScanRight)},  // 24
               Typed("1"),         // inserted before the caret: ...W1
               Typed("\r")}),
       "ABCDEFGHIJKLMNOPQRSTUVW1", 1, "ABCDEFGHIJKLMNOPQRSTUVW1", 25},
      {"a full field refuses every character but still edits", kFull,
       Script({Typed("a.9"),  // three refusals at position 1
               Repeated(Ext(kScanRight), 25),
               Typed("+"),  // refused at position 26
               {Ch(kBackspace)},
               Typed("+"),  // now there is room again
               Typed("-"),  // and now there is none
               Typed("\r")}),
       full24 + "+", 5, full24 + "+", 26},
      // The old text stays visible, the caret where it stood.
      {"Esc after typing returns an empty text", "GAME.QNL", Typed("ABC\x1b"), "", 0, "ABCGAME.QNL",
       4},
      {"Enter on an empty field returns an empty text", "", Typed("\r"), "", 0, "", 1},
      {"emptied by editing, then Enter, returns an empty text", "AB",
       Script({Repeated(Ext(kScanDel), 2), Typed("\r")}), "", 0, "", 1},
      {"lower case is kept", "", Typed("game.qnl\r"), "game.qnl", 0, "game.qnl", 9},
      {"space, underscore and slash beep", "", Typed("A B_C/D\r"), "ABCD", 3, "ABCD", 5},
      {"paths with a drive and backslashes are accepted", "", Typed("C:\\GB\\~SET-1+.QNL\r"),
       "C:\\GB\\~SET-1+.QNL", 0, "C:\\GB\\~SET-1+.QNL", 18},
      {"each refused key beeps once", "",
       Script({{Ch(kBackspace), Ext(kScanDel), Ext(kScanLeft), Ext(kScanRight), Ext(kScanHome)},
               Typed(" _/\r")}),
       "", 8, "", 1},
      // Waiting before the field opens: characters, an Enter, an Esc, and an
      // extended Delete whose scan code 83 is the value of 'S'; if only its 0
      // were dropped, the 83 would be typed as S.
      {"typed-ahead keys are discarded", ".INC",
       Script({TypedAhead("XY\r"),
               {AheadExt(kScanDel)},
               TypedAhead("\x1b"),
               {AheadExt(kScanLeft)},
               Typed("Q\r")}),
       "Q.INC", 0, "Q.INC", 2},
      // 0, 77 (Right) waiting: kept, it would move the caret, and its 77 would
      // be M if only the 0 went.
      {"a typed-ahead extended key goes with both bytes", "AB",
       Script({{AheadExt(kScanRight)}, Typed("1\r")}), "1AB", 0, "1AB", 2},
      // Typed ahead of a later read (after the field has started reading):
      // nothing discards them any more.
      {"keys typed while the field is open are not discarded", "",
       Script({Typed("A"), TypedAhead("B"), Typed("\r")}), "AB", 0, "AB", 3},
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare();
    std::string text = c.before;
    PushAll(c.keys);
    Run(text);
    EXPECT_EQ(text, c.after);
    EXPECT_TRUE(Beeps(c.beeps));
    EXPECT_TRUE(ScriptUsedUp());
    EXPECT_TRUE(CaretAt(CurrentFrame(), c.caret));
    EXPECT_EQ(FrameDiff(CurrentFrame(), Expected(c.shown, c.caret)), "");
  }
}

// ---------------------------------------------------- before the first key

TEST_F(TextField, CaretIsDrawnAtPositionOneBeforeTheFirstKey) {
  Prepare();
  std::string text = ".INC";
  Frame atFirstRead{};
  gPc.onRead = [&] {
    atFirstRead = CurrentFrame();
    gPc.onRead = nullptr;
  };
  PushKey(kEnter);
  Run(text);
  EXPECT_EQ(text, ".INC");
  EXPECT_EQ(FrameDiff(atFirstRead, Expected(".INC", 1)), "");
}

TEST_F(TextField, TheFieldIsDrawnBeforeWaitingKeysAreDiscarded) {
  Prepare();
  std::string text = "AB";
  bool sawField = false;
  gPc.onRead = [&] {
    if (!sawField) {
      // The first read is the discard of the waiting key: frame and text are
      // already there, the caret not yet.
      Frame f = CurrentFrame();
      Frame e = Expected("AB", 1);
      for (int r = 0; r < 8; ++r) pm::At(e, kX, kY + r) = pm::At(f, kX, kY + r);
      sawField = FrameDiff(f, e).empty() && CaretColumns(f).empty();
    }
  };
  PushTypedAhead("Z");
  PushKeys("\r");
  Run(text);
  gPc.onRead = nullptr;
  EXPECT_TRUE(sawField);
  EXPECT_EQ(text, "AB");
}

// -------------------------------------------------------------------- beep

TEST_F(TextField, BeepIsOneToneOf500HzFor100Ms) {
  gPc.tones.clear();
  Beep();
  ASSERT_EQ(gPc.tones.size(), 1u);
  EXPECT_EQ(gPc.tones[0].frequencyHz, 500);
  EXPECT_EQ(gPc.tones[0].durationMs, 100);
  EXPECT_EQ(gPc.toneHz, 0);
}

TEST_F(TextField, SpeakerIsSilentAtEveryRead) {
  Prepare();
  std::string text;
  bool silent = true;
  gPc.onRead = [&] { silent = silent && gPc.toneHz == 0; };
  PushKeys(" A?");
  PushExtended(kScanEnd);
  PushKey(kEnter);
  Run(text);
  gPc.onRead = nullptr;
  EXPECT_TRUE(silent);
  EXPECT_TRUE(Beeps(3));
}

// ------------------------------------------------------------------ pixels

TEST_F(TextField, FrameOutlineAndNothingOutsideIt) {
  Prepare();
  std::string text = "GAME.QNL";
  PushKey(kEnter);
  Run(text);
  const Frame f = CurrentFrame();
  for (int col = 79; col <= 280; ++col) {
    EXPECT_EQ(pm::At(f, col, 99), FrameColor) << col;
    EXPECT_EQ(pm::At(f, col, 108), FrameColor) << col;
  }
  for (int row = 99; row <= 108; ++row) {
    EXPECT_EQ(pm::At(f, 79, row), FrameColor) << row;
    EXPECT_EQ(pm::At(f, 280, row), FrameColor) << row;
  }
  EXPECT_EQ(pm::DiffOutside(f, before_, 79, 99, 202, 10), "");
}

// The glyphs' lit pixels in TextColor, the rest of the cells and the cells
// after the text plain body.
TEST_F(TextField, TextIsDrawnInTextColorInItsCells) {
  Prepare();
  std::string text = "AB.INC";
  PushKey(kEnter);
  Run(text);
  const Frame expected = Expected(text, 1);
  EXPECT_NE(pm::DiffWithin(expected, Expected("", 1), kX, kY, 8 * 6, 8), "")
      << "the font lights nothing";
  EXPECT_EQ(pm::DiffWithin(CurrentFrame(), expected, kX, kY, 8 * kMaxLen, 8), "");
}

TEST_F(TextField, CaretColumnForEveryPosition) {
  Prepare();
  std::string text = kFull;
  std::vector<Frame> atRead;
  gPc.onRead = [&] { atRead.push_back(CurrentFrame()); };
  for (int i = 0; i < 25; ++i) PushExtended(kScanRight);
  PushKey(kEnter);
  Run(text);
  gPc.onRead = nullptr;
  // Two reads for each Right, one for Enter; the caret is drawn before the
  // first byte of each key.
  ASSERT_EQ(atRead.size(), 51u);
  for (int p = 1; p <= 26; ++p) {
    SCOPED_TRACE("position " + std::to_string(p));
    const Frame& f = atRead[2 * (p - 1)];
    EXPECT_TRUE(CaretAt(f, p));
    EXPECT_EQ(FrameDiff(f, Expected(kFull, p)), "");
  }
  // At 26 the caret is the frame's right column, rows 100..107 only.
  const Frame& last = atRead[50];
  for (int r = 100; r <= 107; ++r) EXPECT_EQ(pm::At(last, 280, r), CursorColor);
  EXPECT_EQ(pm::At(last, 280, 99), FrameColor);
  EXPECT_EQ(pm::At(last, 280, 108), FrameColor);
}

TEST_F(TextField, CaretOverACharacterReplacesItsLeftColumn) {
  Prepare();
  std::string text = "MMMM";
  PushExtended(kScanRight);
  PushKey(kEnter);
  Run(text);
  const Frame f = CurrentFrame();
  // Position 2: the left column of the second character's cell.
  for (int r = 0; r < 8; ++r) EXPECT_EQ(pm::At(f, 88, kY + r), CursorColor);
  EXPECT_TRUE(CaretAt(f, 2));
}

// A redraw clears the whole interior, all 25 cells up to column 279. The
// ROM font leaves its glyphs' last column dark, so a font with every pixel
// lit shows what is cleared and what is not.
TEST_F(TextField, RedrawClearsTheWholeInterior) {
  static uint8_t solid[256 * 8];
  std::fill(std::begin(solid), std::end(solid), uint8_t{0xFF});
  const DrawState bound = BindDrawing(gDraw.screen, solid);
  font_ = solid;
  const TableKey edits[] = {Ch(kBackspace), Ext(kScanLeft)};
  for (const TableKey& k : edits) {
    SCOPED_TRACE(Describe(k));
    std::string text;
    RunFromTheEnd(k, text);
    EXPECT_EQ(FrameDiff(CurrentFrame(), Expected(text, 25)), "");
    for (int r = 0; r < 8; ++r) {
      EXPECT_EQ(pm::At(CurrentFrame(), 279, kY + r), text.size() == 25 ? TextColor : BodyColor);
    }
  }
  BindDrawing(bound.screen, bound.font);
}

// The caret leaves position 26 by each of the two keys that can move it from
// there; the frame's column 280 is FrameColor again when the next key is read.
TEST_F(TextField, FrameColumnIsRepaintedWhenTheCaretLeavesPosition26) {
  const TableKey leaving[] = {Ext(kScanLeft), Ch(kBackspace)};
  for (const TableKey& k : leaving) {
    SCOPED_TRACE(Describe(k));
    std::string text;
    RunFromTheEnd(k, text);
    const Frame f = CurrentFrame();
    for (int row = 99; row <= 108; ++row) {
      EXPECT_EQ(pm::At(f, 280, row), FrameColor) << "row " << row;
    }
    EXPECT_TRUE(CaretAt(f, 25));
    EXPECT_EQ(FrameDiff(f, Expected(text, 25)), "");
  }
}

// Reaching 26 by typing the 25th character, leaving again, coming back: the
// frame column is never left red once the caret is elsewhere.
TEST_F(TextField, FrameColumnAfterTypingToTheEndAndBack) {
  Prepare();
  std::string text = kFull.substr(0, 24);
  for (int i = 0; i < 24; ++i) PushExtended(kScanRight);
  PushKeys("Z");  // the caret goes to 26
  PushExtended(kScanLeft);
  PushExtended(kScanRight);
  PushKey(kBackspace);
  PushKey(kEnter);
  Run(text);
  EXPECT_EQ(text, kFull.substr(0, 24));
  const Frame f = CurrentFrame();
  for (int row = 99; row <= 108; ++row) EXPECT_EQ(pm::At(f, 280, row), FrameColor) << row;
  EXPECT_EQ(FrameDiff(f, Expected(text, 25)), "");
}

}  // namespace
