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
#include "support/editor_fixture.h"
#include "support/file_test_support.h"
#include "support/key_presses.h"
#include "support/pixel_model.h"
#include "support/scripted_pc.h"

namespace {

namespace pm = pixel_model;

constexpr const char* kExitTitle = "Work Not Saved!";
constexpr const char* kExitPrompt = "Do you really want to exit? (Y/N)";
constexpr const char* kExistsTitle = "File Already Exists!";
constexpr const char* kExistsPrompt = "Replace existing file? (Y/N)";
constexpr const char* kSaveTitle = "Enter File Name To Save";
constexpr const char* kLoadTitle = "Enter File Name To Load";
constexpr const char* kExportTitle = "Enter File Name To Export";

constexpr int kTop = 87;
constexpr int kHeight = 26;

// In a directory of its own: an Esc after an edit writes the recovery copy.
class Dialogs : public InTempDir<EditorFixture> {
 protected:
  void TearDown() override {
    gPc.onRead = nullptr;
    InTempDir<EditorFixture>::TearDown();
  }

  // A fresh script and tone record; the current screen is "before".
  void Prepare() {
    StartNewScript();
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

  // Runs the command loop on `keys`, keeping the screen at every read.
  void RunLoopWatchingReads(std::string_view keys) {
    Prepare();
    WatchReads();
    PushKeys(keys);
    RunScript();
    gPc.onRead = nullptr;
  }

  // The box models, from the tables' literal numbers, over "before".
  Frame ExpectedYesNo(int x, int w, int titleCol, std::string_view title, int promptCol,
                      std::string_view prompt) const {
    Frame f = before_;
    pm::YesNoBox(f, x, w, titleCol, title, promptCol, prompt);
    return f;
  }

  Frame ExpectedFileBox(int titleCol, std::string_view title, std::string_view name,
                        int caret) const {
    Frame f = before_;
    pm::FileNameBox(f, titleCol, title, name, caret);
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
    EXPECT_EQ(FrameDiff(open, ExpectedYesNo(c.x, c.w, c.titleCol, c.title, c.promptCol, c.prompt)),
              "");
    // Spot checks against the literal rectangle.
    EXPECT_EQ(pm::DiffOutside(open, before_, c.x, kTop, c.w, kHeight), "");
    const int right = c.x + c.w - 1;
    for (int row = 87; row <= 112; ++row) {
      EXPECT_EQ(pm::At(open, c.x, row), FrameColor) << row;
      EXPECT_EQ(pm::At(open, right, row), FrameColor) << row;
    }
    for (int col = c.x; col <= right; ++col) {
      EXPECT_EQ(pm::At(open, col, 87), FrameColor) << col;
      EXPECT_EQ(pm::At(open, col, 112), FrameColor) << col;
    }
    for (int row = 88; row <= 95; ++row) EXPECT_EQ(pm::At(open, c.x + 1, row), BarColor) << row;
    for (int row = 96; row <= 111; ++row) EXPECT_EQ(pm::At(open, c.x + 1, row), BodyColor) << row;
    EXPECT_EQ(pm::At(open, right - 1, 95), BarColor);
    EXPECT_EQ(pm::At(open, right - 1, 96), BodyColor);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(FrameDiff(CurrentFrame(), before_), "");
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
    EXPECT_EQ(FrameDiff(open, ExpectedFileBox(c.titleCol, c.title, c.name, 1)), "");
    EXPECT_EQ(pm::DiffOutside(open, before_, 35, kTop, 250, kHeight), "");
    for (int row = 87; row <= 112; ++row) {
      EXPECT_EQ(pm::At(open, 35, row), FrameColor) << row;
      EXPECT_EQ(pm::At(open, 284, row), FrameColor) << row;
    }
    for (int row = 88; row <= 95; ++row) EXPECT_EQ(pm::At(open, 36, row), BarColor) << row;
    for (int row = 96; row <= 111; ++row) EXPECT_EQ(pm::At(open, 36, row), BodyColor) << row;
    // The field's own frame inside the body.
    for (int col = 79; col <= 280; ++col) {
      EXPECT_EQ(pm::At(open, col, 99), FrameColor) << col;
      EXPECT_EQ(pm::At(open, col, 108), FrameColor) << col;
    }
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(FrameDiff(CurrentFrame(), before_), "");
  }
}

// "File:" stands at (40, 100) in TextColor, lit pixels only, on the body; its
// last column is the field frame's left column.
TEST_F(Dialogs, FileLabelPixels) {
  Prepare();
  WatchReads();
  PushKey(kEnter);
  std::string name = ".QNL";
  AskFileName(kSaveTitle, name);
  gPc.onRead = nullptr;
  ASSERT_EQ(reads_.size(), 1u);
  Frame cells = reads_[0];
  pm::Box(cells, 40, 100, 40, 8, BodyColor);
  const Frame blank = cells;
  pm::Text(cells, 40, 100, "File:", TextColor);
  pm::Box(cells, 79, 100, 1, 8, FrameColor);
  EXPECT_NE(pm::DiffWithin(cells, blank, 40, 100, 39, 8), "") << "the font lights nothing";
  EXPECT_EQ(pm::DiffWithin(reads_[0], cells, 40, 100, 40, 8), "");
}

// ------------------------------------------------------------------ answers

struct BoxText {
  const char* title;
  const char* prompt;
};
constexpr BoxText kExitBox = {kExitTitle, kExitPrompt};
constexpr BoxText kExistsBox = {kExistsTitle, kExistsPrompt};

struct AnswerCase {
  BoxText box;
  std::vector<TableKey> keys;
  bool answer;
};

// The answer is the first Y, N or Esc typed while the box is open; whatever
// the keys, the box leaves no sound and no trace on the screen.
TEST_F(Dialogs, YesNoAnswers) {
  const AnswerCase cases[] = {
      {kExistsBox, {Ch('Y')}, true},
      {kExistsBox, {Ch('y')}, true},
      {kExistsBox, {Ch('N')}, false},
      {kExistsBox, {Ch('n')}, false},
      {kExistsBox, {Ch(kEsc)}, false},
      // One key the box ignores, then Y.
      {kExitBox, {Ch(kEnter), Ch('Y')}, true},
      {kExitBox, {Ch(' '), Ch('Y')}, true},
      {kExitBox, {Ext(kScanUp), Ch('Y')}, true},
      {kExitBox, {Ext(kScanLeft), Ch('Y')}, true},
      {kExitBox, {Ch('7'), Ch('Y')}, true},
      {kExitBox, {Ch('0'), Ch('Y')}, true},
      {kExitBox, {ShiftExt(kScanShiftF6), Ch('Y')}, true},
      // Shift+F6 arrives as 0, 89: the 89 is its scan code, not Y. Nor is
      // 0, 78 an N, nor 0, 27 an Esc.
      {kExitBox, {ShiftExt(kScanShiftF6), Ch('N')}, false},
      {kExitBox, {Ext(kScanGreyPlus), Ext(kEsc), Ch('y')}, true},
      // Keys typed before the box opened do not answer.
      {kExitBox, {AheadCh('Y'), Ch('N')}, false},
      {kExitBox, {AheadCh('y'), Ch('n')}, false},
      {kExitBox, {AheadCh('N'), Ch('Y')}, true},
      {kExitBox, {AheadCh(kEsc), Ch('y')}, true},
      {kExitBox, {AheadCh('Y'), AheadCh('Y'), Ch(kEsc)}, false},
      // A waiting extended key goes with both bytes: its 89 is not read as Y
      // after the discard, nor kept for the loop.
      {kExitBox, {AheadExt(kScanShiftF6), Ch('N')}, false},
      {kExitBox, {AheadCh('Y'), AheadExt(kScanGreyPlus), Ch('Y')}, true},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(std::string(c.box.title) + ": " + Describe(c.keys));
    Prepare();
    PushAll(c.keys);
    EXPECT_EQ(AskYesNo(c.box.title, c.box.prompt), c.answer);
    EXPECT_TRUE(ScriptUsedUp());
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(FrameDiff(CurrentFrame(), before_), "");
  }
}

// Every other key leaves the box open, untouched, and silent; the answer is
// the first Y, N or Esc after them.
TEST_F(Dialogs, IgnoredKeysKeepTheBoxOpenWithoutASound) {
  const std::vector<TableKey> ignored = {Ch(kEnter),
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
                                         ShiftExt(kScanShiftF6),
                                         Ext(kScanGreyPlus),
                                         Ext(kEsc)};
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "then Y" : "then N");
    Prepare();
    WatchReads();
    PushAll(ignored);
    PushKey(yes ? 'Y' : 'N');
    EXPECT_EQ(AskYesNo(kExitTitle, kExitPrompt), yes);
    gPc.onRead = nullptr;
    EXPECT_TRUE(ScriptUsedUp());
    EXPECT_TRUE(Quiet());
    const Frame box = ExpectedYesNo(23, 274, 100, kExitTitle, 28, kExitPrompt);
    ASSERT_FALSE(reads_.empty());
    for (std::size_t i = 0; i < reads_.size(); ++i) {
      EXPECT_EQ(FrameDiff(reads_[i], box), "") << "at read " << i;
    }
    EXPECT_EQ(FrameDiff(CurrentFrame(), before_), "");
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
  EXPECT_EQ(FrameDiff(reads_[0], box), "");
  EXPECT_EQ(FrameDiff(reads_[1], box), "");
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
      EXPECT_EQ(FrameDiff(CurrentFrame(), before_), "");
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
  EXPECT_EQ(FrameDiff(reads_[0], ExpectedFileBox(68, kSaveTitle, ".QNL", 1)), "");
  EXPECT_EQ(FrameDiff(reads_[1], ExpectedFileBox(68, kSaveTitle, "G.QNL", 2)), "");
  EXPECT_EQ(FrameDiff(reads_[2], ExpectedFileBox(68, kSaveTitle, "GB.QNL", 3)), "");
  EXPECT_EQ(FrameDiff(reads_[4], ExpectedFileBox(68, kSaveTitle, "GB.QNL", 4)), "");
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
  const std::vector<TableKey> answers[] = {
      {Ch('Y')}, {Ch('n')}, {Ch(kEsc)}, {Ch(' '), Ext(kScanUp), Ch('7'), Ch('y')}};
  for (int c : kCoveredCharacters) {
    for (const auto& keys : answers) {
      for (bool exitBox : {true, false}) {
        SCOPED_TRACE("character " + std::to_string(c) + ", " + Describe(keys) +
                     (exitBox ? " exit" : " overwrite"));
        CursorOn(c);
        Prepare();
        WatchReads();
        PushAll(keys);
        if (exitBox) {
          AskYesNo(kExitTitle, kExitPrompt);
        } else {
          AskYesNo(kExistsTitle, kExistsPrompt);
        }
        gPc.onRead = nullptr;
        ASSERT_FALSE(reads_.empty());
        EXPECT_NE(FrameDiff(reads_[0], before_), "");  // the box was there
        EXPECT_EQ(FrameDiff(CurrentFrame(), before_), "");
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
      EXPECT_EQ(FrameDiff(CurrentFrame(), before_), "");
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
  ASSERT_EQ(FrameDiff(CurrentFrame(), at170), "");

  Prepare();
  PushKeys("N");
  AskYesNo(kExitTitle, kExitPrompt);
  std::string name = ".QNL";
  Prepare();
  PushKey(kEsc);
  AskFileName(kLoadTitle, name);
  Extended(kScanRight, true);
  EXPECT_EQ(FrameDiff(CurrentFrame(), at171), "");
}

// ------------------------------------------------------ through the loop

using DialogsLoop = Dialogs;

TEST_F(DialogsLoop, EscAfterAnEditAsksAndNKeepsTheEditor) {
  Keys("4");  // an edit: the work is now unsaved
  ASSERT_TRUE(gEditor.modified);
  RunLoopWatchingReads(
      "\x1b"    // read 0: the loop waits, the editor's screen
      "N"       // read 1: the box is open
      "\x1b"    // read 2: back in the loop
      "n"       // read 3: the box again
      "\x1b"    // read 4
      "\x1b");  // read 5: the box, left with Esc
  EXPECT_FALSE(gEditor.quit);
  EXPECT_TRUE(gEditor.modified);
  EXPECT_TRUE(Quiet());
  ASSERT_EQ(reads_.size(), 6u);
  const Frame& editor = reads_[0];
  before_ = editor;
  const Frame box = ExpectedYesNo(23, 274, 100, kExitTitle, 28, kExitPrompt);
  EXPECT_EQ(FrameDiff(reads_[1], box), "");
  EXPECT_EQ(FrameDiff(reads_[2], editor), "");
  EXPECT_EQ(FrameDiff(reads_[3], box), "");
  EXPECT_EQ(FrameDiff(reads_[4], editor), "");
  EXPECT_EQ(FrameDiff(reads_[5], box), "");
  EXPECT_EQ(FrameDiff(CurrentFrame(), editor), "");
  EXPECT_TRUE(StatusShows(kTitle));

  // Esc again, and Y leaves.
  RunLoopWatchingReads("\x1bY");
  EXPECT_TRUE(gEditor.quit);
  ASSERT_EQ(reads_.size(), 2u);
  EXPECT_EQ(FrameDiff(reads_[1], box), "");
  EXPECT_EQ(FrameDiff(CurrentFrame(), editor), "");
}

TEST_F(DialogsLoop, EscWithTheCursorUnderTheBoxAndYQuits) {
  // Character 200 (grid row 6): the exit box covers its cursor.
  for (int i = 0; i < 6; ++i) Extended(kScanDown, true);
  for (int i = 0; i < 8; ++i) Extended(kScanRight, true);
  ASSERT_EQ(gEditor.currentChar, 200);
  Keys("N");  // negate: an edit
  ASSERT_TRUE(gEditor.modified);
  RunLoopWatchingReads("\x1by");
  EXPECT_TRUE(gEditor.quit);
  ASSERT_EQ(reads_.size(), 2u);
  EXPECT_EQ(FrameDiff(CurrentFrame(), reads_[0]), "");
}

TEST_F(DialogsLoop, EscWithoutAnEditAsksNothing) {
  RunLoopWatchingReads("\x1b");
  EXPECT_TRUE(gEditor.quit);
  EXPECT_EQ(reads_.size(), 1u);
  EXPECT_EQ(FrameDiff(CurrentFrame(), before_), "");
}

}  // namespace
