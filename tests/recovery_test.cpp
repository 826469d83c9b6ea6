// The recovery copy through the command loop on the scripted PC, whose clock
// is virtual: when the copy is written (a second after the first edit it does
// not hold, in the loop and in dialogs, at once before the exit question and
// on a fault), what it holds, what removes it, what an earlier run's copy
// becomes at start, and that nothing of anyone else's is ever written
// through: another editor's copy, or a link.
//
// Each write of the copy is seen through the file keeper, which the desktop
// leaves unset: it is told of every committed write with its bytes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/host_file.h"
#include "files/recovery_file.h"
#include "files/set_file.h"
#include "pc/keys.h"
#include "shell/editor.h"
#include "shell/recovery.h"
#include "support/editor_fixture.h"
#include "support/file_test_support.h"
#include "support/scripted_pc.h"

namespace {

constexpr const char* kCopy = "~QUARNEL.QNL";

struct CopyWrite {
  std::string target;
  std::string bytes;
  int64_t atMs = 0;  // on the scripted PC's clock
  // Whether the file the name led to was locked when the keeper was told:
  // the old copy before a rename over it, the new one once a name is claimed.
  bool locked = false;
};

bool LockedByAnother(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return locked;
}

struct KeeperLog {
  bool refuse = false;
  bool refuseMoves = false;
  std::vector<CopyWrite> writes;
};
KeeperLog gLog;

bool RefusingMover(const std::string& /*from*/, const std::string& /*to*/) {
  return !gLog.refuseMoves;
}

// A gate in the copy's writes, the writer thread's: while it is closed a
// write of the copy stops in the keeper, as it would in a slow fsync. What
// passes it and what is removed is logged in order.
struct CopyGate {
  std::mutex lock;
  std::condition_variable opened;
  bool closed = false;
  bool used = false;  // closed at some time: the loop's clock is then not the writer's to read
  std::vector<std::string> events;
};
CopyGate gGate;

bool IsCopyName(const std::string& path) { return path.rfind("~QUARNEL", 0) == 0; }

void CloseTheGate() {
  const std::lock_guard<std::mutex> hold(gGate.lock);
  gGate.closed = gGate.used = true;
}

void OpenTheGate() {
  const std::lock_guard<std::mutex> hold(gGate.lock);
  gGate.closed = false;
  gGate.opened.notify_all();
}

bool GateClosed() {
  const std::lock_guard<std::mutex> hold(gGate.lock);
  return gGate.closed;
}

bool LoggingKeeper(const std::string& target, const void* data, std::size_t size) {
  std::unique_lock<std::mutex> hold(gGate.lock);
  if (IsCopyName(target)) {
    gGate.opened.wait(hold, [] { return !gGate.closed; });
  }
  gGate.events.push_back("kept " + target);
  gLog.writes.push_back({target, std::string(static_cast<const char*>(data), size),
                         gGate.used ? -1 : gPc.clockMs, LockedByAnother(target)});
  return !gLog.refuse;
}

void LoggingForgetter(const std::string& path) {
  const std::lock_guard<std::mutex> hold(gGate.lock);
  gGate.events.push_back("removed " + path);
}

class Recovery : public InTempDir<EditorFixture> {
 protected:
  void SetUp() override {
    gLog = KeeperLog{};
    gGate.closed = gGate.used = false;
    gGate.events.clear();
    SetFileKeeper({LoggingKeeper, LoggingForgetter, RefusingMover});
    InTempDir<EditorFixture>::SetUp();
    WaitForTheWriterAtEachKey();
  }
  void TearDown() override {
    InTempDir<EditorFixture>::TearDown();
    SetFileKeeper({});
  }

  // The editor ended and started again in the same directory, as a new run
  // would; what start-up wrote to stderr.
  std::string StartAgain() {
    ::testing::internal::CaptureStdout();
    ShutDown();
    ::testing::internal::GetCapturedStdout();
    ResetScriptedPc();
    gLog.writes.clear();
    ::testing::internal::CaptureStderr();
    int exitCode = -1;
    EXPECT_TRUE(StartUp(exitCode));
    WaitForTheWriterAtEachKey();
    return ::testing::internal::GetCapturedStderr();
  }

  // The copy is written beside the loop. Waiting for it before each key makes
  // each test's files and stderr what they would be at that key on a disk
  // that is never slow.
  static void WaitForTheWriterAtEachKey() { gPc.onRead = FinishRecoveryWrites; }

