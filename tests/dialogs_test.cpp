// The two modal boxes on a started editor: the geometry of the
// boxes while they are open (seen through the scripted PC's onRead hook), the
// yes/no answers and the keys that are ignored, the typed-ahead discard, the
// file-name box's result, and the screen put back exactly when a box closes;
// then the exit question through the command loop.
#include "dialogs/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/pc.h"
#include "screen/draw.h"
#include "screen/layout.h"
#include "shell/editor.h"
#include "support/dialog_model.h"
#include "support/editor_fixture.h"
#include "support/scripted_pc.h"

namespace {

namespace sm = dialog_model;

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kScanF1 = 59;
constexpr uint8_t kScanHome = 71;
constexpr uint8_t kScanShiftF6 = 89;  // the value of 'Y'
constexpr uint8_t kScanAltN = 49;
constexpr uint8_t kScanGreyPlus = 78;  // the value of 'N'

constexpr const char* kExitTitle = "Work Not Saved!";
constexpr const char* kExitPrompt = "Do you really want to exit? (Y/N)";
constexpr const char* kExistsTitle = "File Already Exists!";
constexpr const char* kExistsPrompt = "Replace existing file? (Y/N)";
constexpr const char* kSaveTitle = "Enter File Name To Save";
constexpr const char* kLoadTitle = "Enter File Name To Load";
constexpr const char* kExportTitle = "Enter File Name To Export";

constexpr int kTop = 87;
constexpr int kHeight = 26;

struct Key {
  uint8_t byte = 0;
  bool extended = false;
  bool typedAhead = false;
};
constexpr Key Ch(uint8_t c) { return {c, false, false}; }
constexpr Key Ext(uint8_t scan) { return {scan, true, false}; }
constexpr Key AheadCh(uint8_t c) { return {c, false, true}; }
constexpr Key AheadExt(uint8_t scan) { return {scan, true, true}; }

void Push(const Key& k) {
  if (k.typedAhead) {
    if (k.extended) {
      PushTypedAheadExtended(k.byte);
    } else {
      PushTypedAhead(std::string(1, static_cast<char>(k.byte)));
    }
  } else if (k.extended) {
    PushExtended(k.byte, k.byte == kScanShiftF6);
  } else {
    PushKey(k.byte);
  }
}

std::string Describe(const std::vector<Key>& keys) {
  std::string s;
  for (const Key& k : keys) {
    s += k.typedAhead ? " ahead" : "";
    s += k.extended ? " 0," : " ";
    s += std::to_string(k.byte);
  }
  return s;
}

class Dialogs : public EditorFixture {
 protected:
  void TearDown() override {
    gPc.onRead = nullptr;
    EditorFixture::TearDown();
  }

  // A fresh script and tone record; the current screen is "before".
  void Prepare() {
    gPc.keys.clear();
    gPc.nextKey = 0;
    gPc.tones.clear();
    gPc.scriptOverrun = false;
    reads_.clear();
    before_ = CurrentFrame();
  }

  // Keeps the screen as it is at every read that the program makes while the
  // script has keys (a read past the script is a fault anyway).
  void WatchReads() {
    gPc.onRead = [this] {
      if (!ScriptDone()) reads_.push_back(CurrentFrame());
    };
  }

  // The box model, from the table's literal numbers.
  Frame ExpectedBox(int x, int w, int titleCol, std::string_view title) const {
    Frame f = before_;
    sm::PaintRect(f, x, kTop, w, 9, BarColor);
    sm::PaintRect(f, x, kTop + 9, w, kHeight - 9, BodyColor);
    sm::PaintOutline(f, x, kTop, w, kHeight, FrameColor);
    sm::PaintText(f, titleCol, 88, title, FrameColor);
    return f;
  }

  Frame ExpectedYesNo(int x, int w, int titleCol, std::string_view title, int promptCol,
                      std::string_view prompt) const {
    Frame f = ExpectedBox(x, w, titleCol, title);
    sm::PaintText(f, promptCol, 100, prompt, TextColor);
    return f;
  }

  Frame ExpectedFileBox(int titleCol, std::string_view title, std::string_view name,
                        int caret) const {
    Frame f = ExpectedBox(35, 250, titleCol, title);
    sm::PaintText(f, 40, 100, "File:", TextColor);
    sm::PaintOutline(f, 79, 99, 202, 10, FrameColor);
    sm::PaintText(f, 80, 100, name, TextColor);
    for (int r = 100; r <= 107; ++r) sm::At(f, 80 + 8 * (caret - 1), r) = CursorColor;
    return f;
  }

