// The set file on disk: its exact bytes, the header check, what a short or
// long file does to the set, how typed names reach the host, what counts as
// an existing file, and how a save replaces a file (links, permissions).
#include "files/set_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "files/host_file.h"
#include "support/child_process.h"
#include "support/file_test_support.h"

namespace {

using SetFile = TempDirTest;

bool MakeDir(const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }

bool MakeLink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}

std::string LinkText(const std::string& link) {
  char text[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), text, sizeof text);
  return n < 0 ? "<not a link>" : std::string(text, static_cast<std::size_t>(n));
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST_F(SetFile, SaveWritesHeaderAndSetAndLoadsBack) {
  const CharSet saved = RandomSet(1);
  ASSERT_TRUE(WriteSetFile("FONT.QNL", saved));
  const std::string bytes = FileBytes("FONT.QNL");
  EXPECT_EQ(bytes.size(), 4138u);
  EXPECT_EQ(bytes.substr(0, 42), SetFileHeaderBytes());
  EXPECT_TRUE(bytes == SetFileBytes(saved)) << "the file is not the header and the set";

  CharSet loaded = FilledSet(0xA5);
  EXPECT_TRUE(ReadSetFile("FONT.QNL", loaded));
  EXPECT_TRUE(SameSet(loaded, saved));
  EXPECT_EQ(DirEntries("."), std::vector<std::string>{"FONT.QNL"});
}

// Both directions go through the host mapping of typed names.
TEST_F(SetFile, SaveAndLoadUseTheHostNameOfWhatWasTyped) {
  ASSERT_TRUE(MakeDir("GFX"));
  const CharSet saved = RandomSet(2);
  ASSERT_TRUE(WriteSetFile("C:GFX\\FONT.QNL", saved));
  EXPECT_TRUE(FileHolds("GFX/FONT.QNL", SetFileBytes(saved)));
  CharSet loaded;
  EXPECT_TRUE(ReadSetFile("a:GFX\\FONT.QNL", loaded));
  EXPECT_TRUE(SameSet(loaded, saved));
}

struct HeaderCase {
  const char* what;
  std::function<void(std::string&)> change;
  bool loads;
};

void ToUpper(std::string& h) {
  for (char& ch : h) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
}

void ToLower(std::string& h) {
  for (char& ch : h) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
}

TEST_F(SetFile, HeaderLettersMayDifferInCaseButNothingElse) {
  const HeaderCase cases[] = {
      {"as written", [](std::string&) {}, true},
      {"all letters upper case", ToUpper, true},
      {"all letters lower case", ToLower, true},
      {"one letter upper case", [](std::string& h) { h[10] = 'X'; }, true},
      {"another letter", [](std::string& h) { h[0] = 'H'; }, false},
      {"byte 40 not 0x1A", [](std::string& h) { h[40] = 0x1B; }, false},
      {"byte 40 0x3A (0x1A with bit 5)", [](std::string& h) { h[40] = 0x3A; }, false},
      {"byte 41 not 0", [](std::string& h) { h[41] = 0x01; }, false},
      {"byte 41 a blank", [](std::string& h) { h[41] = 0x20; }, false},
      {"CR as '-'", [](std::string& h) { h[38] = 0x2D; }, false},
      {"LF as '*'", [](std::string& h) { h[39] = 0x2A; }, false},
      {"full stop as 0x0E", [](std::string& h) { h[37] = 0x0E; }, false},
      {"blank as 0", [](std::string& h) { h[4] = 0x00; }, false},
      {"digit 8 as 0x18", [](std::string& h) { h[9] = 0x18; }, false},
  };
  const CharSet inFile = RandomSet(3);
  for (const HeaderCase& c : cases) {
    std::string header = SetFileHeaderBytes();
    c.change(header);
    ASSERT_TRUE(WriteWholeFile("CASE.QNL", header + SetBytes(inFile)));
    CharSet set = FilledSet(0x5A);
    EXPECT_EQ(ReadSetFile("CASE.QNL", set), c.loads) << c.what;
    EXPECT_TRUE(SameSet(set, c.loads ? inFile : FilledSet(0x5A))) << c.what;
  }
}

// Only a file that holds the whole set loads; anything shorter leaves the set
// as it was, and anything after the set is ignored.
TEST_F(SetFile, ShortFilesFailWithTheSetUnchangedAndLongOnesLoad) {
  const CharSet inFile = RandomSet(4);
  const std::string full = SetFileBytes(inFile) + std::string(5000, '\x77');
  for (std::size_t length : {0ul, 20ul, 41ul, 42ul, 142ul, 4137ul, 4138ul, 4139ul, 9138ul}) {
    ASSERT_TRUE(WriteWholeFile("LEN.QNL", full.substr(0, length)));
    CharSet set = FilledSet(0xC3);
    const bool loads = length >= 4138;
    EXPECT_EQ(ReadSetFile("LEN.QNL", set), loads) << length << " bytes";
    EXPECT_TRUE(SameSet(set, loads ? inFile : FilledSet(0xC3))) << length << " bytes";
  }
}

