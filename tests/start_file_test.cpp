// A set file named on the command line: its folder entered, its base name
// loaded at the end of start-up as L loads a typed name, and what that does
// to the set, the current name, the FileLine, the status line and the title;
// and the title's rule through the commands that change the name and the
// modified flag.
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <climits>
#include <string>
#include <vector>

#include "shell/editor.h"
#include "shell/recovery.h"
#include "shell/title.h"
#include "support/editor_fixture.h"
#include "support/file_test_support.h"
#include "support/scripted_pc.h"

namespace {

constexpr const char* kLoaded = "\"Load\" Successful";
constexpr const char* kFailed = "\"Load\" Failed Or Aborted";

std::string WorkingDirectory() {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) != nullptr ? path : "";
}

using StartFile = InTempDir<EditorFixture>;

// What is at the name before the start, and what the editor shows after it.
struct StartCase {
  const char* what;
  std::string name;
  std::string bytes;  // the file's bytes; "-" for no file at all
  bool loads;         // the set becomes the file's
  bool named;         // the name becomes the current one
  bool fileLine;      // the FileLine shows the name
};

TEST_F(StartFile, LoadsTheBaseNameAsLWould) {
  const CharSet fileSet = RandomSet(23);
  const std::string good = SetFileBytes(fileSet);
  const std::string longName(22, 'N');  // 26 characters with ".QNL"
  const std::vector<StartCase> cases = {
      {"a set file", "FONT.QNL", good, true, true, true},
      {"letter case kept", "font.qnl", good, true, true, true},
      {"the longest name the box holds", std::string(21, 'L') + ".QNL", good, true, true, true},
      {"a name longer than the box", longName + ".QNL", good, true, false, false},
      {"a space the box cannot type", "MY SET.QNL", good, true, false, false},
      {"a backslash, typed a separator", "A\\B.QNL", good, true, false, false},
      {"a colon, typed a drive", "C:FONT.QNL", good, true, false, false},
      {"a name that is not UTF-8", "\xff.QNL", good, true, false, false},
      {"no file: the name for S", "NEW.QNL", "-", false, true, false},
      {"no file, a name the box cannot hold", longName + ".QNL", "-", false, false, false},
      {"not a set file", "TEXT.QNL", "hello\n", false, false, false},
      {"cut short, leaving the set whole", "CUT.QNL",
       SetFileHeaderBytes() + std::string(100, '\x55'), false, false, false},
      {"an empty file", "EMPTY.QNL", "", false, false, false},
      {"the bare extension L refuses", ".QNL", good, false, false, false},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    if (c.bytes != "-") {
      ASSERT_TRUE(WriteWholeFile(c.name, c.bytes));
    }
    const Rows emptyFileLine = FileLineRows();
    LoadStartFile(c.name);
    EXPECT_TRUE(SameSet(*gEditor.charSet, c.loads ? fileSet : StartUpSet()));
    EXPECT_EQ(gEditor.fileName, c.named ? c.name : "");
    if (c.fileLine) {
      EXPECT_TRUE(FileLineShows(c.name));
    } else {
      EXPECT_TRUE(FileLineRows() == emptyFileLine) << "the FileLine was drawn";
    }
    EXPECT_TRUE(StatusShows(c.loads ? kLoaded : kFailed));
    EXPECT_FALSE(gEditor.modified);
    EXPECT_EQ(gPc.windowTitle, c.named ? c.name + " - Quarnel" : "Quarnel");
    // Nothing is written at start.
    if (c.bytes == "-") {
      EXPECT_FALSE(PathExists(c.name));
    } else {
      EXPECT_TRUE(FileHolds(c.name, c.bytes));
    }
    EXPECT_EQ(DirEntries(".").size(), c.bytes == "-" ? 0U : 1U) << DescribeEntries(".");
  }
}

