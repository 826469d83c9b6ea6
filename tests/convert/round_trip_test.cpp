// Whole files: every readable form written and read back, for the set the
// editor starts with and a random one, through the same calls the program
// makes; and where the outputs must be the editor's own files.
#include "convert/convert.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/file_test_support.h"
#include "support/include_examples.h"

namespace {

struct FormCase {
  Format format;
  const char* ending;
};

constexpr FormCase kReadable[] = {
    {Format::kSet, ".qnl"}, {Format::kRaw, ".2bpp"}, {Format::kPng, ".png"}};

class RoundTrip : public TempDirTest {
 protected:
  bool Write(const std::string& path, Format format, const CharSet& set,
             const ConvertOptions& options = {}) {
    std::string faultPath;
    std::string fault;
    const bool ok = WriteSet(path, format, options, set, faultPath, fault);
    EXPECT_TRUE(ok) << faultPath << ": " << fault;
    return ok;
  }

  bool Read(const std::string& path, Format format, CharSet& set, int& tiles) {
    std::string fault;
    const bool ok = ReadSet(path, format, {}, set, tiles, fault);
    EXPECT_TRUE(ok) << path << ": " << fault;
    return ok;
  }
};

TEST_F(RoundTrip, EveryPairOfReadableFormsKeepsTheSet) {
  const std::pair<const char*, CharSet> sets[] = {{"start-up", StartUpSet()},
                                                  {"random", RandomSet(11)}};
  for (const auto& [setName, original] : sets) {
    for (const FormCase& from : kReadable) {
      for (const FormCase& to : kReadable) {
        SCOPED_TRACE(std::string(setName) + " set, " + from.ending + " to " + to.ending);
        const std::string in = PathOf(std::string("in") + from.ending);
        const std::string out = PathOf(std::string("out") + to.ending);
        CharSet middle = RandomSet(99);
        CharSet back = RandomSet(98);
        int tiles = 0;
        ASSERT_TRUE(Write(in, from.format, original));
        ASSERT_TRUE(Read(in, from.format, middle, tiles));
        EXPECT_EQ(tiles, 256);
        ASSERT_TRUE(Write(out, to.format, middle));
        ASSERT_TRUE(Read(out, to.format, back, tiles));
        EXPECT_TRUE(SameSet(back, original));
      }
    }
  }
}

TEST_F(RoundTrip, EveryImageWidthReadsBack) {
  const CharSet original = RandomSet(12);
  for (const int columns : kColumnChoices) {
    ConvertOptions options;
    options.columns = columns;
    const std::string path = PathOf("set.png");
    ASSERT_TRUE(Write(path, Format::kPng, original, options));
    CharSet back;
    int tiles = 0;
    ASSERT_TRUE(Read(path, Format::kPng, back, tiles));
    EXPECT_TRUE(SameSet(back, original)) << columns << " columns";
  }
}

TEST_F(RoundTrip, SetAndIncludeFilesAreTheEditorsOwn) {
  const CharSet set = RandomSet(13);
  std::string bytes;
  ASSERT_TRUE(Write(PathOf("a.qnl"), Format::kSet, set));
  ASSERT_TRUE(ReadWholeFile(PathOf("a.qnl"), bytes));
  EXPECT_EQ(bytes, std::string("Game Boy 8x8 character set image file.\r\n\x1a", 42) +
                       std::string(reinterpret_cast<const char*>(set.bytes), 4096));

  // The include file is held to one written out by hand, not to the
  // formatter that wrote it.
  ASSERT_TRUE(Write(PathOf("a.inc"), Format::kInclude, WithIncludeExamples(CharSet{})));
  ASSERT_TRUE(ReadWholeFile(PathOf("a.inc"), bytes));
  EXPECT_EQ(bytes.size(), 23249u);
  EXPECT_EQ(bytes, IncludeFileOfExamples());
}

TEST_F(RoundTrip, SetFileHeaderIsReadWithTheEditorsRules) {
  // Letters in another case and bytes after the set: the editor loads it.
  const CharSet set = RandomSet(14);
  const std::string file = std::string("GAME BOY 8X8 CHARACTER SET IMAGE FILE.\r\n\x1a", 42) +
                           std::string(reinterpret_cast<const char*>(set.bytes), 4096) +
                           "trailing bytes";
  ASSERT_TRUE(WriteWholeFile(PathOf("upper.qnl"), file));
  CharSet back;
  int tiles = 0;
  ASSERT_TRUE(Read(PathOf("upper.qnl"), Format::kSet, back, tiles));
  EXPECT_TRUE(SameSet(back, set));
}

TEST_F(RoundTrip, SetFileFaultsSayWhatIsWrong) {
  const std::string header("Game Boy 8x8 character set image file.\r\n\x1a", 42);
  struct Case {
    const char* name;
    std::string bytes;
    const char* fault;
  };
  const Case cases[] = {
      {"short", header.substr(0, 30),
       "is too short for a set file: 30 bytes, and the header alone takes 42"},
      {"bad byte 40", header.substr(0, 40) + "\x1b" + std::string(4097, '\0'),
       "is not a set file: its first 42 bytes are not the set file header"},
      {"cut short", header + std::string(100, '\0'),
       "is cut short: 100 of the set's 4096 bytes follow the header"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteWholeFile(PathOf(c.name), c.bytes));
    const CharSet before = RandomSet(15);
    CharSet set = before;
    int tiles = 0;
    std::string fault;
    EXPECT_FALSE(ReadSet(PathOf(c.name), Format::kSet, {}, set, tiles, fault)) << c.name;
    EXPECT_EQ(fault, c.fault) << c.name;
    EXPECT_TRUE(SameSet(set, before)) << c.name;
  }
  CharSet set;
  int tiles = 0;
  std::string fault;
  EXPECT_FALSE(ReadSet(PathOf("missing.qnl"), Format::kSet, {}, set, tiles, fault));
  EXPECT_EQ(fault, "cannot be opened: No such file or directory");
}

// A failed C source takes its header with it: the pair is written whole.
TEST_F(RoundTrip, CSourceAndHeaderAreWrittenTogetherOrNotAtAll) {
  const CharSet set = RandomSet(16);
  ASSERT_EQ(mkdir(PathOf("blocked.c").c_str(), 0755), 0);
  std::string faultPath;
  std::string fault;
  EXPECT_FALSE(WriteSet(PathOf("blocked.c"), Format::kC, {}, set, faultPath, fault));
  EXPECT_EQ(faultPath, PathOf("blocked.c"));
  EXPECT_EQ(fault, "cannot be written: it is not a regular file");
  EXPECT_EQ(DirEntries("."), std::vector<std::string>{"blocked.c"});

  ASSERT_TRUE(WriteWholeFile(PathOf("blocked.h"), "old header\n"));
  const std::string before = DescribeEntries(".");
  {
    const HeldFiles held(".");
    EXPECT_FALSE(WriteSet(PathOf("blocked.c"), Format::kC, {}, set, faultPath, fault));
    // The same file, not a copy (the inode tells): a copy read into memory
    // could be cut short, and would lose the file's links and owner.
    EXPECT_EQ(DescribeEntries("."), before);
  }
  std::string header;
  ASSERT_TRUE(ReadWholeFile(PathOf("blocked.h"), header));
  EXPECT_EQ(header, "old header\n");
  EXPECT_EQ(DirEntries("."), (std::vector<std::string>{"blocked.c", "blocked.h"}));

  ASSERT_TRUE(Write(PathOf("good.c"), Format::kC, set));
  EXPECT_TRUE(PathExists(PathOf("good.h")));
}

TEST_F(RoundTrip, WriteFaultsNameTheReason) {
  std::string faultPath;
  std::string fault;
  EXPECT_FALSE(
      WriteSet(PathOf("no/such/dir/x.png"), Format::kPng, {}, RandomSet(17), faultPath, fault));
  EXPECT_EQ(faultPath, PathOf("no/such/dir/x.png"));
  EXPECT_EQ(fault, "cannot be written: No such file or directory");
}

// The editor would drop "A:" from a name it is given and take a backslash as
// a separator; the converter's names are host paths and keep both. They are
// relative here, so they land in the test's own working directory.
TEST_F(RoundTrip, HostPathsAreUsedAsGiven) {
  const CharSet set = RandomSet(18);
  const bool wrote = Write("A:drive.qnl", Format::kSet, set) && Write("B:x.c", Format::kC, set) &&
                     Write("back\\slash.inc", Format::kInclude, set);
  CharSet back;
  int tiles = 0;
  const bool read = wrote && Read("A:drive.qnl", Format::kSet, back, tiles);
  ASSERT_TRUE(read);
  EXPECT_TRUE(SameSet(back, set));
  EXPECT_EQ(DirEntries("."),
            (std::vector<std::string>{"A:drive.qnl", "B:x.c", "B:x.h", "back\\slash.inc"}));
}

}  // namespace
