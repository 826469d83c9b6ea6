// The S, L and X commands through the command loop: the names offered, the
// overwrite question, the FileLine, the messages, and what each outcome does
// to the modified flag, the undo history and the views.
//
// A dialog's screen cannot be looked at while it waits for a key, so the
// tests tell from the keys it takes whether it was there: a "1" typed where
// the overwrite question should be is ignored by the question, but would be
// an edit (a snapshot) if the loop read it instead.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "charset/undo.h"
#include "files/export.h"
#include "pc/pc.h"
#include "screen/draw.h"
#include "screen/layout.h"
#include "screen/strip.h"
#include "shell/editor.h"
#include "support/child_process.h"
#include "support/editor_fixture.h"
#include "support/file_test_support.h"
#include "support/scripted_pc.h"

namespace {

constexpr uint8_t kPoison = 0xEE;

class FileCommands : public InTempDir<EditorFixture> {
 protected:
  // Scribbles over the overview and the strip, so that a later redraw shows.
  static void PoisonViews() {
    FillBox(kOverviewLeft, kOverviewTop, 8 * kOverviewColumns, 64, kPoison);
    FillBox(kStripSlotLeft[0], kStripTop, kStripSlotLeft[8] + 32 - kStripSlotLeft[0], 32, kPoison);
  }

  // Whether the overview and the strip show the set as it is now: drawing
  // them again changes nothing.
  static bool ViewsShowTheSet() {
    const Frame before = CurrentFrame();
    RedrawViews();
    const bool same = before == CurrentFrame();
    gPc.framebuffer = before;
    return same;
  }

  // Keys, then the field's Delete key `deletes` times, then more keys.
  void KeysWithDeletes(std::string_view first, int deletes, std::string_view then) {
    PushKeys(first);
    for (int k = 0; k < deletes; ++k) PushExtended(kScanDel);
    PushKeys(then);
    RunScript();
  }