// The set loaded at start is on the screen: the overview and the strip.
TEST_F(StartFile, DrawsTheLoadedSet) {
  const CharSet fileSet = RandomSet(5);
  ASSERT_TRUE(WriteWholeFile("FONT.QNL", SetFileBytes(fileSet)));
  LoadStartFile("FONT.QNL");
  const Frame shown = CurrentFrame();
  RedrawViews();
  EXPECT_TRUE(CurrentFrame() == shown) << FrameDiff(CurrentFrame(), shown);
  // And the same picture is not what the ROM font gives.
  *gEditor.charSet = StartUpSet();
  RedrawViews();
  EXPECT_FALSE(CurrentFrame() == shown);
}

// A name with no file is offered by S, which then writes it.
TEST_F(StartFile, SaveOffersTheNameWithNoFile) {
  LoadStartFile("NEW.QNL");
  Keys("4S\r");
  EXPECT_TRUE(ScriptUsedUp());
  EXPECT_TRUE(StatusShows("\"Save\" Successful"));
  CharSet expected = StartUpSet();
  SetPixel(expected, 0, 0, 0, static_cast<PixelColor>(3));
  EXPECT_TRUE(FileHolds("NEW.QNL", SetFileBytes(expected)));
  EXPECT_TRUE(FileLineShows("NEW.QNL"));
}

// A load at start is a load: nothing to undo, no unsaved work, and Esc ends
// the editor at once.
TEST_F(StartFile, LeavesNothingToUndo) {
  ASSERT_TRUE(WriteWholeFile("FONT.QNL", SetFileBytes(RandomSet(9))));
  LoadStartFile("FONT.QNL");
  Keys("\b");
  EXPECT_TRUE(StatusShows("Can't Undo"));
  Keys("\x1b");
  EXPECT_TRUE(gEditor.quit);
}

struct FolderCase {
  const char* what;
  std::string file;    // as given, under the test's directory unless absolute
  std::string folder;  // where the editor then works, under the test's directory
  std::string baseName;
};

TEST_F(StartFile, EntersTheFilesFolder) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_EQ(mkdir("sub/deeper", 0755), 0);
  const std::string top = WorkingDirectory();
  const std::vector<FolderCase> cases = {
      {"a bare name", "FONT.QNL", "", "FONT.QNL"},
      {"a relative path", "sub/FONT.QNL", "/sub", "FONT.QNL"},
      {"two folders down", "sub/deeper/A.QNL", "/sub/deeper", "A.QNL"},
      {"an absolute path", top + "/sub/B.QNL", "/sub", "B.QNL"},
      {"dots in the path", "sub/../sub/deeper/C.QNL", "/sub/deeper", "C.QNL"},
      {"a dash is a name", "sub/-", "/sub", "-"},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chdir(top.c_str()), 0);
    std::string baseName;
    ASSERT_TRUE(EnterFolderOf(c.file, baseName));
    EXPECT_EQ(baseName, c.baseName);
    EXPECT_EQ(WorkingDirectory(), top + c.folder);
  }
  ASSERT_EQ(chdir(top.c_str()), 0);
}

TEST_F(StartFile, AFolderThatCannotBeEnteredIsAnError) {
  const std::string top = WorkingDirectory();
  ASSERT_TRUE(WriteWholeFile("plain", "x"));
  for (const std::string file : {"missing/FONT.QNL", "plain/FONT.QNL"}) {
    SCOPED_TRACE(file);
    std::string baseName;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(EnterFolderOf(file, baseName));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("Quarnel: cannot enter the folder ", 0), 0U) << said;
    EXPECT_EQ(WorkingDirectory(), top);
  }
}

// The recovery copy of work on a file opened from elsewhere lands beside it.
TEST_F(StartFile, TheRecoveryCopyLivesBesideTheFile) {
  EditorFixture::TearDown();
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_TRUE(WriteWholeFile("sub/FONT.QNL", SetFileBytes(RandomSet(3))));
  const std::string top = WorkingDirectory();
  std::string baseName;
  ASSERT_TRUE(EnterFolderOf("sub/FONT.QNL", baseName));
  EditorFixture::SetUp();
  LoadStartFile(baseName);
  // An edit, then Esc and N: the copy is brought up to date before the
  // question.
  Keys("1\x1bN");
  FinishRecoveryWrites();
  EXPECT_TRUE(PathExists(top + "/sub/~QUARNEL.QNL"));
  EXPECT_FALSE(PathExists(top + "/~QUARNEL.QNL"));
  ASSERT_EQ(chdir(top.c_str()), 0);
}

