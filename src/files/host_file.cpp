// Host file access. Saves and exports go through a temporary file and a
// rename, so a write that fails half-way (a full disk, a lost drive) leaves
// the user's old file whole.
#include "files/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

FileKeeper gFileKeeper;

}  // namespace

long ReadFromFile(int fd, void* into, std::size_t size) {
  char* at = static_cast<char*>(into);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, at + got, size - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return -1;
    }
    if (n == 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

bool WriteToFile(int fd, const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      // A write that took nothing leaves errno as it was: say it failed.
      if (n == 0) errno = EIO;
      return false;
    }
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

#ifndef __EMSCRIPTEN__
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The kernel's own link to an open descriptor's file.
struct FdLink {
  explicit FdLink(int fd) { std::snprintf(text, sizeof text, "/proc/self/fd/%d", fd); }
  char text[32];
};

// Where a file opened by descriptor lives, as the kernel found it: the name
// at the end of the links it followed, not one pieced together from them.
bool KernelPathOf(int fd, std::string& path) {
  const FdLink link(fd);
  char text[PATH_MAX];
  const ssize_t n = readlink(link.text, text, sizeof text);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof text)) {
    if (n >= 0) {
      errno = ENAMETOOLONG;
    }
    return false;
  }
  path.assign(text, static_cast<std::size_t>(n));
  return true;
}
#endif

// False, with errno 0, which callers word as "not a regular file", for
// anything a write must not replace.
bool IsRegular(const struct stat& info) {
  if (S_ISREG(info.st_mode)) {
    return true;
  }
  errno = 0;
  return false;
}

// The target as the name itself, never through a link: nothing, or a regular
// file that opens for writing.
bool TargetAtName(const std::string& path, PendingWrite& pending, struct stat& existing) {
  pending.target = path;
  if (lstat(path.c_str(), &existing) != 0) {
    return errno == ENOENT;
  }
  if (!IsRegular(existing)) {
    return false;
  }
  const int probe = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (probe < 0) {
    return false;
  }
  close(probe);
  pending.targetExisted = true;
  pending.targetDevice = existing.st_dev;
  pending.targetInode = existing.st_ino;
  return true;
}

#ifndef __EMSCRIPTEN__
// The file a descriptor holds, opened again for writing: the kernel checks
// the permission on that very file, so that nothing swapped in at the name
// since (a device, say) is ever opened.
bool OpensForWriting(int fd) {
  const int probe = open(FdLink(fd).text, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (probe < 0) {
    return false;
  }
  close(probe);
  return true;
}

// The kernel follows the link at `path`, which leads nowhere yet, and makes
// its file, as open(O_CREAT) would; where it refuses, the write fails with
// its reason. The file is found by the kernel's own path to it and then
// removed again, so that the write claims that name as a new file and a
// failure or a signal leaves nothing there. A file that was there by then
// (not empty, another's, or with other names) is the target as it is.
int OpenAtEndOfLink(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}

bool IsFreshlyMade(const struct stat& info) {
  return info.st_size == 0 && info.st_nlink == 1 && info.st_uid == geteuid();
}
#endif

// What a write through `path` must replace. The kernel follows the links, so
// that it alone decides which it may follow (fs.protected_symlinks, its limit
// on chains); a link it refuses fails the write with its reason, as it fails
// cp. The file reached is found by the path the kernel gives for it (which
// needs /proc: without it a write through a link is refused with
// EOPNOTSUPP) and must be a regular file that opens for writing: a
// read-only file stays as it is. A dangling link the kernel follows has its
// file made where it leads, as open(O_CREAT) would; the link stays a link.
// `existing` is what was at the target, when `pending.targetExisted`.
bool FindTarget(const std::string& path, PendingWrite& pending, struct stat& existing) {
#ifdef __EMSCRIPTEN__
  // The page's one folder holds no links: the name is the file.
  return TargetAtName(path, pending, existing);
#else
  struct stat atName {};
  const bool isLink = lstat(path.c_str(), &atName) == 0 && S_ISLNK(atName.st_mode);
  if (!isLink) {
    // The name is the file, or nothing yet; a link put there meanwhile is
    // not followed.
    return TargetAtName(path, pending, existing);
  }
  if (access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return false;
  }
  bool made = false;
  int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = OpenAtEndOfLink(path);
    made = true;
  }
  if (fd < 0) {
    return false;
  }
  struct stat reached {};
  bool ok = fstat(fd, &reached) == 0 && IsRegular(reached) && KernelPathOf(fd, pending.target);
  // The kernel's name for the file must lead to that very file, not to one
  // put there since.
  struct stat atTarget {};
  if (ok && (lstat(pending.target.c_str(), &atTarget) != 0 || !SameFile(atTarget, reached))) {
    errno = ESTALE;
    ok = false;
  }
  ok = ok && (made || OpensForWriting(fd));
  const int savedErrno = errno;
  close(fd);
  errno = savedErrno;
  if (!ok) {
    return false;
  }
  if (made && IsFreshlyMade(reached)) {
    return unlink(pending.target.c_str()) == 0;
  }
  existing = reached;
  pending.targetExisted = true;
  pending.targetDevice = reached.st_dev;
  pending.targetInode = reached.st_ino;
  return true;
#endif
}