struct ParseCase {
  const char* what;
  std::string bytes;
  SetFileFault fault;
  const char* words;  // nullptr when the bytes hold a set
};

// The parser on bytes, as the converter gives it them: which fault, in which
// words, and a set taken only from bytes that hold one. A file is read no
// further than the set, so only here do bytes after it reach the parser.
TEST(ParseSetFile, NamesTheFaultAndTakesOnlyAWholeSet) {
  const CharSet inFile = RandomSet(8);
  const std::string header = SetFileHeaderBytes();
  const std::string whole = header + SetBytes(inFile);
  const ParseCase cases[] = {
      {"no bytes", "", SetFileFault::kTooShort,
       "is too short for a set file: 0 bytes, and the header alone takes 42"},
      {"41 bytes of the header", header.substr(0, 41), SetFileFault::kTooShort,
       "is too short for a set file: 41 bytes, and the header alone takes 42"},
      // Too short is told before a wrong header.
      {"41 other bytes", std::string(41, 'x'), SetFileFault::kTooShort,
       "is too short for a set file: 41 bytes, and the header alone takes 42"},
      {"the header alone", header, SetFileFault::kCutShort,
       "is cut short: 0 of the set's 4096 bytes follow the header"},
      {"one byte short", whole.substr(0, 4137), SetFileFault::kCutShort,
       "is cut short: 4095 of the set's 4096 bytes follow the header"},
      // A wrong header is told before a short set.
      {"a wrong header and a short set",
       "Game Boy 8x8 character set image file!" + whole.substr(38, 62), SetFileFault::kNotSetFile,
       "is not a set file: its first 42 bytes are not the set file header"},
      {"exactly a set file", whole, SetFileFault::kNone, nullptr},
      {"bytes after the set", whole + std::string(1000, '\xEE'), SetFileFault::kNone, nullptr},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    CharSet set = FilledSet(0x5A);
    const SetFileFault fault =
        ParseSetFile(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), set);
    EXPECT_EQ(fault, c.fault);
    if (c.words != nullptr) {
      EXPECT_EQ(DescribeSetFileFault(fault, c.bytes.size()), c.words);
    }
    EXPECT_TRUE(SameSet(set, c.words == nullptr ? inFile : FilledSet(0x5A)));
  }
}

TEST_F(SetFile, LoadOfWhatIsNoFileFails) {
  ASSERT_TRUE(MakeDir("DIR.QNL"));
  for (const char* name : {"NONE.QNL", "DIR.QNL", "", "C:"}) {
    CharSet set = FilledSet(0x11);
    EXPECT_FALSE(ReadSetFile(name, set)) << name;
    EXPECT_TRUE(SameSet(set, FilledSet(0x11))) << name;
  }
}

TEST(HostPath, MapsDrivesAndBackslashesOnly) {
  const struct {
    const char* typed;
    const char* host;
  } cases[] = {
      {"FONT.QNL", "FONT.QNL"},
      {"font.Qnl", "font.Qnl"},
      {"FONT", "FONT"},
      {".QNL", ".QNL"},
      {"..\\GFX\\FONT.QNL", "../GFX/FONT.QNL"},
      {"\\FONT.QNL", "/FONT.QNL"},
      {"GFX\\\\FONT", "GFX//FONT"},
      {"A:FONT.QNL", "FONT.QNL"},
      {"C:\\GFX\\FONT.QNL", "/GFX/FONT.QNL"},
      {"c:FONT.QNL", "FONT.QNL"},
      {"z:..\\X", "../X"},
      {"A:", ""},
      {"A:B:C", "B:C"},
      {"FONT:QNL", "FONT:QNL"},
      {"AB:FONT", "AB:FONT"},
      {"1:FONT", "1:FONT"},
      {":FONT", ":FONT"},
      {"~A+B-C", "~A+B-C"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostPath(c.typed), c.host) << c.typed;
  }
}

struct ExistsCase {
  const char* name;
  bool exists;
};

