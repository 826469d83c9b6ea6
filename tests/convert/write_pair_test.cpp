// The C pair's renames: both files land or the old ones stay, the very files
// and not copies of them, with nothing left beside them; and two names of
// one file are told from two files.
#include "convert/write_pair.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "support/file_test_support.h"

namespace {

// Directory iteration comes in no set order, so the names are sorted here and a caller can compare
// them with a list written in sorted order.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The length goes along with the pointer, so the bytes are not measured by a terminator. Each
// pending write made here is ended in its test by CommitPair or by AbandonWrite.
bool Prepare(const std::string& path, const std::string& bytes, PendingWrite& pending) {
  return PrepareWrite(path, bytes.data(), bytes.size(), pending);
}

class WritePair : public TempDirTest {
 protected:
  // A directory of its own for each case of a table.
  std::string CaseDir(const char* what) {
    // The case's name becomes the directory's name, so two cases of one table must not share a
    // name: the second mkdir would fail with EEXIST. The slash added on return lets callers append
    // a bare file name.
    const std::string path = PathOf(what);
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    return path + "/";
  }
};

TEST_F(WritePair, BothLandOrTheOldFilesStay) {
  // kHeaderThroughLink makes t.h a symbolic link to real.h, and t.c an old plain file as in kPair.
  enum class Old { kNone, kPair, kHeaderThroughLink };
  enum class Broken { kNone, kFirst, kSecond };
  struct Case {
    const char* what;
    Old old;
    Broken broken;
    PairCommit result;
  };
  const Case cases[] = {
      {"new", Old::kNone, Broken::kNone, PairCommit::kDone},
      {"over old", Old::kPair, Broken::kNone, PairCommit::kDone},
      {"over linked", Old::kHeaderThroughLink, Broken::kNone, PairCommit::kDone},
      {"first fails", Old::kNone, Broken::kFirst, PairCommit::kFirstFailed},
      {"first fails over old", Old::kPair, Broken::kFirst, PairCommit::kFirstFailed},
      {"second fails", Old::kNone, Broken::kSecond, PairCommit::kSecondFailed},
      {"second fails over old", Old::kPair, Broken::kSecond, PairCommit::kSecondFailed},
      {"second fails over linked", Old::kHeaderThroughLink, Broken::kSecond,
       PairCommit::kSecondFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string at = CaseDir(c.what);
    std::vector<std::string> names = {"t.c", "t.h"};
    if (c.old == Old::kPair) {
      ASSERT_TRUE(WriteWholeFile(at + "t.h", "old header\n"));
    } else if (c.old == Old::kHeaderThroughLink) {
      ASSERT_TRUE(WriteWholeFile(at + "real.h", "old header\n"));
      ASSERT_EQ(symlink("real.h", (at + "t.h").c_str()), 0);
      // It goes in front because real.h sorts before t.c, and NamesIn returns sorted names.
      names.insert(names.begin(), "real.h");
    }
    if (c.old != Old::kNone) {
      ASSERT_TRUE(WriteWholeFile(at + "t.c", "old source\n"));
    }
    // Taken before the writes are prepared, so a temporary left behind by a failed commit would
    // show up as a difference.
    const std::string before = DescribeEntries(at);
    const HeldFiles held(at);

    PendingWrite header;
    PendingWrite source;
    ASSERT_TRUE(Prepare(at + "t.h", "new header\n", header));
    ASSERT_TRUE(Prepare(at + "t.c", "new source\n", source));
    // A temporary gone before its rename makes that rename fail, and leaves
    // the targets as they were to compare with.
    if (c.broken != Broken::kNone) {
      // The header is passed first to CommitPair, so kFirst stands for the header and kSecond for
      // the source. In "second fails over old" the header's temporary is still there and only the
      // source's is gone, yet t.h must end up as the old file.
      PendingWrite& broken = c.broken == Broken::kFirst ? header : source;
      ASSERT_EQ(unlink(broken.tempPath), 0);
    }
    // Cleared so that an ENOENT seen below comes from the commit and not from an earlier call.
    errno = 0;
    EXPECT_EQ(CommitPair(header, source), c.result);
    // An empty name is expected after failure as well as success: neither pending write may still
    // claim a temporary.
    EXPECT_EQ(header.tempPath[0], '\0');
    EXPECT_EQ(source.tempPath[0], '\0');
    if (c.result == PairCommit::kDone) {
      std::string bytes;
      EXPECT_TRUE(ReadWholeFile(at + "t.h", bytes) && bytes == "new header\n") << bytes;
      EXPECT_TRUE(ReadWholeFile(at + "t.c", bytes) && bytes == "new source\n") << bytes;
      EXPECT_EQ(NamesIn(at), names) << "something was left beside the pair";
      if (c.old == Old::kHeaderThroughLink) {
        // lstat looks at the link itself; stat would follow it to real.h and never report a link.
        struct stat info {};
        EXPECT_TRUE(lstat((at + "t.h").c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            << "the header's link was replaced";
      }
    } else {
      // The missing temporary gives ENOENT, which must outlast whatever cleaning up follows the
      // failed rename.
      EXPECT_EQ(errno, ENOENT) << "the reason of the failure was lost";
      // The inodes show the old header is the file itself, not a copy.
      EXPECT_EQ(DescribeEntries(at), before);
    }
  }
}

TEST_F(WritePair, SameTargetTellsOneFileFromTwo) {
  struct Case {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so the case's directory comes
    // in as an argument.
    void (*setUp)(const std::string& at);
    bool same;
  };
  const Case cases[] = {
      {"two new files", [](const std::string&) {}, false},
      {"two old files",
       [](const std::string& at) {
         WriteWholeFile(at + "t.h", "h");
         WriteWholeFile(at + "t.c", "c");
       },
       false},
      {"header linked elsewhere",
       [](const std::string& at) {
         WriteWholeFile(at + "other.h", "h");
         // A relative link target is resolved from the link's own directory, so the bare name
         // means the file beside t.h.
         EXPECT_EQ(symlink("other.h", (at + "t.h").c_str()), 0);
       },
       false},
      {"header links to the source",
       [](const std::string& at) {
         WriteWholeFile(at + "t.c", "c");
         EXPECT_EQ(symlink("t.c", (at + "t.h").c_str()), 0);
       },
       true},
      {"source links to the header",
       [](const std::string& at) {
         WriteWholeFile(at + "t.h", "h");
         EXPECT_EQ(symlink("t.h", (at + "t.c").c_str()), 0);
       },
       true},
      {"header links to a source not yet there, another way round",
       [](const std::string& at) {
         // The directory d has to exist for d/../t.c to resolve. As t.c does not exist yet, there
         // is no inode to compare, and the link's text differs from the plain name.
         mkdir((at + "d").c_str(), 0755);
         EXPECT_EQ(symlink("d/../t.c", (at + "t.h").c_str()), 0);
       },
       true},
      {"two names of one file",
       [](const std::string& at) {
         WriteWholeFile(at + "t.c", "c");
         // With a hard link there is no link to follow and the two paths differ; what they share
         // is the inode.
         EXPECT_EQ(link((at + "t.c").c_str(), (at + "t.h").c_str()), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string at = CaseDir(c.what);
    // The layout must be in place before either write is prepared, since the answer depends on
    // what t.h and t.c lead to.
    c.setUp(at);
    PendingWrite header;
    PendingWrite source;
    ASSERT_TRUE(Prepare(at + "t.h", "header", header));
    ASSERT_TRUE(Prepare(at + "t.c", "source", source));
    EXPECT_EQ(SameTarget(header, source), c.same);
    // Nothing is committed in this test, so both writes are given up once they have been compared.
    AbandonWrite(header);
    AbandonWrite(source);
  }
}

}  // namespace
