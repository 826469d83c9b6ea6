// Writes on a machine shared with other users, by the editor's save and export
// and by the converter (one file, and the C pair): a link is followed only
// where the kernel itself follows it, and a replaced file keeps its owner
// where the writer may keep it but never a setuid, setgid or sticky bit.
// The other user is `nobody`; the tests need root to act as both, and skip
// otherwise.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/export.h"
#include "files/host_file.h"
#include "files/set_file.h"
#include "support/file_test_support.h"

#ifndef QUARNEL_CONVERT_BIN
#error "QUARNEL_CONVERT_BIN must name the program under test"
#endif

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
constexpr gid_t kUsers = 100;

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char ch : text) {
    quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  }
  return quoted + "'";
}

// One way of writing the set to a name: true when it was written; else
// `reason` holds what the writer said.
struct Writer {
  const char* what;
  bool (*write)(const std::string& name, std::string& reason);
  bool writesHeader;  // and a header beside the name, its ending .h
};

bool EditorWrite(bool (*write)(std::string_view, const CharSet&), const std::string& name,
                 std::string& reason) {
  errno = 0;
  if (write(name, RandomSet(41))) {
    return true;
  }
  reason = std::strerror(errno);
  return false;
}

// The converter as the other user may run it: a copy in the test's own
// directory, since the build tree may lie where only root may go (/root).
std::string gConverter = QUARNEL_CONVERT_BIN;

// The converter from a raw tile file made here; `args` follow the names.
bool ConverterWrite(const std::string& name, const std::string& extra, std::string& reason,
                    const std::string& shellFirst = "") {
  const std::string in = name + ".in.2bpp";
  if (!WriteWholeFile(in, std::string(4096, '\x5a'))) {
    reason = "could not make the input";
    return false;
  }
  const std::string command = shellFirst + ShellQuoted(gConverter) + " " + ShellQuoted(in) + " " +
                              ShellQuoted(name) + extra + " >/dev/null 2>" +
                              ShellQuoted(in + ".err");
  const int status = std::system(command.c_str());
  ReadWholeFile(in + ".err", reason);
  std::remove(in.c_str());
  std::remove((in + ".err").c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    return true;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) {
    reason += " (and the exit code was not 1)";
  }
  return false;
}

const Writer kWriters[] = {
    {"save",
     [](const std::string& name, std::string& reason) {
       return EditorWrite(WriteSetFile, name, reason);
     },
     false},
    {"export",
     [](const std::string& name, std::string& reason) {
       return EditorWrite(WriteIncludeFile, name, reason);
     },
     false},
    {"converter",
     [](const std::string& name, std::string& reason) {
       return ConverterWrite(name, " --to 2bpp", reason);
     },
     false},
    // The C source at the name, its header beside it.
    {"converter's C source",
     [](const std::string& name, std::string& reason) {
       return ConverterWrite(name, " --to c --label tiles", reason);
     },
     true},
};

// Runs `body` in a child as the given user and groups; its exit code.
int RunAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
          const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
      _exit(100);
    }
    _exit(body());
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SharedMachine : public TempDirTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "acting as another user needs root";
    }
    TempDirTest::SetUp();
    // Anyone may pass through to the directories the tests make.
    ASSERT_EQ(chmod(dir->Path().c_str(), 0755), 0);
    gConverter = dir->Path() + "/quarnel-convert";
    std::string program;
    ASSERT_TRUE(ReadWholeFile(QUARNEL_CONVERT_BIN, program));
    ASSERT_TRUE(WriteWholeFile(gConverter, program));
    ASSERT_EQ(chmod(gConverter.c_str(), 0755), 0);
  }

  // A directory only root may enter, holding root's file with `bytes`.
  std::string RootsFile(const std::string& bytes) {
    const std::string home = dir->Path() + "/root";
    EXPECT_EQ(mkdir(home.c_str(), 0700), 0);
    EXPECT_TRUE(WriteWholeFile(home + "/secret", bytes));
    return home + "/secret";
  }
};

struct ModeOwner {
  mode_t mode;
  uid_t uid;
  gid_t gid;
};

ModeOwner ModeOwnerOf(const std::string& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return {info.st_mode & 07777, info.st_uid, info.st_gid};
}

std::string Describe(const ModeOwner& m) {
  char text[64];
  std::snprintf(text, sizeof text, "%04o %u:%u", static_cast<unsigned>(m.mode), m.uid, m.gid);
  return text;
}

// A chain of `links` links ending at `file`, made in `at`; the chain's start.
std::string MakeChain(const std::string& at, int links, const std::string& file) {
  std::string next = file;
  for (int i = links; i >= 1; --i) {
    const std::string name = at + "/L" + std::to_string(i) + ".bin";
    EXPECT_EQ(symlink(next.c_str(), name.c_str()), 0);
    next = name;
  }
  return next;
}