  static ::testing::AssertionResult Quiet() {
    if (!gPc.tones.empty()) return ::testing::AssertionFailure() << gPc.tones.size() << " tones";
    return ::testing::AssertionSuccess();
  }

  // Puts the character cursor on character c, as a move of the loop would.
  static void CursorOn(int c) {
    gEditor.currentChar = static_cast<uint16_t>(c);
    ShowCharCursor(true, gEditor.currentChar);
  }

  Frame before_{};
  std::vector<Frame> reads_;
};

// ------------------------------------------------------------------ geometry

struct YesNoGeometry {
  std::string title;
  std::string prompt;
  int x, w, titleCol, promptCol;
};

TEST_F(Dialogs, YesNoBoxGeometry) {
  const YesNoGeometry cases[] = {
      {kExitTitle, kExitPrompt, 23, 274, 100, 28},
      {kExistsTitle, kExistsPrompt, 43, 234, 80, 48},
      // The width follows the longer text, the title here.
      {"ABCDEFGHIJ", "Q?", 115, 90, 120, 152},
      // The widest box the callers may ask for: 38 characters, 314 pixels.
      {"Y", std::string(38, 'M'), 3, 314, 156, 8},
  };
  for (const YesNoGeometry& c : cases) {
    SCOPED_TRACE(c.title + " / " + c.prompt);
    Prepare();
    WatchReads();
    PushKeys("N");
    EXPECT_FALSE(AskYesNo(c.title, c.prompt));
    gPc.onRead = nullptr;
    ASSERT_EQ(reads_.size(), 1u);
    const Frame& open = reads_[0];
    EXPECT_EQ(sm::Diff(open, ExpectedYesNo(c.x, c.w, c.titleCol, c.title, c.promptCol, c.prompt)),
              "");
    // Spot checks against the literal rectangle.
    EXPECT_EQ(sm::DiffOutside(open, before_, c.x, kTop, c.w, kHeight), "");
    const int right = c.x + c.w - 1;
    for (int row = 87; row <= 112; ++row) {
      EXPECT_EQ(sm::At(open, c.x, row), FrameColor) << row;
      EXPECT_EQ(sm::At(open, right, row), FrameColor) << row;
    }
    for (int col = c.x; col <= right; ++col) {
      EXPECT_EQ(sm::At(open, col, 87), FrameColor) << col;
      EXPECT_EQ(sm::At(open, col, 112), FrameColor) << col;
    }
    for (int row = 88; row <= 95; ++row) EXPECT_EQ(sm::At(open, c.x + 1, row), BarColor) << row;
    for (int row = 96; row <= 111; ++row) EXPECT_EQ(sm::At(open, c.x + 1, row), BodyColor) << row;
    EXPECT_EQ(sm::At(open, right - 1, 95), BarColor);
    EXPECT_EQ(sm::At(open, right - 1, 96), BodyColor);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(sm::Diff(CurrentFrame(), before_), "");
  }
}

struct FileGeometry {
  const char* title;
  int titleCol;
  std::string name;
};

TEST_F(Dialogs, FileNameBoxGeometry) {
  const FileGeometry cases[] = {
      {kSaveTitle, 68, ".QNL"},
      {kLoadTitle, 68, "GAME.QNL"},
      {kExportTitle, 60, ".INC"},
      {kSaveTitle, 68, ""},
  };
  for (const FileGeometry& c : cases) {
    SCOPED_TRACE(c.title);
    Prepare();
    WatchReads();
    PushKey(kEnter);
    std::string name = c.name;
    AskFileName(c.title, name);
    gPc.onRead = nullptr;
    EXPECT_EQ(name, c.name);
    ASSERT_EQ(reads_.size(), 1u);
    const Frame& open = reads_[0];
    EXPECT_EQ(sm::Diff(open, ExpectedFileBox(c.titleCol, c.title, c.name, 1)), "");
    EXPECT_EQ(sm::DiffOutside(open, before_, 35, kTop, 250, kHeight), "");
    for (int row = 87; row <= 112; ++row) {
      EXPECT_EQ(sm::At(open, 35, row), FrameColor) << row;
      EXPECT_EQ(sm::At(open, 284, row), FrameColor) << row;
    }
    for (int row = 88; row <= 95; ++row) EXPECT_EQ(sm::At(open, 36, row), BarColor) << row;
    for (int row = 96; row <= 111; ++row) EXPECT_EQ(sm::At(open, 36, row), BodyColor) << row;
    // The field's own frame inside the body.
    for (int col = 79; col <= 280; ++col) {
      EXPECT_EQ(sm::At(open, col, 99), FrameColor) << col;
      EXPECT_EQ(sm::At(open, col, 108), FrameColor) << col;
    }
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(sm::Diff(CurrentFrame(), before_), "");
  }
}

// "File:" stands at (40, 100) in TextColor, lit pixels only, on the body.
TEST_F(Dialogs, FileLabelPixels) {
  Prepare();
  WatchReads();
  PushKey(kEnter);
  std::string name = ".QNL";
  AskFileName(kSaveTitle, name);
  gPc.onRead = nullptr;
  ASSERT_EQ(reads_.size(), 1u);
  const std::string label = "File:";
  int lit = 0;
  for (int i = 0; i < 5; ++i) {
    const uint8_t* glyph = RomFont + 8 * static_cast<uint8_t>(label[i]);
    for (int r = 0; r < 8; ++r) {
      for (int b = 0; b < 8; ++b) {
        const int col = 40 + 8 * i + b;
        if (col == 79) {
          // The label's last column is the field frame's left column.
          EXPECT_EQ(sm::At(reads_[0], col, 100 + r), FrameColor);
          continue;
        }
        const bool on = glyph[r] & (0x80 >> b);
        lit += on;
        EXPECT_EQ(sm::At(reads_[0], col, 100 + r), on ? TextColor : BodyColor);
      }
    }
  }
  EXPECT_GT(lit, 0);
}

// ------------------------------------------------------------------ answers

struct AnswerCase {
  std::vector<Key> keys;
  bool answer;
};

TEST_F(Dialogs, YesNoAnswers) {
  const AnswerCase cases[] = {
      {{Ch('Y')}, true},  {{Ch('y')}, true},   {{Ch('N')}, false},
      {{Ch('n')}, false}, {{Ch(kEsc)}, false},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(Describe(c.keys));
    Prepare();
    for (const Key& k : c.keys) Push(k);
    EXPECT_EQ(AskYesNo(kExistsTitle, kExistsPrompt), c.answer);
    EXPECT_TRUE(ScriptUsedUp());
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(sm::Diff(CurrentFrame(), before_), "");
  }
}

// Every other key leaves the box open, untouched, and silent; the answer is
// the first Y, N or Esc after them.
TEST_F(Dialogs, IgnoredKeysKeepTheBoxOpenWithoutASound) {
  const std::vector<Key> ignored = {Ch(kEnter),
                                    Ch(' '),
                                    Ext(kScanUp),
                                    Ext(kScanDown),
                                    Ext(kScanLeft),
                                    Ext(kScanRight),
                                    Ch('0'),
                                    Ch('1'),
                                    Ch('5'),
                                    Ch('9'),
                                    Ch(kBackspace),
                                    Ch('\t'),
                                    Ch('A'),
                                    Ch('z'),
                                    Ch('Q'),
                                    Ch('x'),
                                    Ch(217) /* 'Y' + 128 */,
                                    Ch(249) /* 'y' + 128 */,
                                    Ch(206) /* 'N' + 128 */,
                                    Ext(kScanDel),
                                    Ext(kScanHome),
                                    Ext(kScanF1),
                                    Ext(kScanAltN),
                                    Ext(kScanShiftF6),
                                    Ext(kScanGreyPlus),
                                    Ext(kEsc)};
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "then Y" : "then N");
    Prepare();
    WatchReads();
    for (const Key& k : ignored) Push(k);
    PushKey(yes ? 'Y' : 'N');
    EXPECT_EQ(AskYesNo(kExitTitle, kExitPrompt), yes);
    gPc.onRead = nullptr;
    EXPECT_TRUE(ScriptUsedUp());
    EXPECT_TRUE(Quiet());
    const Frame box = ExpectedYesNo(23, 274, 100, kExitTitle, 28, kExitPrompt);
    ASSERT_FALSE(reads_.empty());
    for (std::size_t i = 0; i < reads_.size(); ++i) {
      EXPECT_EQ(sm::Diff(reads_[i], box), "") << "at read " << i;
    }
    EXPECT_EQ(sm::Diff(CurrentFrame(), before_), "");
  }
}

