// The C source and its header written as a pair. Each is written whole to a
// temporary file beside its target first (PrepareWrite); only the renames
// are left, and their order decides what a crash between them leaves.
#include "convert/write_pair.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace {

std::size_t BaseStart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// One spelling for one place, whether or not the file exists yet: the real
// path of its directory and its own name.
std::string CanonicalPath(const std::string& path) {
  char* directory = realpath(DirectoryOf(path).c_str(), nullptr);
  if (directory == nullptr) {
    return "";
  }
  std::string canonical = std::string(directory) + "/" + path.substr(BaseStart(path));
  std::free(directory);
  return canonical;
}

// Gives the file at `target` a second name beside it, named after it, so
// that one left by a crash says what it holds. A second link leaves the
// target's own name in place all along; where the file system has no links,
// the file is moved aside instead, and the name is missing until the new
// file takes it, which the commit is then told. False, with nothing
// changed, when neither works.
bool KeepAside(PendingWrite& pending, char (&kept)[PATH_MAX]) {
  const std::string& target = pending.target;
  constexpr int kTries = 100;
  for (int tries = 0; tries < kTries; ++tries) {
    const int fd = CreateFileBeside(target, ".quarnel-old-XXXXXX", kept);
    if (fd < 0) {
      return false;
    }
    // mkstemp finds a free name, but link() must create the name itself.
    close(fd);
    unlink(kept);
    if (link(target.c_str(), kept) == 0) {
      return true;
    }
    if (errno == EEXIST) {
      continue;  // taken in between; another name
    }
    if (rename(target.c_str(), kept) == 0) {
      pending.targetExisted = false;
      return true;
    }
    kept[0] = '\0';
    return false;
  }
  kept[0] = '\0';
  errno = EEXIST;
  return false;
}

// The kept file back under the target's name. A rename between two links of
// one file does nothing, so the kept name is removed after it. When the
// rename fails the kept name stays: a file left beside the target is better
// than the old file lost.
void PutBack(char (&kept)[PATH_MAX], const std::string& target) {
  if (rename(kept, target.c_str()) == 0) {
    unlink(kept);
    kept[0] = '\0';
    SyncDirectoryOf(target);
  }
}

}  // namespace

bool SameTarget(const PendingWrite& first, const PendingWrite& second) {
  struct stat a {};
  struct stat b {};
  if (stat(first.target.c_str(), &a) == 0 && stat(second.target.c_str(), &b) == 0) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }
  const std::string canonical = CanonicalPath(first.target);
  return !canonical.empty() && canonical == CanonicalPath(second.target);
}

// The order, for a header (first) and its source (second), and what a crash
// after each step leaves:
//   1. The old header gets a second link beside it: the old pair, whole.
//   2. The new header is renamed over the old one: the new header beside the
//      old source. The header goes first because it holds nothing but the
//      label's declaration: with the label unchanged it is the old header
//      byte for byte, so the old pair still stands, and a new header beside
//      no source harms nobody, where a new source beside a missing header
//      would not compile.
//   3. The new source is renamed over the old one: the new pair. This is the
//      point of no return; until it, the old header can go back.
//   4. The kept link is removed.
// A crash leaves at most the temporaries and the kept old header beside the
// targets, each named after its target. Signals are held back for these few
// calls, so a handler that removes temporaries finds the pair before step 1
// or after step 4, never half renamed.
PairCommit CommitPair(PendingWrite& first, PendingWrite& second) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);

  PairCommit result = PairCommit::kDone;
  char kept[PATH_MAX] = {};
  struct stat info {};
  const bool hadFirst = lstat(first.target.c_str(), &info) == 0;
  if ((hadFirst && !KeepAside(first, kept)) || !CommitWrite(first)) {
    result = PairCommit::kFirstFailed;
  } else if (!CommitWrite(second)) {
    result = PairCommit::kSecondFailed;
  }

  const int savedErrno = errno;
  if (result == PairCommit::kDone) {
    if (kept[0] != '\0') {
      unlink(kept);
    }
  } else {
    AbandonWrite(first);
    AbandonWrite(second);
    if (kept[0] != '\0') {
      PutBack(kept, first.target);
    } else if (result == PairCommit::kSecondFailed) {
      unlink(first.target.c_str());
      SyncDirectoryOf(first.target);
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  errno = savedErrno;
  return result;
}