  // Leaves the directory empty; a copy the editor holds goes too.
  static void EmptyTheDirectory() {
    for (const std::string& name : DirEntries(".")) {
      unlink(name.c_str());
    }
  }

  // Keys typed `afterMs` after those before them.
  void KeysAfter(int64_t afterMs, std::string_view bytes) {
    PassTime(afterMs);
    Keys(bytes);
  }

  // The bytes a save of the set as it is now writes, with the name the work
  // belongs to after them.
  static std::string CopyOfTheSet(const std::string& belongsTo = "") {
    return SetFileBytes(*gEditor.charSet) + belongsTo;
  }
};

// A cursor move is no edit: however long the editor then waits, nothing is
// written. After an edit the copy comes a second later, not before.
TEST_F(Recovery, TheCopyIsDueOnlyASecondAfterAnEdit) {
  Extended(kScanRight);
  PassTime(60000);
  Extended(kScanDown);
  EXPECT_TRUE(gLog.writes.empty());
  EXPECT_FALSE(PathExists(kCopy));

  Keys("1");  // at 60 s
  KeysAfter(999, " ");
  EXPECT_TRUE(gLog.writes.empty()) << "written before a second had passed";
  PassTime(2);
  Extended(kScanLeft);  // at 61.001 s: the wait for it ran out at 61 s
  ASSERT_EQ(gLog.writes.size(), 1u);
  EXPECT_EQ(gLog.writes[0].target, kCopy);
  EXPECT_EQ(gLog.writes[0].atMs, 61000);
  EXPECT_TRUE(gLog.writes[0].locked) << "the name was claimed unlocked";
  EXPECT_TRUE(FileHolds(kCopy, CopyOfTheSet()));
  // The start of another editor in this directory leaves it where it is.
  KeptRecoveryFile kept;
  EXPECT_FALSE(KeepEarlierRecoveryFile(kept));
  EXPECT_TRUE(FileHolds(kCopy, CopyOfTheSet()));
}

// A stroke of the pointer is work for the copy dot by dot: the copy comes a
// second after the press while the button stays down, and again a second
// after a dot set once that copy was written, each holding the dots set so
// far; the pointer resting between events is the loop's wait.
TEST_F(Recovery, AStrokeIsWorkForTheCopyDotByDot) {
  CharSet firstDots = *gEditor.charSet;
  CharSet allDots = *gEditor.charSet;
  // Dots 0..3 and 0..6 of character 0's first row, in the brush's Color 4:
  // both planes' bits, the leftmost dot bit 7.
  firstDots.bytes[0] |= 0xF0;
  firstDots.bytes[1] |= 0xF0;
  allDots.bytes[0] |= 0xFE;
  allDots.bytes[1] |= 0xFE;
  PushPress(PointerButton::kLeft, 145, 145);  // dot (0, 0) at 0 s
  PassTime(600);
  PushMove(157, 145);  // dot (3, 0)
  PassTime(700);
  PushMove(169, 145);  // dot (6, 0) at 1.3 s
  PassTime(2700);
  PushRelease(PointerButton::kLeft, 169, 145);  // at 4 s
  RunScript();
  ASSERT_TRUE(ScriptUsedUp());
  ASSERT_EQ(gLog.writes.size(), 2u);
  EXPECT_EQ(gLog.writes[0].atMs, 1000);
  EXPECT_EQ(gLog.writes[0].bytes, SetFileBytes(firstDots));
  EXPECT_EQ(gLog.writes[1].atMs, 2300);
  EXPECT_EQ(gLog.writes[1].bytes, SetFileBytes(allDots));
  EXPECT_TRUE(FileHolds(kCopy, CopyOfTheSet()));
}

struct TypingCase {
  const char* what;
  int keys;
  int64_t spacingMs;
  std::size_t fewestWrites;
  std::size_t mostWrites;
};

// A burst writes once; steady drawing about once a second. The copy then
// holds the set as the last key left it.
TEST_F(Recovery, ABurstWritesOnceAndSteadyDrawingOnceASecond) {
  const TypingCase cases[] = {
      {"1,000 keys within a second", 1000, 0, 1, 1},
      {"1,000 keys, one a millisecond", 1000, 1, 1, 1},
      {"an edit every 100 ms for 10 s", 100, 100, 9, 11},
      {"an edit every 30 ms for 10 s", 334, 30, 9, 11},
  };
  for (const TypingCase& c : cases) {
    StartAgain();
    for (int k = 0; k < c.keys; ++k) {
      PassTime(c.spacingMs);
      PushKey(static_cast<uint8_t>("1234"[k % 4]));
      PushExtended(k % 2 ? kScanRight : kScanDown);
    }
    RunScript();
    KeysAfter(5000, "C");  // copies the character: no edit
    EXPECT_GE(gLog.writes.size(), c.fewestWrites) << c.what;
    EXPECT_LE(gLog.writes.size(), c.mostWrites) << c.what;
    EXPECT_TRUE(FileHolds(kCopy, CopyOfTheSet())) << c.what;
    for (std::size_t i = 1; i < gLog.writes.size(); ++i) {
      EXPECT_GE(gLog.writes[i].atMs - gLog.writes[i - 1].atMs, 1000) << c.what;
      EXPECT_TRUE(gLog.writes[i].locked) << c.what << ": the copy was unlocked at a write";
    }
  }
}

// A dialog waiting for a key is no reason to wait with the copy: the name box
// and the overwrite question both let it be written.
TEST_F(Recovery, TheCopyIsWrittenWhileADialogWaits) {
  ASSERT_TRUE(WriteWholeFile("OLD.QNL", "old"));
  Keys("n");
  PushKeys("sOLD");
  PassTime(1500);
  PushKeys("\r");  // the name typed; the question comes
  Keys("\x1b");    // no replace
  ASSERT_EQ(gLog.writes.size(), 1u);
  EXPECT_EQ(gLog.writes[0].atMs, 1000);
  EXPECT_TRUE(FileHolds(kCopy, CopyOfTheSet()));

  Keys("n");
  PushKeys("sOLD\r");
  PassTime(3000);
  Keys("n");  // the question waited three seconds
  ASSERT_EQ(gLog.writes.size(), 2u);
  EXPECT_EQ(gLog.writes[1].atMs, 2500);
  EXPECT_TRUE(FileHolds(kCopy, CopyOfTheSet()));
  EXPECT_TRUE(FileHolds("OLD.QNL", "old"));
}

// Esc is how a SIGTERM arrives at a logout, and nobody may answer: the copy
// is brought up to date before the question is asked.
TEST_F(Recovery, EscWritesTheCopyBeforeItAsks) {
  Keys("4");
  bool heldAtTheQuestion = false;
  gPc.onRead = [&] {
    FinishRecoveryWrites();
    if (gEditor.quit || heldAtTheQuestion) return;
    heldAtTheQuestion = FileBytes(kCopy) == CopyOfTheSet();
  };
  PassTime(10);
  Keys("\x1bn");
  WaitForTheWriterAtEachKey();
  EXPECT_TRUE(heldAtTheQuestion);
  ASSERT_EQ(gLog.writes.size(), 1u);
  EXPECT_EQ(gLog.writes[0].atMs, 10);
  EXPECT_FALSE(gEditor.quit);
  // Nothing new to hold: the next Esc writes nothing.
  Keys("\x1bn");
  EXPECT_EQ(gLog.writes.size(), 1u);

  // A write that failed is tried again before the question.
  gLog.refuse = true;
  ::testing::internal::CaptureStderr();
  Keys("3");
  KeysAfter(1500, "C");
  ::testing::internal::GetCapturedStderr();
  gLog.refuse = false;
  Keys("\x1bn");
  ASSERT_EQ(gLog.writes.size(), 3u);
  EXPECT_TRUE(FileHolds(kCopy, CopyOfTheSet()));
}

struct EndingCase {
  const char* what;
  const char* keys;  // after an edit and the copy's write
  std::vector<std::string> left;
};

// A save holds the work and a discarding exit gives it up: the copy goes.
// Everything else that leaves the work unsaved keeps it.
TEST_F(Recovery, ASaveOrADiscardingExitRemovesTheCopy) {
  const EndingCase cases[] = {
      {"a save", "sNEW\r", {"NEW.QNL", "OLD.QNL"}},
      {"Esc and Y", "\x1by", {"OLD.QNL"}},
      {"Esc and N", "\x1bn", {"OLD.QNL", kCopy}},
      {"an export", "xNEW\r", {"NEW.INC", "OLD.QNL", kCopy}},
      {"a save given up", "sNEW\x1b", {"OLD.QNL", kCopy}},
      {"a save that would not replace", "sOLD\rn", {"OLD.QNL", kCopy}},
  };
  for (const EndingCase& c : cases) {
    EmptyTheDirectory();
    StartAgain();
    ASSERT_TRUE(WriteWholeFile("OLD.QNL", "old"));
    Keys("3");
    KeysAfter(1500, "2");
    ASSERT_TRUE(PathExists(kCopy)) << c.what;
    Keys(c.keys);
    EXPECT_EQ(DirEntries("."), c.left) << c.what;
  }
}

// A load replaces the set without asking, so the work it replaced must not
// be lost to the next write of the copy: it is kept under a name of its own,
// which stderr and the title name, and later edits get a copy of their own.
TEST_F(Recovery, ALoadKeepsTheWorkItReplaced) {
  const CharSet inFile = RandomSet(61);
  ASSERT_TRUE(WriteWholeFile("FONT.QNL", SetFileBytes(inFile)));
  Keys("sMINE\r");
  Keys("1");
  const std::string beforeTheLoad = CopyOfTheSet("MINE.QNL");
  // Typed ahead of the copy's due time: the load must write it first.
  ::testing::internal::CaptureStderr();
  KeysAfter(10, "lFONT\r");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Quarnel: unsaved work from before the load, on MINE.QNL, is in ~QUARNEL-1.QNL; "
            "L loads it.\n");
  EXPECT_EQ(gPc.windowTitle, "Quarnel - unsaved work from before the load is in ~QUARNEL-1.QNL");
  EXPECT_TRUE(FileHolds("~QUARNEL-1.QNL", beforeTheLoad));
  EXPECT_FALSE(PathExists(kCopy));
  Keys("2");
  KeysAfter(1500, "C");
  EXPECT_TRUE(FileHolds(kCopy, CopyOfTheSet("FONT.QNL")));
  EXPECT_TRUE(FileHolds("~QUARNEL-1.QNL", beforeTheLoad));
}