// The kernel gives up on a chain of more than 40 links; so does every write,
// with the kernel's reason, and the file at the end stays as it was.
TEST_F(SharedMachine, ALinkChainIsFollowedExactlyAsFarAsTheKernelFollowsIt) {
  for (const Writer& w : kWriters) {
    for (const int links : {1, 40, 41}) {
      SCOPED_TRACE(std::string(w.what) + " through " + std::to_string(links) + " links");
      const std::string at = dir->Path() + "/chain" + std::to_string(links) + w.what[0] +
                             std::to_string(std::strlen(w.what));
      ASSERT_EQ(mkdir(at.c_str(), 0755), 0);
      const std::string file = at + "/file.bin";
      ASSERT_TRUE(WriteWholeFile(file, "old"));
      const std::string start = MakeChain(at, links, file);
      // The independent verdict: the kernel's own open.
      const int fd = open(start.c_str(), O_WRONLY | O_CLOEXEC);
      const bool kernelFollows = fd >= 0;
      const std::string kernelReason = std::strerror(errno);
      if (fd >= 0) close(fd);
      EXPECT_EQ(kernelFollows, links <= 40);

      std::string reason;
      const bool written = w.write(start, reason);
      EXPECT_EQ(written, kernelFollows) << reason;
      if (!kernelFollows) {
        EXPECT_NE(reason.find(kernelReason), std::string::npos) << reason;
        EXPECT_EQ(FileBytes(file), "old");
      } else {
        EXPECT_NE(FileBytes(file), "old");
      }
      // Every link is still a link, and nothing was left beside the file.
      for (int i = 1; i <= links; ++i) {
        struct stat info {};
        const std::string name = at + "/L" + std::to_string(i) + ".bin";
        EXPECT_TRUE(lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << name;
      }
      std::vector<std::string> entries = DirEntries(at);
      std::erase_if(entries, [](const std::string& e) { return e.ends_with(".bin"); });
      if (w.writesHeader && written) {
        EXPECT_EQ(entries, std::vector<std::string>{"L1.h"});
      } else {
        EXPECT_EQ(entries, std::vector<std::string>{});
      }
    }
  }
}

struct StickyCase {
  const char* what;
  uid_t dirOwner;
  uid_t linkOwner;
  bool dangling;  // the link leads to a file not made yet
};

// A link in a sticky directory, to root's file or to where a file of root's
// would be. Root's writes follow it exactly where root's own open follows it
// (with fs.protected_symlinks on, not another user's link in a directory of
// someone else's); where the kernel refuses, the write fails with its reason
// and nothing of root's is touched or made.
TEST_F(SharedMachine, ALinkInAStickyDirectoryIsFollowedOnlyAsTheKernelAllows) {
  const StickyCase cases[] = {
      {"another user's link in root's sticky directory", 0, kNobody, false},
      {"another user's dangling link in root's sticky directory", 0, kNobody, true},
      {"a user's link in the user's own sticky directory", kNobody, kNobody, false},
      {"a user's dangling link in the user's own sticky directory", kNobody, kNobody, true},
      {"root's own link in root's sticky directory", 0, 0, false},
  };
  const std::string secret = RootsFile("root's own");
  const std::string home = DirectoryOf(secret);
  int n = 0;
  for (const StickyCase& c : cases) {
    for (const Writer& w : kWriters) {
      SCOPED_TRACE(std::string(w.what) + ", " + c.what);
      const std::string sticky = dir->Path() + "/tmp" + std::to_string(n++);
      ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
      ASSERT_EQ(chown(sticky.c_str(), c.dirOwner, kNoGroup), 0);
      ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
      const std::string link = sticky + "/f.bin";
      const std::string missing = home + "/made";
      const std::string to = c.dangling ? missing : secret;
      auto plant = [&](const std::string& name, const std::string& target) {
        return RunAs(c.linkOwner, kNoGroup, {},
                     [&] { return symlink(target.c_str(), name.c_str()); }) == 0;
      };
      ASSERT_TRUE(plant(link, to));
      // The independent verdict: root's own open of the link, or, where the
      // link leads nowhere, of a twin leading to a twin file, made and removed.
      const std::string twin = sticky + "/twin";
      const std::string twinFile = home + "/twin";
      ASSERT_TRUE(plant(twin, c.dangling ? twinFile : secret));
      const int fd = open(twin.c_str(), O_WRONLY | O_CLOEXEC | (c.dangling ? O_CREAT : 0), 0644);
      const bool kernelFollows = fd >= 0;
      const std::string kernelReason = std::strerror(errno);
      if (fd >= 0) close(fd);
      std::remove(twin.c_str());
      std::remove(twinFile.c_str());

      std::string reason;
      const bool written = w.write(link, reason);
      EXPECT_EQ(written, kernelFollows) << reason;
      struct stat info {};
      EXPECT_TRUE(lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode));
      if (kernelFollows) {
        EXPECT_TRUE(c.dangling ? FileBytes(missing) != "" : FileBytes(secret) != "root's own");
      } else {
        EXPECT_NE(reason.find(kernelReason), std::string::npos) << reason;
        EXPECT_EQ(FileBytes(secret), "root's own");
        EXPECT_NE(access(missing.c_str(), F_OK), 0);
      }
      ASSERT_TRUE(WriteWholeFile(secret, "root's own"));
      std::remove(missing.c_str());
      std::remove((home + "/made.h").c_str());
      std::remove((home + "/secret.h").c_str());
    }
  }
  RecordProperty("protected_symlinks", FileBytes("/proc/sys/fs/protected_symlinks").substr(0, 1));
}