TEST_F(Dialogs, EachIgnoredKeyAlone) {
  const std::vector<Key> ignored = {Ch(kEnter), Ch(' '), Ext(kScanUp),     Ext(kScanLeft),
                                    Ch('7'),    Ch('0'), Ext(kScanShiftF6)};
  for (const Key& k : ignored) {
    SCOPED_TRACE(Describe({k}));
    Prepare();
    Push(k);
    PushKey('Y');
    EXPECT_TRUE(AskYesNo(kExitTitle, kExitPrompt));
    EXPECT_TRUE(ScriptUsedUp());
    EXPECT_TRUE(Quiet());
  }
}

// Shift+F6 arrives as 0, 89: the 89 is its scan code, not Y.
TEST_F(Dialogs, ShiftF6IsNotY) {
  Prepare();
  PushExtended(kScanShiftF6, true);
  PushKey('N');
  EXPECT_FALSE(AskYesNo(kExitTitle, kExitPrompt));
  EXPECT_TRUE(ScriptUsedUp());

  // Nor is 0, 78 an N, nor 0, 27 an Esc.
  Prepare();
  PushExtended(kScanGreyPlus);
  PushExtended(kEsc);
  PushKey('y');
  EXPECT_TRUE(AskYesNo(kExitTitle, kExitPrompt));
  EXPECT_TRUE(ScriptUsedUp());
}