// Where the work before a load cannot be moved aside, it stays where it is,
// and the line says so: the next copy takes another name.
TEST_F(Recovery, ALoadThatCannotMoveTheCopyLeavesItAndSaysWhere) {
  ASSERT_TRUE(WriteWholeFile("FONT.QNL", SetFileBytes(RandomSet(66))));
  Keys("1");
  const std::string beforeTheLoad = CopyOfTheSet();
  gLog.refuseMoves = true;
  ::testing::internal::CaptureStderr();
  Keys("lFONT\r");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Quarnel: unsaved work from before the load, on a set never saved, is in "
            "~QUARNEL.QNL; L loads it.\n");
  Keys("2");
  KeysAfter(1500, "C");
  EXPECT_TRUE(FileHolds(kCopy, beforeTheLoad));
  EXPECT_TRUE(FileHolds("~QUARNEL-1.QNL", CopyOfTheSet("FONT.QNL")));
}

// Writing the copy is never the user's failure: the screen and the loop go on
// as they would have, and stderr says so once, however often it fails.
TEST_F(Recovery, ACopyThatCannotBeWrittenIsReportedOnce) {
  Frame frames[2];
  for (const bool refuse : {false, true}) {
    StartAgain();
    EmptyTheDirectory();
    gLog.refuse = refuse;
    ::testing::internal::CaptureStderr();
    Keys("1");
    KeysAfter(1500, "2");
    KeysAfter(1500, "3");
    PassTime(1500);
    Extended(kScanRight);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(gLog.writes.size(), 3u) << refuse;
    frames[refuse] = CurrentFrame();
    if (!refuse) continue;
    EXPECT_EQ(said, "Quarnel: could not keep unsaved work in ~QUARNEL.QNL: Input/output error\n");
    EXPECT_EQ(DirEntries("."), std::vector<std::string>{});
  }
  EXPECT_TRUE(frames[0] == frames[1]) << "the screen showed the failure";
}

