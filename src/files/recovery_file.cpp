// The recovery copy's names, lock and writes. The lock is flock() on the copy
// itself: each write locks its new file before the rename gives it the name,
// and lets the old one go only after, so another editor looking at the name
// always finds it locked while this one runs. Nothing here ever follows a
// link or replaces a file this editor does not hold.
#include "files/recovery_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "files/host_file.h"
#include "files/set_file.h"

namespace {

// A name longer than the file-name box could hold is no name of ours.
constexpr std::size_t kMaxOwnerBytes = 255;

constexpr std::string_view kNumberedPrefix = "~QUARNEL-";
constexpr std::string_view kNumberedSuffix = ".QNL";

std::string NumberedName(long number) {
  return std::string(kNumberedPrefix) + std::to_string(number) + std::string(kNumberedSuffix);
}

// The number of a ~QUARNEL-N.QNL name as NumberedName spells it (no sign, no
// leading zero), or 0 for any other name.
long NumberOf(std::string_view name) {
  if (name.size() <= kNumberedPrefix.size() + kNumberedSuffix.size() ||
      name.substr(0, kNumberedPrefix.size()) != kNumberedPrefix ||
      name.substr(name.size() - kNumberedSuffix.size()) != kNumberedSuffix) {
    return 0;
  }
  const std::string_view digits = name.substr(
      kNumberedPrefix.size(), name.size() - kNumberedPrefix.size() - kNumberedSuffix.size());
  constexpr std::size_t kMaxDigits = 9;  // fits a long anywhere
  if (digits.size() > kMaxDigits || digits[0] == '0') {
    return 0;
  }
  long number = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') {
      return 0;
    }
    number = number * 10 + (digit - '0');
  }
  return number;
}

// The numbered names in use, from one look at the directory, and the ones
// tried since: with thousands of kept copies the next free name is found
// without trying each one in turn. Only the lowest free number matters, and
// it is at most one past the count of names, so larger ones are not noted.
struct NumberedNames {
  bool scanned = false;
  std::vector<bool> taken;  // by number; [0] unused
  long next = 1;
};

void ScanNumberedNames(NumberedNames& names) {
  names.scanned = true;
  DIR* directory = opendir(".");
  if (directory == nullptr) {
    return;  // each claim then finds out for itself
  }
  std::vector<long> numbers;
  while (const dirent* entry = readdir(directory)) {
    if (const long number = NumberOf(entry->d_name); number > 0) {
      numbers.push_back(number);
    }
  }
  closedir(directory);
  names.taken.assign(numbers.size() + 2, false);
  for (const long number : numbers) {
    if (number < static_cast<long>(names.taken.size())) {
      names.taken[static_cast<std::size_t>(number)] = true;
    }
  }
}

// The lowest number neither in use at the scan nor tried since. A claim that
// still finds its name taken (made since the scan) moves on to the next.
std::string NextFreeName(NumberedNames& names) {
  if (!names.scanned) {
    ScanNumberedNames(names);
  }
  while (names.next < static_cast<long>(names.taken.size()) &&
         names.taken[static_cast<std::size_t>(names.next)]) {
    ++names.next;
  }
  return NumberedName(names.next++);
}