TEST_F(Dialogs, TypedAheadKeysDoNotAnswer) {
  const AnswerCase cases[] = {
      {{AheadCh('Y'), Ch('N')}, false},
      {{AheadCh('y'), Ch('n')}, false},
      {{AheadCh('N'), Ch('Y')}, true},
      {{AheadCh(kEsc), Ch('y')}, true},
      {{AheadCh('Y'), AheadCh('Y'), Ch(kEsc)}, false},
      // A waiting extended key goes with both bytes: its 89 is not read as Y
      // after the discard, nor kept for the loop.
      {{AheadExt(kScanShiftF6), Ch('N')}, false},
      {{AheadCh('Y'), AheadExt(kScanGreyPlus), Ch('Y')}, true},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(Describe(c.keys));
    Prepare();
    for (const Key& k : c.keys) Push(k);
    EXPECT_EQ(AskYesNo(kExitTitle, kExitPrompt), c.answer);
    EXPECT_TRUE(ScriptUsedUp());
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(sm::Diff(CurrentFrame(), before_), "");
  }
}

// The discard happens with the box already on the screen.
TEST_F(Dialogs, WaitingKeysAreDiscardedWithTheBoxDrawn) {
  Prepare();
  WatchReads();
  PushTypedAhead("Y");
  PushKey('N');
  EXPECT_FALSE(AskYesNo(kExistsTitle, kExistsPrompt));
  gPc.onRead = nullptr;
  ASSERT_EQ(reads_.size(), 2u);
  const Frame box = ExpectedYesNo(43, 234, 80, kExistsTitle, 48, kExistsPrompt);
  EXPECT_EQ(sm::Diff(reads_[0], box), "");
  EXPECT_EQ(sm::Diff(reads_[1], box), "");
}

// --------------------------------------------------------------- file name

TEST_F(Dialogs, AskFileNameEscReturnsAnEmptyNameWhateverTheDefault) {
  const std::string defaults[] = {
      "", ".QNL", ".INC", "GAME.QNL", "C:\\GB\\SET.QNL", "ABCDEFGHIJKLMNOPQRSTUVWXY"};
  for (const std::string& d : defaults) {
    for (bool typedFirst : {false, true}) {
      SCOPED_TRACE(d + (typedFirst ? " after typing" : ""));
      Prepare();
      if (typedFirst) {
        PushKeys("AB");
        PushExtended(kScanRight);
      }
      PushKey(kEsc);
      std::string name = d;
      AskFileName(kLoadTitle, name);
      EXPECT_EQ(name, "");
      EXPECT_TRUE(ScriptUsedUp());
      EXPECT_EQ(sm::Diff(CurrentFrame(), before_), "");
    }
  }
}

TEST_F(Dialogs, AskFileNameReturnsTheEditedName) {
  Prepare();
  PushKeys("AB\r");
  std::string name = ".QNL";
  AskFileName(kSaveTitle, name);
  EXPECT_EQ(name, "AB.QNL");
  EXPECT_TRUE(Quiet());

  Prepare();
  PushKey(kEnter);
  name = ".INC";
  AskFileName(kExportTitle, name);
  EXPECT_EQ(name, ".INC");

  // Enter on an emptied field gives an empty name too.
  Prepare();
  PushExtended(kScanDel);
  PushExtended(kScanDel);
  PushKey(kEnter);
  name = "AB";
  AskFileName(kSaveTitle, name);
  EXPECT_EQ(name, "");
}