TEST(TitleFor, FollowsTheNameAndTheFlag) {
  struct Case {
    const char* name;
    bool modified;
    const char* title;
  };
  const Case cases[] = {
      {"FONT.QNL", false, "FONT.QNL - Quarnel"},
      {"FONT.QNL", true, "*FONT.QNL - Quarnel"},
      {"", false, "Quarnel"},
      {"", true, "*Quarnel"},
      {"gfx\\a.qnl", false, "gfx\\a.qnl - Quarnel"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TitleFor(c.name, c.modified), c.title) << c.name << " " << c.modified;
  }
}

using Title = InTempDir<EditorFixture>;

// Each step's keys, the title after them, and whether they set it.
struct TitleStep {
  const char* keys;
  const char* title;
  bool set;
};

TEST_F(Title, FollowsSavesEditsAndLoadsAndIsSetOnlyWhenItChanges) {
  ASSERT_TRUE(WriteWholeFile("OTHER.QNL", SetFileBytes(RandomSet(2))));
  EXPECT_EQ(gPc.windowTitle, "Quarnel");
  const TitleStep steps[] = {
      {"1", "*Quarnel", true},
      {"2", "*Quarnel", false},
      {"\x04\x04", "*Quarnel", false},  // keys that do nothing
      {"SFONT\r", "FONT.QNL - Quarnel", true},
      {"C", "FONT.QNL - Quarnel", false},
      {"3", "*FONT.QNL - Quarnel", true},
      {"\b", "*FONT.QNL - Quarnel", false},  // undo is unsaved work too
      {"S\rY", "FONT.QNL - Quarnel", true},
      {"LOTHER\r", "OTHER.QNL - Quarnel", true},
      {"N", "*OTHER.QNL - Quarnel", true},
      {"S\x1b", "*OTHER.QNL - Quarnel", false},  // a save given up
  };
  for (const TitleStep& s : steps) {
    SCOPED_TRACE(s.keys);
    const int setsBefore = gPc.titleSets;
    Keys(s.keys);
    ASSERT_TRUE(ScriptUsedUp());
    EXPECT_EQ(gPc.windowTitle, s.title);
    EXPECT_EQ(gPc.titleSets - setsBefore, s.set ? 1 : 0);
  }
}

// An earlier run's copy is named in the title until a save or a load takes
// the title back; edits meanwhile leave the notice.
TEST_F(Title, TheRecoveryNoticeHoldsUntilASaveOrALoad) {
  EditorFixture::TearDown();
  ASSERT_TRUE(WriteWholeFile("~QUARNEL.QNL", SetFileBytes(RandomSet(8)) + "A.QNL"));
  ASSERT_TRUE(WriteWholeFile("FONT.QNL", SetFileBytes(RandomSet(4))));
  ::testing::internal::CaptureStderr();
  EditorFixture::SetUp();
  ::testing::internal::GetCapturedStderr();
  const std::string notice = "Quarnel - unsaved work from an earlier run is in ~QUARNEL-1.QNL";
  ASSERT_EQ(gPc.windowTitle, notice);
  // A load at start leaves it too: the notice is the only place a user who
  // opened the file from a file manager learns of the copy.
  LoadStartFile("FONT.QNL");
  EXPECT_EQ(gPc.windowTitle, notice);
  Keys("1N");
  EXPECT_EQ(gPc.windowTitle, notice);
  Keys("L\x1b");  // a load given up
  EXPECT_EQ(gPc.windowTitle, notice);
  Keys("S\rY");
  EXPECT_EQ(gPc.windowTitle, "FONT.QNL - Quarnel");
  Keys("1");
  EXPECT_EQ(gPc.windowTitle, "*FONT.QNL - Quarnel");
}

}  // namespace