struct HeldWriteCase {
  const char* what;
  const char* keys;  // while the copy's write is held
  std::vector<std::string> left;
  std::string keptBeforeTheLoad;  // what ~QUARNEL-1.QNL then holds, if anything
  bool fault = false;             // a lost display instead of keys
};

// A write of the copy that takes long (a slow disk's fsync) holds up no key:
// the keys after it are handled while it is held. What then touches the copy
// waits for that write, so that a late write never brings a removed copy
// back, nor misses the work a load keeps aside or a fault's last write.
TEST_F(Recovery, ASlowWriteHoldsUpNoKey) {
  const CharSet inFile = RandomSet(71);
  const HeldWriteCase cases[] = {
      {"a save", "sNEW\r", {"FONT.QNL", "NEW.QNL"}, ""},
      {"Esc and Y", "\x1by", {"FONT.QNL"}, ""},
      {"a load", "lFONT\r", {"FONT.QNL", "~QUARNEL-1.QNL"}, "the set before the load"},
      {"a lost display", "", {"FONT.QNL", kCopy}, "", true},
  };
  for (const HeldWriteCase& c : cases) {
    EmptyTheDirectory();
    StartAgain();
    gGate.events.clear();
    ASSERT_TRUE(WriteWholeFile("FONT.QNL", SetFileBytes(inFile)));
    Keys("1");
    KeysAfter(1500, "C");  // the first copy, written at once
    ASSERT_TRUE(FileHolds(kCopy, CopyOfTheSet())) << c.what;
    const std::string first = CopyOfTheSet();

    CloseTheGate();
    gPc.onRead = nullptr;
    // Opens the gate, at the latest, long after any key could have been
    // handled; keys that had to wait for it come too late.
    std::thread watchdog([] {
      {
        std::unique_lock<std::mutex> hold(gGate.lock);
        gGate.opened.wait_for(hold, std::chrono::seconds(5), [] { return !gGate.closed; });
      }
      OpenTheGate();
    });
    KeysAfter(10, "3");
    KeysAfter(1500, "C");  // the second copy is due: its write is held
    Extended(kScanRight);
    KeysAfter(10, "4");
    KeysAfter(1500, "C");  // due again while the first is held
    Extended(kScanDown);
    KeysAfter(10, "2");
    const bool handledWhileHeld = GateClosed();
    EXPECT_TRUE(handledWhileHeld) << c.what << ": the keys waited for the copy's write";
    EXPECT_TRUE(ScriptUsedUp()) << c.what;
    EXPECT_EQ(GetPixel(*gEditor.charSet, 0, 0, 0), 2) << c.what;
    EXPECT_EQ(GetPixel(*gEditor.charSet, 0, 1, 0), 3) << c.what;
    EXPECT_EQ(GetPixel(*gEditor.charSet, 0, 1, 1), 1) << c.what;
    EXPECT_TRUE(FileHolds(kCopy, first)) << c.what << ": the held write landed";
    const std::string beforeTheLoad = CopyOfTheSet();

    // The gate opens while what comes next waits for the write.
    std::thread opener([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      OpenTheGate();
    });
    ::testing::internal::CaptureStderr();
    if (c.fault) {
      gPc.faultHandler("lost its connection to the display: Broken pipe");
    } else {
      Keys(c.keys);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    opener.join();
    watchdog.join();
    FinishRecoveryWrites();
    EXPECT_EQ(DirEntries("."), c.left) << c.what;
    if (!c.keptBeforeTheLoad.empty()) {
      EXPECT_TRUE(FileHolds("~QUARNEL-1.QNL", beforeTheLoad)) << c.what;
    }
    if (c.fault) {
      EXPECT_EQ(said,
                "Quarnel lost its connection to the display: Broken pipe; unsaved work is in "
                "~QUARNEL.QNL\n");
      EXPECT_TRUE(FileHolds(kCopy, beforeTheLoad))
          << c.what << ": the last edit is not in the copy";
    }
    // Whatever removed the copy came after the held write was through.
    const std::vector<std::string>& events = gGate.events;
    const auto removed = std::find(events.begin(), events.end(), std::string("removed ") + kCopy);
    EXPECT_NE(std::find(events.begin(), removed, std::string("kept ") + kCopy), removed)
        << c.what << ": the copy was removed before its held write was through";
    WaitForTheWriterAtEachKey();
  }
}

struct FaultCase {
  const char* what;
  const char* keys;  // before the fault; no time passes
  bool refuse;       // the copy cannot be written
  const char* line;  // what stderr then holds
  bool copy;
};

// On a lost display or a hang-up the program ends: the copy is written at
// once, and the one line says where the work is.
TEST_F(Recovery, AFaultWritesTheCopyAtOnceAndNamesIt) {
  const FaultCase cases[] = {
      {"unsaved work", "4", false,
       "Quarnel lost its connection to the display: Broken pipe; unsaved work is in "
       "~QUARNEL.QNL\n",
       true},
      {"no unsaved work", "", false, "Quarnel lost its connection to the display: Broken pipe\n",
       false},
      {"work saved", "4sFONT\r", false, "Quarnel lost its connection to the display: Broken pipe\n",
       false},
      {"no copy possible", "4", true,
       "Quarnel lost its connection to the display: Broken pipe; unsaved work could not be kept "
       "in ~QUARNEL.QNL: Input/output error\n",
       false},
  };
  for (const FaultCase& c : cases) {
    EmptyTheDirectory();
    StartAgain();
    gLog.refuse = c.refuse;
    Keys(c.keys);
    ASSERT_NE(gPc.faultHandler, nullptr);
    ::testing::internal::CaptureStderr();
    gPc.faultHandler("lost its connection to the display: Broken pipe");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line) << c.what;
    EXPECT_EQ(PathExists(kCopy), c.copy) << c.what;
    if (c.copy) {
      EXPECT_TRUE(FileHolds(kCopy, CopyOfTheSet())) << c.what;
    }
  }
}