// Locks the open file for this editor. A file system without locks (or the
// browser's, where one tab owns the folder) has no other holder to fear.
bool TryLock(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name still leads to the very file this editor holds locked.
bool StillHeld(const RecoveryFile& file) {
  struct stat atName {};
  return file.lockFd >= 0 && lstat(file.name.c_str(), &atName) == 0 && S_ISREG(atName.st_mode) &&
         atName.st_dev == file.device && atName.st_ino == file.inode;
}

// The written temporary, opened and locked before any rename names it, and
// what it is (`locked`), taken while the temporary's name still leads to it.
int LockedTemporary(const PendingWrite& pending, struct stat& locked) {
  const int fd = open(pending.tempPath, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && !TryLock(fd)) {
    close(fd);
    errno = EWOULDBLOCK;
    return -1;
  }
  if (fd >= 0 && fstat(fd, &locked) != 0) {
    const int savedErrno = errno;
    close(fd);
    errno = savedErrno;
    return -1;
  }
  return fd;
}

// The new file this editor holds under `name`.
void Hold(RecoveryFile& file, const std::string& name, int fd, const struct stat& locked) {
  file.name = name;
  file.lockFd = fd;
  file.device = locked.st_dev;
  file.inode = locked.st_ino;
}

// Writes the bytes under `name`: over the copy `held` when it is given (and
// still the file of the name once the new one is written: else ESTALE),
// otherwise only if nothing has the name yet. The new file's locked
// descriptor, or -1.
int WriteLocked(const std::string& name, const std::string& bytes, const RecoveryFile* held,
                struct stat& locked) {
  PendingWrite pending;
  if (!PrepareWrite(name, bytes.data(), bytes.size(), pending, false)) {
    return -1;
  }
  const int fd = LockedTemporary(pending, locked);
  if (fd < 0) {
    AbandonWrite(pending);
    return -1;
  }
  // The write and its flush take time; the rename must replace nothing but
  // the copy this editor holds.
  if (held != nullptr && !StillHeld(*held)) {
    AbandonWrite(pending);
    close(fd);
    errno = ESTALE;
    return -1;
  }
  // A copy a moment behind harms nothing, where a key held up while a slow
  // storage commits it would.
  pending.keepLater = true;
  if (!CommitWrite(pending, held != nullptr)) {
    const int savedErrno = errno;
    close(fd);
    errno = savedErrno;
    return -1;
  }
  return fd;
}

// The copy's bytes, from a descriptor opened for it and not read yet.
std::string ReadFrom(int fd) {
  std::string bytes(kSetFileBytes + kMaxOwnerBytes, '\0');
  const long got = ReadFromFile(fd, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
  bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return bytes;
}

// Moves `from` to the first free ~QUARNEL-N.QNL, whose name lands in `to`.
bool MoveToKeptName(const std::string& from, std::string& to) {
  NumberedNames names;
  for (;;) {
    to = NextFreeName(names);
    if (MoveFileNoReplace(from, to)) {
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
}

// Whether the work in a copy's bytes is in the file it names already: that
// file (another than the copy itself, `copy`) holds the very same set. An
// editor killed right after a save that landed leaves such a copy.
bool AlreadySaved(const std::string& bytes, const struct stat& copy) {
  CharSet inCopy;
  if (bytes.size() <= kSetFileBytes || ParseSetFile(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                    bytes.size(), inCopy) != SetFileFault::kNone) {
    return false;
  }
  const std::string owner = bytes.substr(kSetFileBytes);
  struct stat named {};
  CharSet inFile;
  return owner.find('\0') == std::string::npos && stat(HostPath(owner).c_str(), &named) == 0 &&
         !SameFile(named, copy) && ReadSetFile(owner, inFile) &&
         std::memcmp(inCopy.bytes, inFile.bytes, kCharSetBytes) == 0;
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
  struct stat locked {};
  if (StillHeld(file)) {
    const int fd = WriteLocked(file.name, bytes, &file, locked);
    if (fd >= 0) {
      close(file.lockFd);
      Hold(file, file.name, fd, locked);
      return true;
    }
    if (errno != ESTALE) {
      file.triedName = file.name;
      return false;
    }
  }
  // Removed or replaced under us: whatever has the name now is not ours, and
  // the work goes to a name of its own again.
  ReleaseRecoveryFile(file);
  NumberedNames names;
  for (bool first = true;; first = false) {
    const std::string name = first ? std::string(kRecoveryFileName) : NextFreeName(names);
    file.triedName = name;
    struct stat info {};
    if (lstat(name.c_str(), &info) == 0) {
      continue;
    }
    if (errno != ENOENT) {
      return false;
    }
    const int fd = WriteLocked(name, bytes, nullptr, locked);
    if (fd >= 0) {
      Hold(file, name, fd, locked);
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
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
  const int fd = OpenRegularFile(name, false);
  if (fd < 0) {
    return false;
  }
  struct stat opened {};
  struct stat atName {};
  // Held: a running editor's. Locked, it must still be the file that has the
  // name: a running editor may have put a new copy in its place meanwhile.
  bool ok = fstat(fd, &opened) == 0 && TryLock(fd) && lstat(name.c_str(), &atName) == 0 &&
            SameFile(opened, atName);
  if (ok) {
    const std::string bytes = ReadFrom(fd);
    if (AlreadySaved(bytes, opened)) {
      // Nothing unsaved to announce: the copy goes quietly.
      RemoveFile(name);
      ok = false;
    } else {
      ok = MoveToKeptName(name, kept.name);
      kept.belongsTo = RecoveryFileOwner(bytes);
    }
  }
  close(fd);
  return ok;
}

bool KeepRecoveryFile(RecoveryFile& file, KeptRecoveryFile& kept) {
  kept = KeptRecoveryFile{};
  const bool held = StillHeld(file);
  if (held) {
    kept.belongsTo = RecoveryFileOwner(ReadFrom(file.lockFd));
    if (!MoveToKeptName(file.name, kept.name)) {
      kept.name = file.name;
    }
  }
  ReleaseRecoveryFile(file);
  return held;
}