  // An edit, so that `modified` and the history have something to keep.
  void Edit() {
    Keys("n");
    ASSERT_TRUE(gEditor.modified);
    ASSERT_EQ(UndoCount(gEditor.undo), 1);
  }
};

TEST_F(FileCommands, SaveOffersDotQnlThenTheCurrentName) {
  Edit();
  Keys("sFONT\r");
  EXPECT_TRUE(StatusShows("\"Save\" Successful"));
  EXPECT_TRUE(FileHolds("FONT.QNL", SetFileBytes(*gEditor.charSet)));
  EXPECT_EQ(gEditor.fileName, "FONT.QNL");
  EXPECT_TRUE(FileLineShows("FONT.QNL"));
  EXPECT_FALSE(gEditor.modified);
  EXPECT_EQ(UndoCount(gEditor.undo), 0);

  // The caret starts before the offered name, so this gives BFONT.QNL.
  Keys("sB\r");
  EXPECT_TRUE(FileHolds("BFONT.QNL", SetFileBytes(*gEditor.charSet)));
  EXPECT_EQ(gEditor.fileName, "BFONT.QNL");
  EXPECT_TRUE(FileLineShows("BFONT.QNL"));
  EXPECT_EQ(DirEntries("."), (std::vector<std::string>{"BFONT.QNL", "FONT.QNL"}));
}

TEST_F(FileCommands, SaveOffersTheNameOfTheLastLoad) {
  const CharSet inFile = RandomSet(31);
  ASSERT_TRUE(WriteWholeFile("FONT.QNL", SetFileBytes(inFile)));
  Keys("lFONT\r");
  ASSERT_EQ(gEditor.fileName, "FONT.QNL");
  Keys("sB\r");
  EXPECT_TRUE(StatusShows("\"Save\" Successful"));
  EXPECT_TRUE(FileHolds("BFONT.QNL", SetFileBytes(inFile)));
}

TEST_F(FileCommands, LoadOffersDotQnlAndRedrawsTheViews) {
  Keys("sOTHER\r");
  const CharSet inFile = RandomSet(32);
  ASSERT_TRUE(WriteWholeFile("FONT.QNL", SetFileBytes(inFile)));
  Edit();
  PoisonViews();
  Keys("lFONT\r");  // FONTOTHER.QNL if the current name were offered
  EXPECT_TRUE(StatusShows("\"Load\" Successful"));
  EXPECT_TRUE(SameSet(*gEditor.charSet, inFile));
  EXPECT_EQ(gEditor.fileName, "FONT.QNL");
  EXPECT_TRUE(FileLineShows("FONT.QNL"));
  EXPECT_FALSE(gEditor.modified);
  EXPECT_EQ(UndoCount(gEditor.undo), 0);
  EXPECT_TRUE(ViewsShowTheSet());
  Keys("\b");
  EXPECT_TRUE(StatusShows("Can't Undo"));
}

// ".QNL" left as offered is a request to stop, not a name: even a file of
// that name is not loaded. Another case of the same letters is a name.
TEST_F(FileCommands, LoadOfTheOfferedDotQnlTouchesNoFile) {
  ASSERT_TRUE(WriteWholeFile(".QNL", SetFileBytes(RandomSet(33))));
  const CharSet lower = RandomSet(34);
  ASSERT_TRUE(WriteWholeFile(".qnl", SetFileBytes(lower)));
  const CharSet before = *gEditor.charSet;
  Keys("l\r");
  EXPECT_TRUE(StatusShows("\"Load\" Failed Or Aborted"));
  EXPECT_TRUE(SameSet(*gEditor.charSet, before));
  EXPECT_EQ(gEditor.fileName, "");

  KeysWithDeletes("l", 4, ".qnl\r");
  EXPECT_TRUE(StatusShows("\"Load\" Successful"));
  EXPECT_TRUE(SameSet(*gEditor.charSet, lower));
  EXPECT_EQ(gEditor.fileName, ".qnl");
}

struct FailedLoadCase {
  const char* what;
  const char* keys;  // after the L
  const char* file;  // created with `bytes` before the load; nullptr: none
  std::string bytes;
};

// A failed load keeps everything, the set included, but still redraws.
TEST_F(FileCommands, AFailedLoadChangesNothingButRedraws) {
  std::string badHeader = SetFileBytes(RandomSet(35));
  badHeader[40] = 0x1B;
  const FailedLoadCase cases[] = {
      {"Esc in the dialog", "FONT\x1b", nullptr, ""},
      {"no such file", "NONE\r", nullptr, ""},
      {"a wrong header", "BAD\r", "BAD.QNL", badHeader},
      {"only the header", "HEAD\r", "HEAD.QNL", SetFileHeaderBytes()},
      {"100 bytes of the set", "SHORT\r", "SHORT.QNL", SetFileBytes(RandomSet(36)).substr(0, 142)},
      {"a directory", "DIR\r", "DIR.QNL", ""},
  };
  for (const FailedLoadCase& c : cases) {
    TearDown();
    SetUp();
    if (HasFatalFailure()) return;
    if (c.file != nullptr && c.bytes.empty()) {
      ASSERT_EQ(mkdir(c.file, 0755), 0);
    } else if (c.file != nullptr) {
      ASSERT_TRUE(WriteWholeFile(c.file, c.bytes));
    }
    Keys("sKEEP\r");
    Edit();
    const CharSet before = *gEditor.charSet;
    const Rows fileLine = FileLineRows();
    PoisonViews();
    Keys(std::string("l") + c.keys);
    EXPECT_TRUE(StatusShows("\"Load\" Failed Or Aborted")) << c.what;
    EXPECT_TRUE(SameSet(*gEditor.charSet, before)) << c.what;
    EXPECT_TRUE(gEditor.modified) << c.what;
    EXPECT_EQ(UndoCount(gEditor.undo), 1) << c.what;
    EXPECT_EQ(gEditor.fileName, "KEEP.QNL") << c.what;
    EXPECT_TRUE(FileLineRows() == fileLine) << c.what;
    EXPECT_TRUE(ViewsShowTheSet()) << c.what << ": the views were not redrawn";
  }
}

// The export offers ".INC" whatever was saved or loaded, and counts as no save.
TEST_F(FileCommands, ExportOffersDotIncAndChangesNoState) {
  Keys("sFONT\r");
  Edit();
  const Rows fileLine = FileLineRows();
  Keys("xA\r");
  EXPECT_TRUE(StatusShows("\"Export\" Successful"));
  EXPECT_TRUE(FileHolds("A.INC", FormatIncludeFile(*gEditor.charSet)));
  Keys("x\r");
  EXPECT_TRUE(StatusShows("\"Export\" Successful"));
  EXPECT_TRUE(FileHolds(".INC", FormatIncludeFile(*gEditor.charSet)));
  Keys("xB\x1b");
  EXPECT_TRUE(StatusShows("\"Export\" Failed Or Aborted"));
  Keys("xNODIR\\A\r");
  EXPECT_TRUE(StatusShows("\"Export\" Failed Or Aborted"));

  EXPECT_EQ(DirEntries("."), (std::vector<std::string>{".INC", "A.INC", "FONT.QNL"}));
  EXPECT_EQ(gEditor.fileName, "FONT.QNL");
  EXPECT_TRUE(FileLineRows() == fileLine);
  EXPECT_TRUE(gEditor.modified);
  EXPECT_EQ(UndoCount(gEditor.undo), 1);
}

struct AnswerCase {
  const char* answer;
  bool replaces;
};

const AnswerCase kAnswers[] = {
    {"n", false}, {"N", false}, {"\x1b", false}, {"y", true}, {"Y", true},
};

struct OverwriteCase {
  const char* command;  // its key
  const char* title;    // its name in the status messages
  const char* file;     // what the typed name OLD becomes
  bool isSave;          // a replacing save counts as saved and takes the name
};

const OverwriteCase kOverwrites[] = {
    {"s", "Save", "OLD.QNL", true},
    {"x", "Export", "OLD.INC", false},
};

// Only Y replaces the file; any other answer keeps it, the edit, the name and
// the FileLine. An export never counts as a save, whatever the answer.
TEST_F(FileCommands, WritingOverAnExistingFileAsksFirst) {
  for (const OverwriteCase& o : kOverwrites) {
    for (const AnswerCase& a : kAnswers) {
      SCOPED_TRACE(std::string(o.title) + ", answer " + a.answer);
      TearDown();
      SetUp();
      if (HasFatalFailure()) return;
      ASSERT_TRUE(WriteWholeFile(o.file, "old"));
      Edit();
      const Rows fileLine = FileLineRows();
      Keys(std::string(o.command) + "OLD\r1" + a.answer);
      ASSERT_TRUE(ScriptDone());
      const std::string title = std::string("\"") + o.title + "\" ";
      EXPECT_TRUE(StatusShows(title + (a.replaces ? "Successful" : "Failed Or Aborted")));
      const std::string written =
          o.isSave ? SetFileBytes(*gEditor.charSet) : FormatIncludeFile(*gEditor.charSet);
      EXPECT_TRUE(FileHolds(o.file, a.replaces ? written : "old"));
      const bool saved = o.isSave && a.replaces;
      EXPECT_EQ(gEditor.modified, !saved);
      EXPECT_EQ(UndoCount(gEditor.undo), saved ? 0 : 1) << "the 1 reached the loop";
      EXPECT_EQ(gEditor.fileName, saved ? "OLD.QNL" : "");
      if (saved) {
        EXPECT_TRUE(FileLineShows("OLD.QNL"));
      } else {
        EXPECT_TRUE(FileLineRows() == fileLine);
      }
      EXPECT_EQ(DirEntries("."), std::vector<std::string>{o.file});
    }
  }
}

// A name that leads nowhere writable fails without a question (it is no
// existing file) and keeps the current name, the FileLine and the history.
TEST_F(FileCommands, AFailedSaveKeepsTheState) {
  ASSERT_EQ(mkdir("DIR.QNL", 0755), 0);
  Keys("sKEEP\r");
  Edit();
  const Rows fileLine = FileLineRows();
  // A directory at the name brings the question; Y then fails the save.
  for (const char* typed : {"NODIR\\FONT.QNL\r", "DIR.QNL\r1y", "KEEP.QNL\\X\r"}) {
    KeysWithDeletes("s", 8, typed);
    EXPECT_TRUE(StatusShows("\"Save\" Failed Or Aborted")) << typed;
    EXPECT_EQ(gEditor.fileName, "KEEP.QNL") << typed;
    EXPECT_TRUE(FileLineRows() == fileLine) << typed;
    EXPECT_TRUE(gEditor.modified) << typed;
    EXPECT_EQ(UndoCount(gEditor.undo), 1) << typed;
  }
  Keys("s\x1b");
  EXPECT_TRUE(StatusShows("\"Save\" Failed Or Aborted"));
  EXPECT_EQ(UndoCount(gEditor.undo), 1);
  EXPECT_EQ(DirEntries("."), (std::vector<std::string>{"DIR.QNL", "KEEP.QNL"}));
  EXPECT_EQ(DirEntries("DIR.QNL"), std::vector<std::string>{});
}

// The current name is the name as typed; only the host sees it mapped.
TEST_F(FileCommands, TypedPathsAndDrivesReachTheHost) {
  ASSERT_EQ(mkdir("GFX", 0755), 0);
  Keys("sGFX\\FONT\r");
  EXPECT_TRUE(StatusShows("\"Save\" Successful"));
  EXPECT_TRUE(FileHolds("GFX/FONT.QNL", SetFileBytes(*gEditor.charSet)));
  EXPECT_EQ(gEditor.fileName, "GFX\\FONT.QNL");
  EXPECT_TRUE(FileLineShows("GFX\\FONT.QNL"));

  const CharSet inFile = RandomSet(37);
  ASSERT_TRUE(WriteWholeFile("GFX/OTHER.QNL", SetFileBytes(inFile)));
  Keys("lc:GFX\\OTHER\r");
  EXPECT_TRUE(StatusShows("\"Load\" Successful"));
  EXPECT_TRUE(SameSet(*gEditor.charSet, inFile));
  EXPECT_EQ(gEditor.fileName, "c:GFX\\OTHER.QNL");
  EXPECT_TRUE(FileLineShows("c:GFX\\OTHER.QNL"));
}

// Root writes anything, so the save runs as an unprivileged user: the
// question comes, Y is answered, and the read-only file stays as it was.
TEST_F(FileCommands, SaveOverAReadOnlyFileFailsAfterYes) {
  ASSERT_EQ(chmod(dir->Path().c_str(), 0777), 0);
  ASSERT_TRUE(WriteWholeFile("OLD.QNL", "old"));
  ASSERT_TRUE(WriteWholeFile("OLD.INC", "old"));
  ASSERT_EQ(chmod("OLD.QNL", 0444), 0);
  ASSERT_EQ(chmod("OLD.INC", 0444), 0);
  Edit();
  const Rows fileLine = FileLineRows();
  EXPECT_CHILD_PASSED(RunInChild(ChildSetup::kUnprivileged, 10, [&] {
    ChildChecks checks;
    Keys("sOLD\r1y");
    checks.Check(StatusShows("\"Save\" Failed Or Aborted"), "the save did not fail");
    checks.Check(FileBytes("OLD.QNL") == "old", "the read-only set file changed");
    checks.Check(gEditor.fileName.empty(), "the current name changed");
    checks.Check(FileLineRows() == fileLine, "the FileLine changed");
    Keys("xOLD\r1y");
    checks.Check(StatusShows("\"Export\" Failed Or Aborted"), "the export did not fail");
    checks.Check(FileBytes("OLD.INC") == "old", "the read-only include file changed");
    checks.Check(gEditor.modified, "the work counts as saved");
    checks.Check(UndoCount(gEditor.undo) == 1, "no question came, or the history changed");
    checks.Check(ScriptDone() && !gPc.scriptOverrun, "the keys did not match the dialogs");
    checks.Check(DirEntries(".") == std::vector<std::string>{"OLD.INC", "OLD.QNL"},
                 "something was left beside the files");
    return checks.failures;
  }));
}

// The question comes for anything at the name, whether the editor may read
// it or not; N then leaves it as it was. The user is unprivileged, so that
// permission bits count: a file it may write but not read, a link in a
// sticky directory to another user's file, a link that leads nowhere, a
// FIFO and a directory.
TEST_F(FileCommands, AnythingAtTheNameBringsTheQuestion) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "the files of another user need root to make";
  }
  ASSERT_EQ(chmod(dir->Path().c_str(), 0777), 0);
  ASSERT_TRUE(WriteWholeFile("WO.QNL", "old"));
  ASSERT_EQ(chown("WO.QNL", 65534, 65534), 0);
  ASSERT_EQ(chmod("WO.QNL", 0200), 0);
  ASSERT_EQ(mkdir("TMP", 01777), 0);
  ASSERT_EQ(chmod("TMP", 01777), 0);
  ASSERT_TRUE(WriteWholeFile("ROOTS", "old"));
  ASSERT_EQ(chmod("ROOTS", 0600), 0);
  ASSERT_EQ(symlink("../ROOTS", "TMP/LINK.QNL"), 0);
  ASSERT_EQ(symlink("NOWHERE", "DANGLING.QNL"), 0);
  ASSERT_EQ(mkfifo("FIFO.QNL", 0666), 0);
  ASSERT_EQ(mkdir("DIR.QNL", 0777), 0);
  Edit();
  EXPECT_CHILD_PASSED(RunInChild(ChildSetup::kUnprivileged, 10, [&] {
    ChildChecks checks;
    for (const char* typed : {"WO", "TMP\\LINK", "DANGLING", "FIFO", "DIR"}) {
      const std::string label = std::string(typed) + ": ";
      Keys(std::string("s") + typed + "\r1n");
      checks.Check(ScriptDone() && !gPc.scriptOverrun, label + "no question came");
      checks.Check(StatusShows("\"Save\" Failed Or Aborted"), label + "the save did not stop");
    }
    checks.Check(DirEntries(".") == std::vector<std::string>{"DANGLING.QNL", "DIR.QNL", "FIFO.QNL",
                                                             "ROOTS", "TMP", "WO.QNL"},
                 "a file was made or removed");
    checks.Check(DirEntries("TMP") == std::vector<std::string>{"LINK.QNL"},
                 "a file was made beside the link");
    checks.Check(gEditor.modified && gEditor.fileName.empty(), "the work counts as saved");
    return checks.failures;
  }));
  EXPECT_EQ(FileBytes("WO.QNL"), "old");
  EXPECT_EQ(FileBytes("ROOTS"), "old");
}

}  // namespace