// A copy an earlier run left, which no running editor holds, is kept under the
// first free numbered name; stderr and the title say where and whose it is.
TEST_F(Recovery, AnEarlierRunsCopyIsKeptUnderTheNextFreeName) {
  const std::string earlier = SetFileBytes(RandomSet(62)) + "FONT.QNL";
  ASSERT_TRUE(WriteWholeFile(kCopy, earlier));
  ASSERT_TRUE(WriteWholeFile("~QUARNEL-1.QNL", "kept before"));
  EXPECT_EQ(StartAgain(),
            "Quarnel: unsaved work from an earlier run, on FONT.QNL, is in ~QUARNEL-2.QNL; "
            "L loads it.\n");
  EXPECT_EQ(gPc.windowTitle, "Quarnel - unsaved work from an earlier run is in ~QUARNEL-2.QNL");
  EXPECT_EQ(DirEntries("."), (std::vector<std::string>{"~QUARNEL-1.QNL", "~QUARNEL-2.QNL"}));
  EXPECT_TRUE(FileHolds("~QUARNEL-2.QNL", earlier));
  EXPECT_TRUE(FileHolds("~QUARNEL-1.QNL", "kept before"));

  // L loads it like any set file.
  Keys("l~QUARNEL-2\r");
  EXPECT_TRUE(StatusShows("\"Load\" Successful"));
  EXPECT_TRUE(SameSet(*gEditor.charSet, RandomSet(62)));

  // A set never saved says so; a name that is no text comes out harmless.
  ASSERT_TRUE(WriteWholeFile(kCopy, SetFileBytes(RandomSet(63))));
  EXPECT_EQ(StartAgain(),
            "Quarnel: unsaved work from an earlier run, on a set never saved, is in "
            "~QUARNEL-3.QNL; L loads it.\n");
  ASSERT_TRUE(WriteWholeFile(kCopy, SetFileBytes(RandomSet(64)) + "A\n\x1b[2J"));
  EXPECT_EQ(StartAgain(),
            "Quarnel: unsaved work from an earlier run, on A??[2J, is in ~QUARNEL-4.QNL; "
            "L loads it.\n");
  EXPECT_EQ(StartAgain(), "") << "nothing left to keep";
  EXPECT_EQ(gPc.windowTitle, "Quarnel");
}