// The rename without replacing. Where the file system does not take the
// flag, a hard link claims the name just as surely; where it has no links
// either (the browser's, which one tab owns alone) a look must do.
bool RenameNoReplace(const char* from, const std::string& to) {
#ifndef __EMSCRIPTEN__
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return false;
  }
  if (link(from, to.c_str()) == 0) {
    if (unlink(from) == 0) {
      return true;
    }
    // Two names for the one file: the claim is undone, and the temporary
    // stays the caller's to remove.
    const int savedErrno = errno;
    unlink(to.c_str());
    errno = savedErrno;
    return false;
  }
  if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) {
    return false;
  }
#endif
  struct stat info {};
  if (lstat(to.c_str(), &info) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(from, to.c_str()) == 0;
}

// The file that replaces another keeps its owner and group where the writer
// may give them (root writing a user's file leaves it the user's); else it is
// the writer's. The old permission bits carry over, but never setuid, setgid
// or sticky, which would then apply to a program of someone else's making;
// and the group's bits go when the group could not be kept, since they were
// granted to that group.
bool TakeOwner(int fd, const struct stat& old, mode_t& mode) {
  struct stat made {};
  if (fstat(fd, &made) != 0) {
    return false;
  }
  if (made.st_uid != old.st_uid && fchown(fd, old.st_uid, old.st_gid) == 0) {
    return true;
  }
  if (made.st_gid != old.st_gid && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    mode &= ~static_cast<mode_t>(070);
  }
  return true;
}

// Whether the write may still rename over its target: the name leads to the
// file it led to when the write began, and that file is still at the target;
// or, where nothing was there, still nothing is. ESTALE otherwise.
bool StillTheTarget(const PendingWrite& pending) {
  struct stat atTarget {};
  if (lstat(pending.target.c_str(), &atTarget) != 0) {
    // Nothing there, as before; and a link that led there still leads
    // nowhere.
    struct stat atName {};
    if (errno == ENOENT && !pending.targetExisted &&
        (pending.name == pending.target ||
         (stat(pending.name.c_str(), &atName) != 0 && errno == ENOENT))) {
      return true;
    }
    errno = ESTALE;
    return false;
  }
  if (!pending.targetExisted || atTarget.st_dev != pending.targetDevice ||
      atTarget.st_ino != pending.targetInode) {
    errno = ESTALE;
    return false;
  }
#ifndef __EMSCRIPTEN__
  if (pending.name != pending.target) {
    struct stat atName {};
    if (stat(pending.name.c_str(), &atName) != 0 || !SameFile(atName, atTarget)) {
      errno = ESTALE;
      return false;
    }
  }
#endif
  return true;
}

// The bytes handed to the keeper, if one is set: true when it kept them, or
// has begun to where the write allows it.
bool Keep(const PendingWrite& pending) {
  const auto keep = pending.keepLater && gFileKeeper.keepLater != nullptr ? gFileKeeper.keepLater
                                                                          : gFileKeeper.keep;
  return keep == nullptr || keep(pending.target, pending.data, pending.size);
}

// The umask read without changing it where the kernel tells it: the
// recovery copy's writer thread may make a file while the loop saves one,
// and setting the mask to read it back would let the other make its file
// with none for that moment.
mode_t NewFileMode() {
  mode_t mask = 0;
  bool known = false;
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[128];
    while (!known && std::fgets(line, sizeof line, status) != nullptr) {
      unsigned int value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        known = true;
      }
    }
    std::fclose(status);
  }
  if (!known) {
    mask = umask(0);
    umask(mask);
  }
  return 0666 & ~mask;
}

}  // namespace

std::string HostPath(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    name.remove_prefix(2);
  }
  std::string path(name);
  for (char& ch : path) {
    if (ch == '\\') {
      ch = '/';
    }
  }
  return path;
}

