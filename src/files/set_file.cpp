// Reading and writing the set file, and the save and load flows.
#include "files/set_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dialogs/dialogs.h"
#include "files/host_file.h"
#include "screen/draw.h"
#include "shell/editor.h"

namespace {

uint8_t FoldCase(uint8_t b) {
  return (b >= 0x61 && b <= 0x7A) ? static_cast<uint8_t>(b - 0x20) : b;
}

// Reads until `size` bytes arrived, the file ended or an error came; the
// count that arrived, or -1 on an error.
long ReadUpTo(int fd, uint8_t* into, std::size_t size) {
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

void SetCurrentFileName(const std::string& name) {
  gEditor.fileName = name;
  ShowFileName(gEditor.fileName);
}

}  // namespace

bool AskToReplaceFile() { return AskYesNo("File Already Exists!", "Replace existing file? (Y/N)"); }

bool WriteSetFile(std::string_view name, const CharSet& set) {
  return WriteSetFileAt(HostPath(name), set);
}

bool WriteSetFileAt(const std::string& path, const CharSet& set) {
  uint8_t image[kSetFileBytes];
  std::memcpy(image, SetFileHeader, kSetFileHeaderBytes);
  std::memcpy(image + kSetFileHeaderBytes, set.bytes, kCharSetBytes);
  return WritePathAtomically(path, image, sizeof image);
}

bool ReadSetFile(std::string_view name, CharSet& set) { return ReadSetFileAt(HostPath(name), set); }

bool ReadSetFileAt(const std::string& path, CharSet& set) {
  if (path.empty()) {
    return false;
  }
  // Without waiting, and regular files only: a FIFO or a device given as the
  // name must not stall the editor.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat info {};
  uint8_t header[80] = {};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ok = ok && ReadUpTo(fd, header, kSetFileHeaderBytes) == static_cast<long>(kSetFileHeaderBytes);
  for (std::size_t i = 0; ok && i < kSetFileHeaderBytes; ++i) {
    ok = FoldCase(header[i]) == FoldCase(static_cast<uint8_t>(SetFileHeader[i]));
  }
  CharSet scratch;
  ok = ok && ReadUpTo(fd, scratch.bytes, kCharSetBytes) == static_cast<long>(kCharSetBytes);
  ok = (close(fd) == 0) && ok;
  if (ok) {
    set = scratch;
  }
  return ok;
}

bool SaveCommand() {
  std::string name = gEditor.fileName.empty() ? ".QNL" : gEditor.fileName;
  AskFileName("Enter File Name To Save", name);
  if (name.empty()) {
    return false;
  }
  if (FileExists(name) && !AskToReplaceFile()) {
    return false;
  }
  if (!WriteSetFile(name, *gEditor.charSet)) {
    return false;
  }
  SetCurrentFileName(name);
  return true;
}

bool LoadCommand() {
  std::string name = ".QNL";
  AskFileName("Enter File Name To Load", name);
  if (name.empty() || name == ".QNL") {
    return false;
  }
  if (!FileExists(name) || !ReadSetFile(name, *gEditor.charSet)) {
    return false;
  }
  SetCurrentFileName(name);
  return true;
}