// The name an earlier run's copy belongs to is outside text: a backslash in
// it is shown doubled, so that a name cannot pass for an escaped control
// character, and bytes that are no printable ASCII stay '?'.
TEST_F(Recovery, TheNameAnEarlierCopyBelongsToIsShownEscaped) {
  struct Case {
    std::string belongsTo;
    const char* line;
  };
  const Case cases[] = {
      {"A\\x1b[2J.QNL",
       "Quarnel: unsaved work from an earlier run, on A\\\\x1b[2J.QNL, is in ~QUARNEL-1.QNL; "
       "L loads it.\n"},
      {"\\u2028\xe2\x80\xa8\\.QNL",
       "Quarnel: unsaved work from an earlier run, on \\\\u2028???\\\\.QNL, is in ~QUARNEL-2.QNL; "
       "L loads it.\n"},
  };
  int kept = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.belongsTo);
    ASSERT_TRUE(WriteWholeFile(kCopy, SetFileBytes(RandomSet(67)) + c.belongsTo));
    EXPECT_EQ(StartAgain(), c.line);
    EXPECT_EQ(gPc.windowTitle, "Quarnel - unsaved work from an earlier run is in ~QUARNEL-" +
                                   std::to_string(++kept) + ".QNL");
  }
}

struct NumberedCase {
  const char* what;
  int lastNumber;                 // ~QUARNEL-1.QNL .. this one are there
  std::vector<int> missing;       // numbers among them that are not
  std::vector<std::string> more;  // other names beside them
  const char* kept;               // where an earlier run's copy goes
  const char* ours;               // where new work goes, ~QUARNEL.QNL held by another
};