TEST_F(Dialogs, AskFileNameDiscardsTypedAheadKeysAndBeepsThroughTheField) {
  Prepare();
  PushTypedAhead("X\x1b");
  PushTypedAheadExtended(kScanDel);
  PushKeys("a b\r");
  std::string name = ".QNL";
  AskFileName(kSaveTitle, name);
  EXPECT_EQ(name, "ab.QNL");
  ASSERT_EQ(gPc.tones.size(), 1u);
  EXPECT_EQ(gPc.tones[0].frequencyHz, 500);
  EXPECT_EQ(gPc.tones[0].durationMs, 100);
  EXPECT_TRUE(ScriptUsedUp());
}

// The field redraws inside the box while it is open; the box around it stays.
TEST_F(Dialogs, FileNameBoxWhileEditing) {
  Prepare();
  WatchReads();
  PushKeys("GB");
  PushExtended(kScanRight);
  PushKey(kEnter);
  std::string name = ".QNL";
  AskFileName(kSaveTitle, name);
  gPc.onRead = nullptr;
  EXPECT_EQ(name, "GB.QNL");
  // Reads: G, B, the 0 and the 77 of Right, Enter.
  ASSERT_EQ(reads_.size(), 5u);
  EXPECT_EQ(sm::Diff(reads_[0], ExpectedFileBox(68, kSaveTitle, ".QNL", 1)), "");
  EXPECT_EQ(sm::Diff(reads_[1], ExpectedFileBox(68, kSaveTitle, "G.QNL", 2)), "");
  EXPECT_EQ(sm::Diff(reads_[2], ExpectedFileBox(68, kSaveTitle, "GB.QNL", 3)), "");
  EXPECT_EQ(sm::Diff(reads_[4], ExpectedFileBox(68, kSaveTitle, "GB.QNL", 4)), "");
}

// -------------------------------------------------------------- restoring

struct RestoreCase {
  int character;  // where the character cursor stands
};

// Characters in grid rows 5..7, whose cursor the boxes cover wholly or in
// part: 170 (rows 83..92), 200, 224 (columns 31..40, left of the overwrite
// box, partly under the file box), 230, 255 (columns 279..288, partly under
// the file box).
constexpr int kCoveredCharacters[] = {170, 200, 224, 230, 255};

TEST_F(Dialogs, YesNoRestoresEveryPixel) {
  const std::vector<Key> answers[] = {
      {Ch('Y')}, {Ch('n')}, {Ch(kEsc)}, {Ch(' '), Ext(kScanUp), Ch('7'), Ch('y')}};
  for (int c : kCoveredCharacters) {
    for (const auto& keys : answers) {
      for (bool exitBox : {true, false}) {
        SCOPED_TRACE("character " + std::to_string(c) + Describe(keys) +
                     (exitBox ? " exit" : " overwrite"));
        CursorOn(c);
        Prepare();
        WatchReads();
        for (const Key& k : keys) Push(k);
        if (exitBox) {
          AskYesNo(kExitTitle, kExitPrompt);
        } else {
          AskYesNo(kExistsTitle, kExistsPrompt);
        }
        gPc.onRead = nullptr;
        ASSERT_FALSE(reads_.empty());
        EXPECT_NE(sm::Diff(reads_[0], before_), "");  // the box was there
        EXPECT_EQ(sm::Diff(CurrentFrame(), before_), "");
        EXPECT_TRUE(ScriptUsedUp());
      }
    }
  }
}

TEST_F(Dialogs, AskFileNameRestoresEveryPixelAlsoUnderTheCaret) {
  for (int c : kCoveredCharacters) {
    for (bool esc : {false, true}) {
      SCOPED_TRACE("character " + std::to_string(c) + (esc ? " Esc" : " Enter"));
      CursorOn(c);
      Prepare();
      // Fill the field and take the caret onto the frame's right column.
      PushKeys("ABCDEFGHIJKLMNOPQRSTU");
      for (int i = 0; i < 4; ++i) PushExtended(kScanRight);
      PushKeys("!");  // refused: a beep
      PushKey(esc ? kEsc : kEnter);
      std::string name = ".QNL";
      AskFileName(kSaveTitle, name);
      EXPECT_EQ(name, esc ? "" : "ABCDEFGHIJKLMNOPQRSTU.QNL");
      EXPECT_EQ(sm::Diff(CurrentFrame(), before_), "");
      EXPECT_TRUE(ScriptUsedUp());
    }
  }
}

