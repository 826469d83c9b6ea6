// The recovery copy's names, lock and writes. The lock is flock() on the copy
// itself: each write locks its new file before the rename gives it the name,
// and lets the old one go only after, so another editor looking at the name
// always finds it locked while this one runs. Nothing here ever follows a
// link or replaces a file this editor does not hold.
#include "files/recovery_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "files/host_file.h"
#include "files/set_file.h"

namespace {

// Far more than the editors anyone runs in one directory; the names past it
// are left to the user.
constexpr int kMaxNames = 1000;
// A name longer than the file-name box could hold is no name of ours.
constexpr std::size_t kMaxOwnerBytes = 255;

std::string CandidateName(int index) {
  return index == 0 ? std::string(kRecoveryFileName) : "~QUARNEL-" + std::to_string(index) + ".QNL";
}

// Locks the open file for this editor. A file system without locks (or the
// browser's, where one tab owns the folder) has no other holder to fear.
bool TryLock(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name still leads to the very file this editor holds locked.
bool StillHeld(const RecoveryFile& file) {
  struct stat held {};
  struct stat atName {};
  return file.lockFd >= 0 && fstat(file.lockFd, &held) == 0 &&
         lstat(file.name.c_str(), &atName) == 0 && S_ISREG(atName.st_mode) &&
         SameFile(held, atName);
}

// The written temporary, opened and locked before any rename names it.
int LockedTemporary(const PendingWrite& pending) {
  const int fd = open(pending.tempPath, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && !TryLock(fd)) {
    close(fd);
    errno = EWOULDBLOCK;
    return -1;
  }
  return fd;
}

// Writes the bytes under `name`: over the editor's own copy when `replace`,
// else only if nothing has the name yet. The new file's locked descriptor,
// or -1.
int WriteLocked(const std::string& name, const std::string& bytes, bool replace) {
  PendingWrite pending;
  if (!PrepareWrite(name, bytes.data(), bytes.size(), pending, false)) {
    return -1;
  }
  const int fd = LockedTemporary(pending);
  if (fd < 0) {
    AbandonWrite(pending);
    return -1;
  }
  if (!CommitWrite(pending, replace)) {
    const int savedErrno = errno;
    close(fd);
    errno = savedErrno;
    return -1;
  }
  return fd;
}

std::string ReadFrom(int fd) {
  std::string bytes(kSetFileBytes + kMaxOwnerBytes, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// Moves `from` to the first free ~QUARNEL-N.QNL, whose name lands in `to`.
bool MoveToKeptName(const std::string& from, std::string& to) {
  for (int index = 1; index < kMaxNames; ++index) {
    to = CandidateName(index);
    if (MoveFileNoReplace(from, to)) {
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
  to.clear();
  errno = EEXIST;
  return false;
}

}  // namespace

std::string FormatRecoveryFile(const CharSet& set, std::string_view belongsTo) {
  return FormatSetFile(set) + std::string(belongsTo.substr(0, kMaxOwnerBytes));
}

std::string RecoveryFileOwner(std::string_view bytes) {
  if (bytes.size() <= kSetFileBytes) {
    return {};
  }
  std::string owner(bytes.substr(kSetFileBytes, kMaxOwnerBytes));
  for (char& ch : owner) {
    if (ch < ' ' || ch > '~') {
      ch = '?';
    }
  }
  return owner;
}

bool WriteRecoveryFile(RecoveryFile& file, const std::string& bytes) {
  if (file.lockFd >= 0 && StillHeld(file)) {
    const int fd = WriteLocked(file.name, bytes, true);
    if (fd < 0) {
      return false;
    }
    close(file.lockFd);
    file.lockFd = fd;
    return true;
  }
  // Removed or replaced under us: whatever has the name now is not ours, and
  // the work goes to a name of its own again.
  ReleaseRecoveryFile(file);
  for (int index = 0; index < kMaxNames; ++index) {
    const std::string name = CandidateName(index);
    struct stat info {};
    if (lstat(name.c_str(), &info) == 0) {
      continue;
    }
    if (errno != ENOENT) {
      return false;
    }
    const int fd = WriteLocked(name, bytes, false);
    if (fd >= 0) {
      file.name = name;
      file.lockFd = fd;
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
  errno = EEXIST;
  return false;
}

void RemoveRecoveryFile(RecoveryFile& file) {
  if (StillHeld(file)) {
    RemoveFile(file.name);
  }
  ReleaseRecoveryFile(file);
}

void ReleaseRecoveryFile(RecoveryFile& file) {
  if (file.lockFd >= 0) {
    close(file.lockFd);
  }
  file = RecoveryFile{};
}

bool KeepEarlierRecoveryFile(KeptRecoveryFile& kept) {
  kept = KeptRecoveryFile{};
  const std::string name = kRecoveryFileName;
  const int fd = open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat opened {};
  struct stat atName {};
  // Held: a running editor's. Locked, it must still be the file that has the
  // name: a running editor may have put a new copy in its place meanwhile.
  bool ok = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && TryLock(fd) &&
            lstat(name.c_str(), &atName) == 0 && SameFile(opened, atName);
  if (ok) {
    const std::string bytes = ReadFrom(fd);
    ok = MoveToKeptName(name, kept.name);
    kept.belongsTo = RecoveryFileOwner(bytes);
  }
  close(fd);
  return ok;
}

bool KeepRecoveryFile(RecoveryFile& file, KeptRecoveryFile& kept) {
  kept = KeptRecoveryFile{};
  bool ok = StillHeld(file);
  if (ok) {
    const std::string bytes = ReadFrom(file.lockFd);
    ok = MoveToKeptName(file.name, kept.name);
    kept.belongsTo = RecoveryFileOwner(bytes);
  }
  ReleaseRecoveryFile(file);
  return ok;
}