// Anything at the name exists, whatever it is and wherever a link leads: a
// save asks before it goes there. Runs in a child so that a test that blocks
// (a FIFO opened) ends as a failure instead of a hang.
TEST_F(SetFile, AnythingAtTheNameExists) {
  ASSERT_TRUE(WriteWholeFile("FONT.QNL", "x"));
  ASSERT_TRUE(WriteWholeFile("EMPTY", ""));
  ASSERT_TRUE(WriteWholeFile("RO.QNL", "x"));
  ASSERT_EQ(chmod("RO.QNL", 0444), 0);
  ASSERT_TRUE(MakeLink("FONT.QNL", "LINK.QNL"));
  ASSERT_TRUE(MakeLink("LINK.QNL", "LINK2.QNL"));
  ASSERT_TRUE(MakeLink("NOWHERE", "DANGLING.QNL"));
  ASSERT_TRUE(MakeDir("DIR.QNL"));
  ASSERT_TRUE(MakeLink("DIR.QNL", "DIRLINK.QNL"));
  ASSERT_TRUE(MakeDir("GFX"));
  ASSERT_TRUE(WriteWholeFile("GFX/FONT.QNL", "x"));
  ASSERT_EQ(mkfifo("FIFO.QNL", 0644), 0);
  ASSERT_TRUE(MakeLink("FIFO.QNL", "FIFOLINK.QNL"));

  const ExistsCase cases[] = {
      {"FONT.QNL", true},
      {"EMPTY", true},
      {"RO.QNL", true},
      {"LINK.QNL", true},
      {"LINK2.QNL", true},
      {"GFX\\FONT.QNL", true},
      {"C:GFX\\FONT.QNL", true},
      {"font.qnl", false},
      {"DANGLING.QNL", true},
      {"DIR.QNL", true},
      {"DIRLINK.QNL", true},
      {"FIFO.QNL", true},
      {"FIFOLINK.QNL", true},
      {"/dev/null", true},
      {"\\dev\\null", true},
      {"MISSING.QNL", false},
      {"FONT.QNL\\X", false},
      {"", false},
      {"C:", false},
      {".", true},
  };
  EXPECT_CHILD_PASSED(RunInChild(ChildSetup::kAsIs, 10, [&] {
    ChildChecks checks;
    for (const ExistsCase& c : cases) {
      checks.Check(
          FileExists(c.name) == c.exists,
          std::string("FileExists(\"") + c.name + "\") should be " + (c.exists ? "true" : "false"));
    }
    return checks.failures;
  }));
}

// A file the user may not read is still there, and a save over it would
// replace it: it exists. Root reads anything, so the check runs as an
// unprivileged user.
TEST_F(SetFile, AFileThatCannotBeReadExists) {
  ASSERT_EQ(chmod(dir->Path().c_str(), 0777), 0);
  ASSERT_TRUE(WriteWholeFile("SECRET.QNL", "x"));
  ASSERT_TRUE(WriteWholeFile("WO.QNL", "x"));
  ASSERT_TRUE(WriteWholeFile("RO.QNL", "x"));
  ASSERT_EQ(chmod("SECRET.QNL", 0), 0);
  ASSERT_EQ(chmod("WO.QNL", 0222), 0);
  ASSERT_EQ(chmod("RO.QNL", 0444), 0);
  EXPECT_CHILD_PASSED(RunInChild(ChildSetup::kUnprivileged, 10, [] {
    ChildChecks checks;
    checks.Check(FileExists("SECRET.QNL"), "a file without any permission does not exist");
    checks.Check(FileExists("WO.QNL"), "a write-only file does not exist");
    checks.Check(FileExists("RO.QNL"), "a read-only file does not exist");
    return checks.failures;
  }));
}

// A save replaces the file the name leads to, keeping its permissions; a
// link stays a link, even one whose file does not exist yet. A relative link
// is read from its own directory.
TEST_F(SetFile, ReplacingFollowsLinksAndKeepsThePermissions) {
  ASSERT_TRUE(MakeDir("REAL"));
  ASSERT_TRUE(WriteWholeFile("REAL/FONT.QNL", "old"));
  ASSERT_EQ(chmod("REAL/FONT.QNL", 0604), 0);
  ASSERT_TRUE(MakeLink("FONT.QNL", "REAL/HOP.QNL"));
  ASSERT_TRUE(MakeLink("REAL/HOP.QNL", "LINK.QNL"));
  ASSERT_TRUE(MakeLink("LINK.QNL", "CHAIN.QNL"));
  ASSERT_TRUE(MakeLink("REAL/NEW.QNL", "DANGLING.QNL"));

  const CharSet first = RandomSet(5);
  ASSERT_TRUE(WriteSetFile("CHAIN.QNL", first));
  EXPECT_TRUE(FileHolds("REAL/FONT.QNL", SetFileBytes(first)));
  EXPECT_EQ(ModeOf("REAL/FONT.QNL"), 0604u);
  EXPECT_EQ(LinkText("CHAIN.QNL"), "LINK.QNL");
  EXPECT_EQ(LinkText("LINK.QNL"), "REAL/HOP.QNL");
  EXPECT_EQ(LinkText("REAL/HOP.QNL"), "FONT.QNL");

  const CharSet second = RandomSet(6);
  ASSERT_TRUE(WriteSetFile("DANGLING.QNL", second));
  EXPECT_EQ(LinkText("DANGLING.QNL"), "REAL/NEW.QNL");
  EXPECT_TRUE(FileHolds("REAL/NEW.QNL", SetFileBytes(second)));

  EXPECT_EQ(DirEntries("."),
            (std::vector<std::string>{"CHAIN.QNL", "DANGLING.QNL", "LINK.QNL", "REAL"}));
  EXPECT_EQ(DirEntries("REAL"), (std::vector<std::string>{"FONT.QNL", "HOP.QNL", "NEW.QNL"}));
}

TEST_F(SetFile, ANewFileGetsTheUsualPermissions) {
  const mode_t oldMask = umask(027);
  const bool written = WriteSetFile("FONT.QNL", RandomSet(7));
  umask(oldMask);
  ASSERT_TRUE(written);
  EXPECT_EQ(ModeOf("FONT.QNL"), 0640u);
}

}  // namespace
