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

long ReadFromFile(int fd, uint8_t* into, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, into + got, size - got);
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

namespace {

bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The path that a write must replace: the target itself, or the file at the
// end of its chain of links. That file need not exist yet: a save through a
// dangling link creates it, and the link stays a link.
std::string ResolveTarget(const std::string& path) {
  constexpr int kMaxLinks = 40;  // as the kernel's own limit; a loop then fails
  std::string at = path;
  for (int links = 0; links < kMaxLinks; ++links) {
    struct stat info {};
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      break;
    }
    char text[PATH_MAX];
    const ssize_t n = readlink(at.c_str(), text, sizeof text);
    if (n <= 0 || n == static_cast<ssize_t>(sizeof text)) {
      break;
    }
    const std::string next(text, static_cast<std::size_t>(n));
    at = next[0] == '/' ? next : DirectoryOf(at) + "/" + next;
  }
  return at;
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
    unlink(from);
    return true;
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

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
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

bool FileExists(std::string_view name) {
  const int fd = OpenRegularFile(HostPath(name));
  return fd >= 0 && close(fd) == 0;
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
    return false;
  }
  const std::string target = followLinks ? ResolveTarget(path) : path;

  mode_t mode = NewFileMode();
  struct stat info {};
  if ((followLinks ? stat(target.c_str(), &info) : lstat(target.c_str(), &info)) == 0) {
    // Replace only what could have been written in place: a regular file
    // that opens for writing. A read-only file stays as it is.
    if (!S_ISREG(info.st_mode)) {
      return false;
    }
    const int probe =
        open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (probe < 0) {
      return false;
    }
    close(probe);
    mode = info.st_mode & 07777;
  } else if (errno != ENOENT) {
    return false;
  }

  const int fd = CreateFileBeside(target, ".quarnel-XXXXXX", pending.tempPath);
  if (fd < 0) {
    return false;
  }
  bool ok = WriteAll(fd, data, size) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  if (!ok) {
    AbandonWrite(pending);
    return false;
  }
  pending.target = target;
  pending.data = data;
  pending.size = size;
  return true;
}

bool CommitWrite(PendingWrite& pending, bool mayReplace) {
  if (pending.tempPath[0] == '\0') {
    return false;
  }
  if (mayReplace) {
    // The keeper sees the new bytes while the old file is still in place, so
    // that its refusal leaves both as they were.
    const bool kept =
        gFileKeeper.keep == nullptr || gFileKeeper.keep(pending.target, pending.data, pending.size);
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
    if (gFileKeeper.keep != nullptr &&
        !gFileKeeper.keep(pending.target, pending.data, pending.size)) {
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
