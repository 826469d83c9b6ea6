// Saves and exports that fail: a full disk, a read-only file, a target that is
// a directory, a FIFO or under a missing directory, a file keeper that
// refuses. Whatever the fault, the old file must be left byte for byte and no
// temporary file may remain.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "files/export.h"
#include "files/host_file.h"
#include "files/set_file.h"
#include "support/child_process.h"
#include "support/file_test_support.h"

namespace {

using WriteFaults = TempDirTest;

constexpr std::size_t kPage = 4096;

// The two writers that replace a file, with what each writes for a set.
struct Writer {
  const char* what;
  bool (*write)(std::string_view name, const CharSet& set);
  std::string (*bytes)(const CharSet& set);
  std::size_t pages;  // what the new file takes on a tmpfs
};

const Writer kWriters[] = {
    {"save", WriteSetFile, SetFileBytes, 2},
    {"export", WriteIncludeFile, FormatIncludeFile, 6},
};

unsigned long FreePages(const std::string& dir) {
  struct statvfs info {};
  return statvfs(dir.c_str(), &info) == 0 ? info.f_bfree : ~0ul;
}

// Takes every free page of the file system under `dir`, then gives back
// `leave` of them.
bool FillDisk(const std::string& dir, std::size_t leave) {
  const std::string filler = dir + "/filler";
  const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  const std::string block(kPage, 'f');
  off_t size = 0;
  while (write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
    size += static_cast<off_t>(kPage);
  }
  const off_t keep = size - static_cast<off_t>(leave * kPage);
  const bool ok = keep >= 0 && ftruncate(fd, keep) == 0;
  return close(fd) == 0 && ok;
}

// One page free lets the new file start and fail in the middle of a write;
// none fails at once; enough room shows the set-up itself lets a save succeed.
TEST_F(WriteFaults, AFullDiskLeavesTheOldFile) {
  EXPECT_CHILD_PASSED(RunInChild(ChildSetup::kOwnMounts, 30, [] {
    ChildChecks checks;
    int n = 0;
    for (const Writer& writer : kWriters) {
      for (std::size_t freePages : {std::size_t{0}, std::size_t{1}, writer.pages}) {
        const std::string disk = "disk" + std::to_string(n++);
        const std::string label =
            std::string(writer.what) + " with " + std::to_string(freePages) + " free pages: ";
        std::string error;
        if (mkdir(disk.c_str(), 0755) != 0 || !MountTmpfs(disk, 64 * 1024, error)) {
          SkipChild("a small tmpfs is needed for the full disk: " + error);
        }
        const std::string oldBytes = writer.bytes(RandomSet(21));
        if (!checks.Check(WriteWholeFile(disk + "/OLD", oldBytes) && FillDisk(disk, freePages) &&
                              FreePages(disk) == freePages,
                          label + "could not fill the disk")) {
          continue;
        }
        const CharSet set = RandomSet(22);
        const bool fits = freePages >= writer.pages;
        checks.Check(writer.write(disk + "\\OLD", set) == fits,
                     label + (fits ? "failed" : "succeeded"));
        checks.Check(FileBytes(disk + "/OLD") == (fits ? writer.bytes(set) : oldBytes),
                     label + "the file is not the " + (fits ? "new" : "old") + " one");
        checks.Check(DirEntries(disk) == std::vector<std::string>{"OLD", "filler"},
                     label + "something was left beside the file");
        checks.Check(fits || FreePages(disk) == freePages, label + "the space was not given back");
      }
    }
    return checks.failures;
  }));
}

// Root may write anything, so this runs as an unprivileged user: the rename
// alone would replace a read-only file, since only the directory's
// permissions govern a rename.
TEST_F(WriteFaults, AReadOnlyFileIsNotReplaced) {
  ASSERT_EQ(chmod(dir->Path().c_str(), 0777), 0);
  const std::string oldBytes = "the old bytes";
  ASSERT_TRUE(WriteWholeFile("OLD", oldBytes));
  ASSERT_EQ(chmod("OLD", 0444), 0);
  EXPECT_CHILD_PASSED(RunInChild(ChildSetup::kUnprivileged, 10, [&] {
    ChildChecks checks;
    checks.Check(FileExists("OLD"), "a read-only file does not count as existing");
    for (const Writer& writer : kWriters) {
      const std::string label = std::string(writer.what) + ": ";
      checks.Check(!writer.write("OLD", RandomSet(23)), label + "replaced a read-only file");
      checks.Check(FileBytes("OLD") == oldBytes, label + "the file changed");
      struct stat info {};
      checks.Check(stat("OLD", &info) == 0 && (info.st_mode & 07777) == 0444,
                   label + "the file's permissions changed");
      checks.Check(DirEntries(".") == std::vector<std::string>{"OLD"},
                   label + "something was left beside the file");
    }
    return checks.failures;
  }));
}

struct NotAFileCase {
  const char* name;       // as typed
  const char* unchanged;  // a file whose bytes must stay as they are
};

// The child's time limit turns a write that waits for a FIFO's reader into a
// failure.
TEST_F(WriteFaults, TargetsThatAreNoRegularFileFail) {
  ASSERT_EQ(mkdir("DIR.QNL", 0755), 0);
  ASSERT_TRUE(WriteWholeFile("DIR.QNL/INSIDE", "inside"));
  ASSERT_EQ(mkfifo("FIFO.QNL", 0644), 0);
  ASSERT_EQ(symlink("FIFO.QNL", "FIFOLINK.QNL"), 0);
  ASSERT_EQ(symlink("DIR.QNL", "DIRLINK.QNL"), 0);
  ASSERT_EQ(symlink("LOOP.QNL", "LOOP.QNL"), 0);
  ASSERT_TRUE(WriteWholeFile("OLD.QNL", "old"));
  const NotAFileCase cases[] = {
      {"DIR.QNL", "DIR.QNL/INSIDE"},     {"DIRLINK.QNL", "DIR.QNL/INSIDE"},
      {"FIFO.QNL", "OLD.QNL"},           {"FIFOLINK.QNL", "OLD.QNL"},
      {"NODIR\\FONT.QNL", "OLD.QNL"},    {"OLD.QNL\\FONT.QNL", "OLD.QNL"},
      {"C:DIR.QNL\\", "DIR.QNL/INSIDE"}, {"LOOP.QNL", "OLD.QNL"},
  };
  const std::vector<std::string> entries = DirEntries(".");
  EXPECT_CHILD_PASSED(RunInChild(ChildSetup::kAsIs, 10, [&] {
    ChildChecks checks;
    for (const Writer& writer : kWriters) {
      for (const NotAFileCase& c : cases) {
        const std::string label = std::string(writer.what) + " to " + c.name + ": ";
        const std::string before = FileBytes(c.unchanged);
        checks.Check(!writer.write(c.name, RandomSet(24)), label + "succeeded");
        checks.Check(FileBytes(c.unchanged) == before, label + c.unchanged + " changed");
        checks.Check(DirEntries(".") == entries && DirEntries("DIR.QNL").size() == 1,
                     label + "a file was added or removed");
        struct stat info {};
        checks.Check(lstat("FIFO.QNL", &info) == 0 && S_ISFIFO(info.st_mode) &&
                         lstat("FIFOLINK.QNL", &info) == 0 && S_ISLNK(info.st_mode) &&
                         lstat("DIRLINK.QNL", &info) == 0 && S_ISLNK(info.st_mode) &&
                         lstat("LOOP.QNL", &info) == 0 && S_ISLNK(info.st_mode),
                     label + "the FIFO or a link was replaced");
      }
    }
    return checks.failures;
  }));
}

// The write probe alone would let a device through: it opens for writing.
TEST_F(WriteFaults, ADeviceIsNotReplaced) {
  if (mknod("NULL.QNL", S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here (needs root): " << std::strerror(errno);
  }
  for (const Writer& writer : kWriters) {
    EXPECT_FALSE(writer.write("NULL.QNL", RandomSet(25))) << writer.what;
    struct stat info {};
    EXPECT_TRUE(lstat("NULL.QNL", &info) == 0 && S_ISCHR(info.st_mode)) << writer.what;
    EXPECT_EQ(DirEntries("."), std::vector<std::string>{"NULL.QNL"}) << writer.what;
  }
}

// What the file keeper was given, and how it answers.
struct KeeperLog {
  bool answer = true;
  std::vector<std::string> targets;
  std::vector<std::string> bytes;
  std::vector<std::string> targetBytesThen;  // the target as it was at the call
};
KeeperLog gKeeperLog;

bool LoggingKeeper(const std::string& target, const void* data, std::size_t size) {
  gKeeperLog.targets.push_back(target);
  gKeeperLog.bytes.emplace_back(static_cast<const char*>(data), size);
  gKeeperLog.targetBytesThen.push_back(FileBytes(target));
  return gKeeperLog.answer;
}

// A keeper set for one test only.
class KeeperFaults : public WriteFaults {
 protected:
  void SetUp() override {
    WriteFaults::SetUp();
    gKeeperLog = KeeperLog{};
    SetFileKeeper({LoggingKeeper});
  }
  void TearDown() override {
    SetFileKeeper({});
    WriteFaults::TearDown();
  }
};

// The keeper (the browser's storage) sees the new bytes while the old file is
// still in place; its refusal is a failed write.
TEST_F(KeeperFaults, TheKeeperSeesTheBytesBeforeTheRenameAndItsRefusalFailsTheWrite) {
  for (const bool answer : {true, false}) {
    for (const Writer& writer : kWriters) {
      const std::string label = std::string(writer.what) + (answer ? ", kept: " : ", refused: ");
      const std::string oldBytes = "the old bytes";
      ASSERT_TRUE(WriteWholeFile("OLD", oldBytes));
      gKeeperLog = KeeperLog{};
      gKeeperLog.answer = answer;
      const CharSet set = RandomSet(26);
      EXPECT_EQ(writer.write("A:OLD", set), answer) << label;
      EXPECT_EQ(gKeeperLog.targets, std::vector<std::string>{"OLD"}) << label;
      EXPECT_EQ(gKeeperLog.bytes, std::vector<std::string>{writer.bytes(set)}) << label;
      EXPECT_EQ(gKeeperLog.targetBytesThen, std::vector<std::string>{oldBytes}) << label;
      EXPECT_EQ(FileBytes("OLD"), answer ? writer.bytes(set) : oldBytes) << label;
      EXPECT_EQ(DirEntries("."), std::vector<std::string>{"OLD"}) << label << "something was left";
    }
  }
}

}  // namespace