// However many copies were kept before, the earlier run's copy finds the
// lowest free number, and so does new work when ~QUARNEL.QNL is another
// editor's. Names that only look numbered, spelt another way, take no number.
TEST_F(Recovery, ThousandsOfKeptCopiesLeaveTheNextNumberFree) {
  const NumberedCase cases[] = {
      {"3,000 names", 3000, {}, {}, "~QUARNEL-3001.QNL", "~QUARNEL-3002.QNL"},
      {"a gap among 3,000", 3000, {1700, 2999}, {}, "~QUARNEL-1700.QNL", "~QUARNEL-2999.QNL"},
      {"names spelt otherwise",
       2000,
       {1},
       {"~QUARNEL-01.QNL", "~QUARNEL-+2001.QNL", "~quarnel-1.qnl", "~QUARNEL-1.QNL.bak",
        "~QUARNEL-99999999999999999999.QNL"},
       "~QUARNEL-1.QNL",
       "~QUARNEL-2001.QNL"},
  };
  for (const NumberedCase& c : cases) {
    EmptyTheDirectory();
    for (int n = 1; n <= c.lastNumber; ++n) {
      if (std::find(c.missing.begin(), c.missing.end(), n) == c.missing.end()) {
        ASSERT_TRUE(WriteWholeFile("~QUARNEL-" + std::to_string(n) + ".QNL", "kept"));
      }
    }
    for (const std::string& name : c.more) {
      ASSERT_TRUE(WriteWholeFile(name, "other"));
    }
    const std::string earlier = SetFileBytes(RandomSet(67));
    ASSERT_TRUE(WriteWholeFile(kCopy, earlier));
    EXPECT_EQ(StartAgain(), std::string("Quarnel: unsaved work from an earlier run, on a set never "
                                        "saved, is in ") +
                                c.kept + "; L loads it.\n")
        << c.what;
    EXPECT_TRUE(FileHolds(c.kept, earlier)) << c.what;

    // ~QUARNEL.QNL is another running editor's: new work takes a number too.
    const std::string theirs = SetFileBytes(RandomSet(68));
    ASSERT_TRUE(WriteWholeFile(kCopy, theirs));
    const int theirLock = open(kCopy, O_RDONLY);
    ASSERT_GE(theirLock, 0);
    ASSERT_EQ(flock(theirLock, LOCK_EX | LOCK_NB), 0);
    Keys("1");
    KeysAfter(1500, "C");
    EXPECT_TRUE(FileHolds(c.ours, CopyOfTheSet())) << c.what;
    EXPECT_TRUE(FileHolds(kCopy, theirs)) << c.what;
    for (const std::string& name : c.more) {
      EXPECT_TRUE(FileHolds(name, "other")) << c.what << ": " << name;
    }
    close(theirLock);
  }
}

struct SavedCopyCase {
  const char* what;
  std::string named;  // what the file the copy names holds; empty: no such file
  const char* belongsTo;
  bool kept;
};