// The file a dangling link leads to is made only by a write that lands: a
// pair that fails at its source, or a write cut short by the file-size
// limit, leaves nothing where the link leads.
TEST_F(SharedMachine, AWriteThroughADanglingLinkThatFailsLeavesNothingAtItsEnd) {
  const std::string at = dir->Path() + "/pair";
  ASSERT_EQ(mkdir(at.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((at + "/real").c_str(), 0755), 0);
  // The C source's header is a link to a file not made yet; a directory
  // where the source goes fails the pair after the header.
  ASSERT_EQ(symlink("real/tiles.h", (at + "/tiles.h").c_str()), 0);
  ASSERT_EQ(mkdir((at + "/tiles.c").c_str(), 0755), 0);
  std::string reason;
  EXPECT_FALSE(ConverterWrite(at + "/tiles.c", " --label tiles", reason));
  EXPECT_EQ(DirEntries(at + "/real"), std::vector<std::string>{});

  // A limit of one block on the files the converter may write.
  ASSERT_EQ(symlink("real/raw.bin", (at + "/raw.bin").c_str()), 0);
  EXPECT_FALSE(ConverterWrite(at + "/raw.bin", "", reason, "ulimit -f 1 && "));
  EXPECT_EQ(DirEntries(at + "/real"), std::vector<std::string>{});
}

struct OwnerCase {
  const char* what;
  uid_t writer;
  std::vector<gid_t> writerGroups;  // the first is the primary group
  ModeOwner before;
  ModeOwner after;
};

// Who owns a replaced file, and with which bits. The directory lets anyone
// write, without the sticky rule, so that each writer may rename into it.
TEST_F(SharedMachine, AReplacedFileKeepsItsOwnerWhereItMayButNeverASetIdBit) {
  const OwnerCase cases[] = {
      {"root into a user's setuid file",
       0,
       {0},
       {04755, kNobody, kNoGroup},
       {0755, kNobody, kNoGroup}},
      {"root into a user's setgid file", 0, {0}, {02775, kNobody, kUsers}, {0775, kNobody, kUsers}},
      {"root into a user's sticky file",
       0,
       {0},
       {01644, kNobody, kNoGroup},
       {0644, kNobody, kNoGroup}},
      {"a user into root's file of a group not the user's",
       kNobody,
       {kNoGroup},
       {06666, 0, 0},
       {0606, kNobody, kNoGroup}},
      {"a user into root's file of one of the user's groups",
       kNobody,
       {kNoGroup, kUsers},
       {02664, 0, kUsers},
       {0664, kNobody, kUsers}},
      {"a user into the user's own file",
       kNobody,
       {kNoGroup},
       {0640, kNobody, kNoGroup},
       {0640, kNobody, kNoGroup}},
  };
  const std::string shared = dir->Path() + "/shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  int n = 0;
  for (const Writer& w : kWriters) {
    for (const OwnerCase& c : cases) {
      SCOPED_TRACE(std::string(w.what) + ": " + c.what);
      const std::string base = shared + "/file" + std::to_string(n++);
      const std::string file = base + ".bin";
      // A header replaced beside a C source is held to the same rule.
      std::vector<std::string> replaced = {file};
      if (w.writesHeader) replaced.push_back(base + ".h");
      for (const std::string& f : replaced) {
        ASSERT_TRUE(WriteWholeFile(f, "old"));
        ASSERT_EQ(chown(f.c_str(), c.before.uid, c.before.gid), 0);
        ASSERT_EQ(chmod(f.c_str(), c.before.mode), 0);
      }
      const int code = RunAs(c.writer, c.writerGroups[0], c.writerGroups, [&] {
        std::string reason;
        if (!w.write(file, reason)) {
          std::fprintf(stderr, "%s\n", reason.c_str());
          return 1;
        }
        return 0;
      });
      EXPECT_EQ(code, 0);
      for (const std::string& f : replaced) {
        EXPECT_NE(FileBytes(f), "old") << f;
        EXPECT_EQ(Describe(ModeOwnerOf(f)), Describe(c.after)) << f;
      }
    }
  }
}

}  // namespace