// After a box has closed, the character cursor still moves cleanly: what it
// saved under itself was not disturbed by the box.
TEST_F(Dialogs, CharacterCursorMovesCleanlyAfterABox) {
  // To character 170 through the loop, so that the strip shows it too.
  for (int i = 0; i < 5; ++i) Extended(kScanDown, true);
  for (int i = 0; i < 10; ++i) Extended(kScanRight, true);
  ASSERT_EQ(gEditor.currentChar, 170);
  const Frame at170 = CurrentFrame();
  Extended(kScanRight, true);  // to 171
  const Frame at171 = CurrentFrame();
  Extended(kScanLeft, true);  // back to 170
  ASSERT_EQ(sm::Diff(CurrentFrame(), at170), "");

  Prepare();
  PushKeys("N");
  AskYesNo(kExitTitle, kExitPrompt);
  std::string name = ".QNL";
  Prepare();
  PushKey(kEsc);
  AskFileName(kLoadTitle, name);
  Extended(kScanRight, true);
  EXPECT_EQ(sm::Diff(CurrentFrame(), at171), "");
}

// ------------------------------------------------------ through the loop

using DialogsLoop = Dialogs;

TEST_F(DialogsLoop, EscAfterAnEditAsksAndNKeepsTheEditor) {
  Keys("4");  // an edit: the work is now unsaved
  ASSERT_TRUE(gEditor.modified);
  Prepare();
  WatchReads();
  PushKey(kEsc);  // read 0: the loop waits, the editor's screen
  PushKey('N');   // read 1: the box is open
  PushKey(kEsc);  // read 2: back in the loop
  PushKey('n');   // read 3: the box again
  PushKey(kEsc);  // read 4
  PushKey(kEsc);  // read 5: the box, left with Esc
  RunScript();
  gPc.onRead = nullptr;
  EXPECT_FALSE(gEditor.quit);
  EXPECT_TRUE(gEditor.modified);
  EXPECT_TRUE(Quiet());
  ASSERT_EQ(reads_.size(), 6u);
  const Frame& editor = reads_[0];
  before_ = editor;
  const Frame box = ExpectedYesNo(23, 274, 100, kExitTitle, 28, kExitPrompt);
  EXPECT_EQ(sm::Diff(reads_[1], box), "");
  EXPECT_EQ(sm::Diff(reads_[2], editor), "");
  EXPECT_EQ(sm::Diff(reads_[3], box), "");
  EXPECT_EQ(sm::Diff(reads_[4], editor), "");
  EXPECT_EQ(sm::Diff(reads_[5], box), "");
  EXPECT_EQ(sm::Diff(CurrentFrame(), editor), "");
  EXPECT_TRUE(StatusShows(kTitle));

  // Esc again, and Y leaves.
  Prepare();
  WatchReads();
  PushKey(kEsc);
  PushKey('Y');
  RunScript();
  gPc.onRead = nullptr;
  EXPECT_TRUE(gEditor.quit);
  ASSERT_EQ(reads_.size(), 2u);
  EXPECT_EQ(sm::Diff(reads_[1], box), "");
  EXPECT_EQ(sm::Diff(CurrentFrame(), editor), "");
}

TEST_F(DialogsLoop, EscWithTheCursorUnderTheBoxAndYQuits) {
  // Character 200 (grid row 6): the exit box covers its cursor.
  for (int i = 0; i < 6; ++i) Extended(kScanDown, true);
  for (int i = 0; i < 8; ++i) Extended(kScanRight, true);
  ASSERT_EQ(gEditor.currentChar, 200);
  Keys("N");  // negate: an edit
  ASSERT_TRUE(gEditor.modified);
  Prepare();
  WatchReads();
  PushKey(kEsc);
  PushKey('y');
  RunScript();
  gPc.onRead = nullptr;
  EXPECT_TRUE(gEditor.quit);
  ASSERT_EQ(reads_.size(), 2u);
  EXPECT_EQ(sm::Diff(CurrentFrame(), reads_[0]), "");
}

TEST_F(DialogsLoop, EscWithoutAnEditAsksNothing) {
  Prepare();
  WatchReads();
  PushKey(kEsc);
  RunScript();
  gPc.onRead = nullptr;
  EXPECT_TRUE(gEditor.quit);
  EXPECT_EQ(reads_.size(), 1u);
  EXPECT_EQ(sm::Diff(CurrentFrame(), before_), "");
}

}  // namespace