// An earlier run's copy whose set is already in the file it names holds no
// unsaved work: an editor killed right after its save left it. It goes
// without a word. Any doubt keeps it.
TEST_F(Recovery, AnEarlierCopyOfWorkAlreadySavedGoesQuietly) {
  const CharSet work = RandomSet(69);
  const std::string saved = SetFileBytes(work);
  std::string otherCase = saved;
  otherCase[0] = 'g';  // the header's letters are read without regard to case
  const SavedCopyCase cases[] = {
      {"the same set", saved, "FONT.QNL", false},
      {"the same set, more bytes after it", saved + "tail", "FONT.QNL", false},
      {"the same set, the header in other letters", otherCase, "FONT.QNL", false},
      {"the same set, named through a drive and a backslash", saved, "A:SUB\\FONT.QNL", false},
      {"another set", SetFileBytes(RandomSet(70)), "FONT.QNL", true},
      {"one dot changed",
       [&] {
         std::string one = saved;
         one[kSetFileHeaderBytes + 100] ^= 1;
         return one;
       }(),
       "FONT.QNL", true},
      {"a file cut short", saved.substr(0, saved.size() - 1), "FONT.QNL", true},
      {"no set file", "not a set", "FONT.QNL", true},
      {"no such file", "", "FONT.QNL", true},
      {"a set never saved", "", "", true},
      {"the copy naming itself", "", kCopy, true},
  };
  for (const SavedCopyCase& c : cases) {
    unlink("SUB/FONT.QNL");
    rmdir("SUB");
    EmptyTheDirectory();
    const std::string path = HostPath(c.belongsTo);
    if (path.find('/') != std::string::npos) {
      ASSERT_EQ(mkdir("SUB", 0755), 0);
    }
    if (!c.named.empty()) {
      ASSERT_TRUE(WriteWholeFile(path, c.named)) << c.what;
    }
    const std::string copy = saved + c.belongsTo;
    ASSERT_TRUE(WriteWholeFile(kCopy, copy));
    const std::string said = StartAgain();
    std::vector<std::string> left;
    if (!c.named.empty() && path.find('/') == std::string::npos) left.push_back(path);
    if (path.find('/') != std::string::npos) left.push_back("SUB");
    if (c.kept) left.push_back("~QUARNEL-1.QNL");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(DirEntries("."), left) << c.what;
    if (c.kept) {
      EXPECT_TRUE(FileHolds("~QUARNEL-1.QNL", copy)) << c.what;
      EXPECT_NE(said, "") << c.what;
      EXPECT_EQ(gPc.windowTitle, "Quarnel - unsaved work from an earlier run is in ~QUARNEL-1.QNL")
          << c.what;
    } else {
      EXPECT_EQ(said, "") << c.what;
      EXPECT_EQ(gPc.windowTitle, "Quarnel") << c.what;
    }
    if (!c.named.empty()) {
      EXPECT_TRUE(FileHolds(path, c.named)) << c.what;
    }
  }
  unlink("SUB/FONT.QNL");
  rmdir("SUB");
}

// Two editors in one directory: each keeps its own copy, and the second one
// neither moves nor writes the first one's.
TEST_F(Recovery, AnotherEditorsCopyIsLeftAlone) {
  const std::string theirs = SetFileBytes(RandomSet(65));
  ASSERT_TRUE(WriteWholeFile(kCopy, theirs));
  const int theirLock = open(kCopy, O_RDONLY);
  ASSERT_GE(theirLock, 0);
  ASSERT_EQ(flock(theirLock, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(StartAgain(), "");
  Keys("1");
  KeysAfter(1500, "C");
  EXPECT_TRUE(FileHolds(kCopy, theirs));
  EXPECT_TRUE(FileHolds("~QUARNEL-1.QNL", SetFileBytes(*gEditor.charSet)));
  Keys("\x1by");
  EXPECT_EQ(DirEntries("."), std::vector<std::string>{kCopy});
  close(theirLock);
}

// Links at the copy's name, there at start or put there later: nothing is
// written through them, and they stay links.
TEST_F(Recovery, NoCopyIsWrittenThroughALink) {
  ASSERT_TRUE(WriteWholeFile("VICTIM", "precious"));
  ASSERT_EQ(symlink("VICTIM", kCopy), 0);
  ASSERT_EQ(symlink("MISSING", "~QUARNEL-1.QNL"), 0);
  EXPECT_EQ(StartAgain(), "");
  Keys("1");
  KeysAfter(1500, "C");
  EXPECT_TRUE(FileHolds("~QUARNEL-2.QNL", CopyOfTheSet()));

  // The copy's own name taken over by a link while the editor runs.
  ASSERT_EQ(unlink("~QUARNEL-2.QNL"), 0);
  ASSERT_EQ(symlink("VICTIM", "~QUARNEL-2.QNL"), 0);
  KeysAfter(10, "3");
  KeysAfter(1500, "C");
  EXPECT_TRUE(FileHolds("VICTIM", "precious"));
  EXPECT_TRUE(FileHolds("~QUARNEL-3.QNL", CopyOfTheSet()));
  for (const char* link : {kCopy, "~QUARNEL-1.QNL", "~QUARNEL-2.QNL"}) {
    struct stat info {};
    EXPECT_TRUE(lstat(link, &info) == 0 && S_ISLNK(info.st_mode)) << link;
  }
  // The exit removes only its own copy, not the link that took its old name.
  Keys("\x1by");
  EXPECT_EQ(DirEntries("."),
            (std::vector<std::string>{"VICTIM", "~QUARNEL-1.QNL", "~QUARNEL-2.QNL", kCopy}));
}

}  // namespace
