// The converter cut short mid-write: a signal arriving between the two halves
// of a write (made to arrive there by the write's own hook, so that no race
// with a slow disk is needed), and memory running out. Each runs in a forked
// child, because both end the process; the parent looks at what is left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>

#include "convert/convert.h"
#include "convert/temp_cleanup.h"
#include "support/file_test_support.h"

namespace {

struct ChildEnd {
  bool signalled = false;
  int signalNumber = 0;
  int exitCode = -1;
};

template <typename Body>
ChildEnd RunChild(Body body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(99);  // the body was to end the process itself
  }
  int status = 0;
  ChildEnd end;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return end;
  end.signalled = WIFSIGNALED(status);
  end.signalNumber = end.signalled ? WTERMSIG(status) : 0;
  end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return end;
}

using CutShort = TempDirTest;

// Every signal that ends a run mid-write takes the temporary with it, and the
// process still ends by that signal, as the shell and the user expect.
TEST_F(CutShort, ASignalMidWriteLeavesOnlyTheOldTarget) {
  const std::string old = "the old file, which must stay as it was";
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
    SCOPED_TRACE(strsignal(signalNumber));
    ASSERT_TRUE(WriteWholeFile("out.2bpp", old));
    const ChildEnd end = RunChild([signalNumber] {
      // Each child is killed at the same place: inside the write, after its
      // temporary is complete and before it replaces the target.
      static int pending;
      pending = signalNumber;
      gBeforeCommit = [] { raise(pending); };
      InstallTempCleanup();
      std::string faultPath;
      std::string fault;
      WriteSet("out.2bpp", Format::kRaw, ConvertOptions{}, StartUpSet(), faultPath, fault);
    });
    EXPECT_TRUE(end.signalled) << "exit code " << end.exitCode;
    EXPECT_EQ(end.signalNumber, signalNumber);
    EXPECT_EQ(FileBytes("out.2bpp"), old);
    EXPECT_EQ(DirEntries("."), std::vector<std::string>{"out.2bpp"});
  }
}

// Memory running out is one line naming the file, exit code 1, and no
// temporary left: the handler is called as operator new would call it.
TEST_F(CutShort, RunningOutOfMemoryIsOneLineAndExitCodeOne) {
  ASSERT_TRUE(WriteWholeFile("out.2bpp", "old"));
  const ChildEnd end = RunChild([] {
    if (freopen("stderr.txt", "w", stderr) == nullptr) _exit(98);
    InstallOutOfMemoryExit();
    SetOutOfMemoryName("tiles.png");
    gBeforeCommit = [] { std::get_new_handler()(); };
    std::string faultPath;
    std::string fault;
    WriteSet("out.2bpp", Format::kRaw, ConvertOptions{}, StartUpSet(), faultPath, fault);
  });
  EXPECT_FALSE(end.signalled);
  EXPECT_EQ(end.exitCode, 1);
  EXPECT_EQ(FileBytes("stderr.txt"), "quarnel-convert: tiles.png: out of memory\n");
  EXPECT_EQ(FileBytes("out.2bpp"), "old");
  EXPECT_EQ(DirEntries("."), (std::vector<std::string>{"out.2bpp", "stderr.txt"}));
}

}  // namespace
