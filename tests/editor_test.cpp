// The command loop on the scripted PC: moves and their wrap, which commands
// take a snapshot and mark the work unsaved, undo, the exit path.
#include "shell/editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "charset/undo.h"
#include "screen/draw.h"
#include "screen/layout.h"
#include "support/allocation_hook.h"
#include "support/editor_fixture.h"
#include "support/file_test_support.h"
#include "support/scripted_pc.h"

namespace {

// In a directory of its own: an Esc after an edit writes the recovery copy.
using EditorLoop = InTempDir<EditorFixture>;

// One arrow press: the character and the pixel within it before the key, and where both must stand
// afterwards.
struct MoveCase {
  int fromChar, fromX, fromY;
  uint8_t scan;
  bool shift;
  int toChar, toX, toY;
};

// The state is set directly before each press, so the rows don't depend on one another.
TEST_F(EditorLoop, MovesWrapAcrossCharactersAndTheSet) {
  // The set is a grid of 32 characters by 8 rows, and moves wrap modulo 256. Without Shift the
  // pixel moves, and a step over the edge enters the neighbour at its opposite side: up from row 0
  // of 5 gives 5 - 32 + 256 = 229, pixel row 7. With Shift the character changes and the pixel
  // stays: down from 230 gives 230 + 32 - 256 = 6, still at (1, 1).
  const MoveCase cases[] = {
      {31, 7, 3, kScanRight, false, 32, 0, 3}, {0, 0, 5, kScanLeft, false, 255, 7, 5},
      {5, 2, 0, kScanUp, false, 229, 2, 7},    {250, 4, 7, kScanDown, false, 26, 4, 0},
      {255, 7, 0, kScanRight, false, 0, 0, 0}, {40, 3, 3, kScanRight, false, 40, 4, 3},
      {40, 3, 3, kScanLeft, false, 40, 2, 3},  {40, 3, 3, kScanUp, false, 40, 3, 2},
      {40, 3, 3, kScanDown, false, 40, 3, 4},  {0, 2, 6, kScanUp, true, 224, 2, 6},
      {0, 2, 6, kScanLeft, true, 255, 2, 6},   {255, 1, 1, kScanRight, true, 0, 1, 1},
      {230, 1, 1, kScanDown, true, 6, 1, 1},
  };
  for (const MoveCase& c : cases) {
    gEditor.currentChar = static_cast<uint16_t>(c.fromChar);
    gEditor.pixelX = static_cast<int16_t>(c.fromX);
    gEditor.pixelY = static_cast<int16_t>(c.fromY);
    Extended(c.scan, c.shift);
    EXPECT_EQ(gEditor.currentChar, c.toChar) << "from " << c.fromChar << " scan " << +c.scan;
    EXPECT_EQ(gEditor.pixelX, c.toX) << "from " << c.fromChar << " scan " << +c.scan;
    EXPECT_EQ(gEditor.pixelY, c.toY) << "from " << c.fromChar << " scan " << +c.scan;
  }
  // Checked once after all the rows, since nothing in the loop clears these: a single move that
  // counted as an edit would show here.
  EXPECT_FALSE(gEditor.modified);
  EXPECT_EQ(UndoCount(gEditor.undo), 0);
}

// Shift is read when the key is handled: a typed-ahead arrow counts as a
// Shift move only if Shift is down at its turn.
TEST_F(EditorLoop, ShiftIsTheStateWhenTheArrowIsHandled) {
  // An extended key is two bytes, 0 and then the scan code. Shift is up for the first and down for
  // the second, so only a reading of Shift after the scan code gives a whole-character move. Read
  // too early, the result would be character 0 with pixelX 1.
  PushKey(0, false);
  PushKey(kScanRight, true);
  RunScript();
  EXPECT_EQ(gEditor.currentChar, 1);
  EXPECT_EQ(gEditor.pixelX, 0);
}

struct CommandCase {
  const char* keys;  // the bytes typed; "\0S" style for extended keys is not used here
  // Stands for two effects that must go together: one undo snapshot and the unsaved mark.
  bool snapshot;
  const char* message;  // nullptr: the title stays
};

// Letters must act alike in both cases, and copying must not count as an edit, because it leaves
// the set as it was.
TEST_F(EditorLoop, EditCommandsTakeASnapshotAndMarkTheWorkUnsaved) {
  const CommandCase cases[] = {
      {"1", true, nullptr},
      {"2", true, nullptr},
      {"3", true, nullptr},
      {"4", true, nullptr},
      {" ", true, nullptr},
      {"5", true, nullptr},
      {"n", true, "Negated Char Under Cursor"},
      {"N", true, "Negated Char Under Cursor"},
      {"-", true, "Changed Sign"},
      {"p", true, "Pasted Over Char Under Cursor"},
      {"P", true, "Pasted Over Char Under Cursor"},
      {"c", false, "Copied Char Under Cursor"},
      {"C", false, "Copied Char Under Cursor"},
      {"\r", false, nullptr},
      {"\t", false, nullptr},
      {"0", false, nullptr},
      {"6", false, nullptr},
      {"9", false, nullptr},
      {"q", false, nullptr},
      {"Z", false, nullptr},
      {"\x01", false, nullptr},
  };
  for (const CommandCase& c : cases) {
    // Each row needs a fresh editor, or the undo count, the unsaved mark and the status text would
    // carry over from the previous key. A fatal failure inside SetUp only leaves SetUp itself, so
    // the loop has to look for it and stop.
    TearDown();
    SetUp();
    if (HasFatalFailure()) return;
    Keys(c.keys);
    EXPECT_EQ(UndoCount(gEditor.undo), c.snapshot ? 1 : 0) << "key " << c.keys;
    EXPECT_EQ(gEditor.modified, c.snapshot) << "key " << c.keys;
    // A null message expects the start-up title, which shows that the key wrote nothing on the
    // status bar.
    EXPECT_TRUE(StatusShows(c.message ? c.message : kTitle)) << "key " << c.keys;
  }
}

TEST_F(EditorLoop, DelClearsTheCurrentCharacter) {
  gEditor.currentChar = 'A';
  Extended(kScanDel);
  // A character takes 16 bytes, so 'A' (65) occupies bytes 1040 to 1055 of the set.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(gEditor.charSet->bytes[16 * 'A' + k], 0);
  EXPECT_TRUE(gEditor.modified);
  EXPECT_EQ(UndoCount(gEditor.undo), 1);
  EXPECT_TRUE(StatusShows("Cleared Char Under Cursor"));
  // Del on the now empty character still counts as an edit.
  Extended(kScanDel);
  EXPECT_EQ(UndoCount(gEditor.undo), 2);
}

TEST_F(EditorLoop, OtherExtendedKeysDoNothing) {
  const Frame before = CurrentFrame();
  // Some of these scan codes equal the codes of ordinary keys. 45 is also '-', which swaps when
  // typed plainly; after the 0 byte it must do nothing.
  for (uint8_t scan : {59, 68, 71, 73, 79, 81, 82, 89, 94, 104, 15, 45}) {
    Extended(scan);
  }
  EXPECT_EQ(FrameDiff(CurrentFrame(), before), "");
  EXPECT_EQ(gEditor.currentChar, 0);
  EXPECT_FALSE(gEditor.modified);
}

// The last pixel of the character is used, and it is read at the same place after every key, so
// the test also requires that colouring leaves the cursor where it is.
TEST_F(EditorLoop, PixelKeysSetTheColourUnderTheCursor) {
  gEditor.currentChar = 200;
  gEditor.pixelX = 7;
  gEditor.pixelY = 7;
  for (int colour = 0; colour < 4; ++colour) {
    // Key '1' sets colour 0 and key '4' sets colour 3.
    Keys(std::string(1, static_cast<char>('1' + colour)));
    EXPECT_EQ(GetPixel(*gEditor.charSet, 200, 7, 7), colour);
  }
  // The loop left colour 3 here, so a space that did nothing would be noticed.
  Keys(" ");
  EXPECT_EQ(GetPixel(*gEditor.charSet, 200, 7, 7), 0);
}

TEST_F(EditorLoop, PasteBeforeAnyCopyClearsAndCopyPasteDuplicates) {
  gEditor.currentChar = 'B';
  // The clipboard is all zeros after start-up, so this paste has the effect of a clear.
  Keys("p");
  for (int k = 0; k < 16; ++k) EXPECT_EQ(gEditor.charSet->bytes[16 * 'B' + k], 0);

  // Taken after the first paste, so the cleared 'B' belongs to the expected picture. Comparing the
  // whole set then proves that the copy changed nothing and the paste touched only 'Z'.
  CharSet expected = *gEditor.charSet;
  gEditor.currentChar = 'A';
  Keys("c");
  gEditor.currentChar = 'Z';
  Keys("p");
  std::memcpy(expected.bytes + 16 * 'Z', expected.bytes + 16 * 'A', 16);
  EXPECT_EQ(std::memcmp(gEditor.charSet->bytes, expected.bytes, kCharSetBytes), 0);
}

// Only seven of the eight edits can be taken back. The eighth undo is refused and leaves the set
// as it was after the first edit.
TEST_F(EditorLoop, EightEditsThenEightUndos) {
  // before[e] is the set just before edit e, so undoing edit u must give back before[u]. Each edit
  // negates a different character, which keeps neighbouring states distinct.
  CharSet before[8];
  for (int e = 0; e < 8; ++e) {
    before[e] = *gEditor.charSet;
    gEditor.currentChar = static_cast<uint16_t>(e);
    Keys("n");
  }
  // Cleared by hand to show that an undo marks the work unsaved by itself.
  gEditor.modified = false;
  for (int u = 7; u >= 1; --u) {
    Keys("\b");
    EXPECT_EQ(std::memcmp(gEditor.charSet->bytes, before[u].bytes, kCharSetBytes), 0) << u;
    EXPECT_TRUE(gEditor.modified);
    EXPECT_TRUE(StatusShows("Undid Changes"));
  }
  const CharSet last = *gEditor.charSet;
  Keys("\b");
  EXPECT_TRUE(StatusShows("Can't Undo"));
  EXPECT_EQ(std::memcmp(gEditor.charSet->bytes, last.bytes, kCharSetBytes), 0);
}

TEST_F(EditorLoop, UndoRightAfterStartChangesNothing) {
  const Frame before = CurrentFrame();
  Keys("\b");
  EXPECT_FALSE(gEditor.modified);
  // Puts the title back over whatever the undo key wrote on the status bar, so that the whole
  // screen can be compared with the one before.
  ShowStatus(kTitle);
  EXPECT_EQ(FrameDiff(CurrentFrame(), before), "");
}

TEST_F(EditorLoop, SwapKeepsTheCursorOnItsCharacterAndUndoDoesNotMoveIt) {
  const CharSet start = *gEditor.charSet;
  // The swap moves a character by 128 places: 65 goes to 193, and the cursor follows its bytes.
  // Undo restores the bytes only, so the cursor stays at 193 although the old character is back at
  // 65.
  gEditor.currentChar = 65;
  Keys("-");
  EXPECT_EQ(gEditor.currentChar, 193);
  EXPECT_EQ(std::memcmp(gEditor.charSet->bytes + 16 * 193, start.bytes + 16 * 65, 16), 0);
  Keys("\b");
  EXPECT_EQ(gEditor.currentChar, 193);
  EXPECT_EQ(std::memcmp(gEditor.charSet->bytes, start.bytes, kCharSetBytes), 0);
}

TEST_F(EditorLoop, EscWithoutUnsavedWorkEndsWithTheTwoLines) {
  Keys("\x1b");
  EXPECT_TRUE(gEditor.quit);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(ShutDown(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Quarnel - Game Boy char set editor by Morva\nThank you for using Quarnel.\n");
  EXPECT_FALSE(gPc.graphicsMode);
  EXPECT_EQ(gPc.textModeCalls, 1);
}

// The exit code alone says nothing: what matters is that the snapshots, the
// set and the dot table are given back, the screen is in text mode again and
// the two lines are printed.
TEST_F(EditorLoop, ShutDownReleasesEverythingAndSaysGoodbye) {
  // Three edits give three snapshots. The assertions that follow make sure there is something to
  // release, or the checks after ShutDown would prove nothing.
  Keys("n1-");
  ASSERT_EQ(UndoCount(gEditor.undo), 3);
  ASSERT_NE(gEditor.charSet, nullptr);
  ASSERT_NE(gLayout.dotTable, nullptr);
  ASSERT_TRUE(gPc.graphicsMode);
  ASSERT_EQ(gPc.textModeCalls, 0);

  ::testing::internal::CaptureStdout();
  // The result is kept and checked after the capture has ended, because a failure message from the
  // test framework goes to stdout too.
  const int exitCode = ShutDown();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(out, "Quarnel - Game Boy char set editor by Morva\nThank you for using Quarnel.\n");
  EXPECT_EQ(gEditor.charSet, nullptr);
  EXPECT_EQ(gLayout.dotTable, nullptr);
  EXPECT_EQ(UndoCount(gEditor.undo), 0);
  EXPECT_FALSE(gPc.graphicsMode);
  EXPECT_EQ(gPc.textModeCalls, 1);
}

// Memory runs out after the last snapshot is gone: the edit is made all the
// same, and there is nothing to take it back to.
TEST_F(EditorLoop, AnEditWithoutMemoryForItsSnapshotCannotBeUndone) {
  gEditor.currentChar = 'A';
  // The expected result is worked out on a copy before memory is made to fail.
  CharSet negated = *gEditor.charSet;
  NegateChar(negated, 'A');
  {
    // Refuses the first nothrow request, which is the snapshot's. The block ends the refusals
    // before the undo is tried.
    const NothrowFailures failures(1);
    Keys("n");
    EXPECT_EQ(failures.Failures(), 1);
  }
  EXPECT_EQ(std::memcmp(gEditor.charSet->bytes, negated.bytes, kCharSetBytes), 0);
  EXPECT_TRUE(gEditor.modified);
  EXPECT_EQ(UndoCount(gEditor.undo), 0);
  Keys("\b");
  EXPECT_TRUE(StatusShows("Can't Undo"));
  EXPECT_EQ(std::memcmp(gEditor.charSet->bytes, negated.bytes, kCharSetBytes), 0);
}

TEST_F(EditorLoop, EscWithUnsavedWorkAsksFirst) {
  Keys("4");
  const Frame edited = CurrentFrame();
  // Esc and its answer go into one script, because the question reads its answer while the Esc is
  // still being handled.
  Keys(
      "\x1b"
      "n");
  EXPECT_FALSE(gEditor.quit);
  EXPECT_EQ(FrameDiff(CurrentFrame(), edited), "");
  Keys(
      "\x1b"
      "N");
  EXPECT_FALSE(gEditor.quit);
  // The second Esc answers the question the first one opened, and counts as no.
  Keys("\x1b\x1b");
  EXPECT_FALSE(gEditor.quit);
  Keys(
      "\x1b"
      "y");
  EXPECT_TRUE(gEditor.quit);
}

// What a screen reader is told (the PC's Announce) for one key: a move or an
// edit says where the cursor stands and the dot's colour, after the status
// line's message; other keys only their message, if any. A colour key that
// changes the brush says so after the cursor's place.
struct SpokenCase {
  const char* keys;  // bytes; "" for the extended key below
  uint8_t scan;
  bool shift;
  std::vector<std::string> spoken;
};

TEST_F(EditorLoop, MovesAndEditsSayWhereTheCursorIsAndTheDotsColour) {
  // Characters 65 and 66 blank, the cursor at dot (2, 4) of 65: every colour
  // below follows from the keys alone.
  std::memset(gEditor.charSet->bytes + 16 * 65, 0, 32);
  gEditor.currentChar = 65;
  gEditor.pixelX = 2;
  gEditor.pixelY = 4;
  const SpokenCase cases[] = {
      {"", kScanRight, false, {"Character 65, dot 3, 4, Color 1."}},
      {"3", 0, false, {"Character 65, dot 3, 4, Color 3.", "Brush Color 3."}},
      {" ", 0, false, {"Character 65, dot 3, 4, Color 2."}},
      {"n", 0, false, {"Negated Char Under Cursor", "Character 65, dot 3, 4, Color 3."}},
      {"c", 0, false, {"Copied Char Under Cursor"}},
      {"", kScanRight, true, {"Character 66, dot 3, 4, Color 1."}},
      {"p", 0, false, {"Pasted Over Char Under Cursor", "Character 66, dot 3, 4, Color 3."}},
      {"-", 0, false, {"Changed Sign", "Character 194, dot 3, 4, Color 3."}},
      {"", kScanDel, false, {"Cleared Char Under Cursor", "Character 194, dot 3, 4, Color 1."}},
      {"\b", 0, false, {"Undid Changes", "Character 194, dot 3, 4, Color 3."}},
      // 194 holds 66's dots, so 193 holds 65's: Color 4 but for dot (3, 4).
      {"", kScanDown, false, {"Character 194, dot 3, 5, Color 4."}},
      {"", kScanLeft, true, {"Character 193, dot 3, 5, Color 4."}},
      {"1", 0, false, {"Character 193, dot 3, 5, Color 1.", "Brush Color 1."}},
      {"q", 0, false, {}},
      {"", 59, false, {}},  // F1: no command
  };
  for (const SpokenCase& c : cases) {
    gPc.spoken.clear();
    if (c.keys[0] != '\0') {
      Keys(c.keys);
    } else {
      Extended(c.scan, c.shift);
    }
    EXPECT_EQ(gPc.spoken, c.spoken)
        << "key " << c.keys << +c.scan << (c.shift ? " with Shift" : "");
  }
}

TEST_F(EditorLoop, DialogsSayTheirTitlePromptAndTheTypedName) {
  gPc.spoken.clear();
  Keys("SAB\b\x1b");
  EXPECT_EQ(gPc.spoken, (std::vector<std::string>{
                            "\"Save\" Requested...", "Enter File Name To Save. File: .QNL", "A.QNL",
                            "AB.QNL", "A.QNL", "\"Save\" Failed Or Aborted"}));
  gPc.spoken.clear();
  Keys("4");
  gPc.spoken.clear();
  Keys("\x1bn");
  EXPECT_EQ(gPc.spoken,
            (std::vector<std::string>{"Work Not Saved! Do you really want to exit? (Y/N)"}));
}

// These tests use no fixture, since start-up itself is what they exercise; each resets the
// scripted PC on its own.
TEST(EditorStartUp, WithoutADisplayEndsWithExitCodeOne) {
  ResetScriptedPc();
  gPc.failGraphicsMode = true;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunEditor(), kExitNoDisplay);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("graphical display"), std::string::npos) << err;
  EXPECT_NE(err.find("scripted failure"), std::string::npos) << err;
  // The first newline is also the last character, so the message is exactly one line.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";
}

struct OutOfMemoryCase {
  const char* what;
  int failing;               // which of StartUp's nothrow requests is refused
  std::size_t failingBytes;  // and what it asks for
  bool throughRunEditor;
};

// Out of memory is reported before any window opens, and what was had by
// then is given back (the sanitizer build's leak check sees the rest).
TEST(EditorStartUp, WithoutMemoryEndsWithExitCode203AndOneLine) {
  // StartUp asks for the set first and the dot table second. When the second is refused the set
  // has already been allocated, so those rows also check that it is given back.
  const OutOfMemoryCase cases[] = {
      {"the set", 1, 4096, false},
      {"the dot table", 2, 512 * 1024, false},
      {"the set", 1, 4096, true},
      {"the dot table", 2, 512 * 1024, true},
  };
  for (const OutOfMemoryCase& c : cases) {
    SCOPED_TRACE(std::string("no memory for ") + c.what +
                 (c.throughRunEditor ? ", RunEditor" : ", StartUp"));
    ResetScriptedPc();
    FreeDotTable();  // whatever an earlier test left
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // A value neither path should return, so a StartUp that fails without setting the code is
    // caught.
    int exitCode = -1;
    int requests = 0;
    std::size_t failedBytes = 0;
    {
      const NothrowFailures failures(c.failing);
      if (c.throughRunEditor) {
        exitCode = RunEditor();
      } else {
        EXPECT_FALSE(StartUp(exitCode));
      }
      // The counts are copied out while the failure object still exists; it is gone after the
      // block.
      requests = failures.Requests();
      failedBytes = failures.RequestedBytes(c.failing);
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(exitCode, 203);
    EXPECT_EQ(err, "Quarnel: out of memory\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(requests, c.failing) << "StartUp went on asking after the refusal";
    EXPECT_EQ(failedBytes, c.failingBytes);
    EXPECT_FALSE(gPc.graphicsMode);
    EXPECT_EQ(gPc.textModeCalls, 0) << "a window was opened and closed";
    EXPECT_EQ(gEditor.charSet, nullptr);
    EXPECT_EQ(gLayout.dotTable, nullptr);
  }
}

TEST(EditorStartUp, SetsUpAsTheRunBegins) {
  ResetScriptedPc();
  int exitCode = -1;
  ASSERT_TRUE(StartUp(exitCode));
  EXPECT_TRUE(gPc.graphicsMode);
  EXPECT_EQ(gPc.shades, (std::array<int, 4>{0, 1, 2, 3}));
  EXPECT_EQ(gEditor.currentChar, 0);
  EXPECT_FALSE(gEditor.modified);
  EXPECT_TRUE(gEditor.fileName.empty());
  EXPECT_EQ(UndoCount(gEditor.undo), 0);
  for (uint8_t b : gEditor.clipboard.bytes) EXPECT_EQ(b, 0);
  // With nothing edited, Esc quits without a question, so this one key is enough to end the loop
  // below.
  PushKey(27);
  ::testing::internal::CaptureStdout();
  while (!gEditor.quit) RunOneCommand();
  EXPECT_EQ(ShutDown(), 0);
  ::testing::internal::GetCapturedStdout();
}

}  // namespace