int OpenRegularFile(const std::string& path, bool followLinks) {
  if (path.empty()) {
    return -1;
  }
  // O_NONBLOCK keeps a FIFO or a device from stalling the open; the kind is
  // checked on the opened file, so nothing can change between look and use.
  const int fd =
      open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    return -1;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool ReadRegularFile(const std::string& path, uint8_t* into, std::size_t capacity,
                     std::size_t& size) {
  size = 0;
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    return false;
  }
  const long got = ReadFromFile(fd, into, capacity);
  const bool closed = close(fd) == 0;
  if (got < 0 || !closed) {
    return false;
  }
  size = static_cast<std::size_t>(got);
  return true;
}

bool FileExists(std::string_view name) { return HostPathExists(HostPath(name)); }

bool HostPathExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && lstat(path.c_str(), &info) == 0;
}

bool WriteFileAtomically(std::string_view name, const void* data, std::size_t size) {
  PendingWrite pending;
  return PrepareWrite(HostPath(name), data, size, pending) && CommitWrite(pending);
}

void SetFileKeeper(const FileKeeper& keeper) { gFileKeeper = keeper; }

bool PrepareWrite(const std::string& path, const void* data, std::size_t size,
                  PendingWrite& pending, bool followLinks) {
  pending = PendingWrite{};
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  pending.name = path;
  struct stat existing {};
  if (!(followLinks ? FindTarget(path, pending, existing)
                    : TargetAtName(path, pending, existing))) {
    return false;
  }

  const int fd = CreateFileBeside(pending.target, ".quarnel-XXXXXX", pending.tempPath);
  if (fd < 0) {
    AbandonWrite(pending);
    return false;
  }
  const bool replaces = pending.targetExisted;
  mode_t mode = replaces ? (existing.st_mode & 0777) : NewFileMode();
  bool ok = WriteToFile(fd, data, size) && (!replaces || TakeOwner(fd, existing, mode)) &&
            fchmod(fd, mode) == 0 && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  if (!ok) {
    AbandonWrite(pending);
    return false;
  }
  pending.data = data;
  pending.size = size;
  return true;
}

bool CommitWrite(PendingWrite& pending, bool mayReplace) {
  if (pending.tempPath[0] == '\0') {
    return false;
  }
  if (mayReplace) {
    // The write and its flush take time: the rename goes only where the name
    // still leads, and only over the file it led to then (or over nothing,
    // when nothing was there).
    if (!StillTheTarget(pending)) {
      AbandonWrite(pending);
      return false;
    }
    // The keeper sees the new bytes while the old file is still in place, so
    // that its refusal leaves both as they were.
    const bool kept = Keep(pending);
    if (!kept) {
      errno = EIO;
    }
    if (!kept || rename(pending.tempPath, pending.target.c_str()) != 0) {
      AbandonWrite(pending);
      return false;
    }
  } else {
    // A claimed name is the program's own: nobody else's file can be lost
    // if the keeper then refuses and the file goes again.
    if (!RenameNoReplace(pending.tempPath, pending.target)) {
      AbandonWrite(pending);
      return false;
    }
    if (!Keep(pending)) {
      unlink(pending.target.c_str());
      pending.tempPath[0] = '\0';
      errno = EIO;
      return false;
    }
  }
  pending.tempPath[0] = '\0';
  SyncDirectoryOf(pending.target);
  return true;
}

void AbandonWrite(PendingWrite& pending) {
  if (pending.tempPath[0] != '\0') {
    // The reason of the failure stays in errno for the caller's message.
    const int savedErrno = errno;
    unlink(pending.tempPath);
    pending.tempPath[0] = '\0';
    errno = savedErrno;
  }
}

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
  if (!RenameNoReplace(from.c_str(), to)) {
    return false;
  }
  if (gFileKeeper.move != nullptr && !gFileKeeper.move(from, to)) {
    // Back where it was, so that what the keeper holds still names it.
    const int savedErrno = errno;
    rename(to.c_str(), from.c_str());
    errno = savedErrno;
    return false;
  }
  return true;
}

bool RemoveFile(const std::string& path) {
  if (unlink(path.c_str()) != 0) {
    return false;
  }
  if (gFileKeeper.forget != nullptr) {
    gFileKeeper.forget(path);
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncDirectoryOf(const std::string& path) {
  const int fd = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

int CreateFileBeside(const std::string& target, std::string_view suffix, char (&path)[PATH_MAX]) {
  constexpr std::size_t kMaxNameBytes = 255;
  const std::size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string name = DirectoryOf(target) + "/" +
                           base.substr(0, kMaxNameBytes - suffix.size()) + std::string(suffix);
  if (name.size() >= sizeof path) {
    path[0] = '\0';
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(path, name.c_str(), name.size() + 1);
  const int fd = mkstemp(path);
  if (fd < 0) {
    path[0] = '\0';
  }
  return fd;
}
