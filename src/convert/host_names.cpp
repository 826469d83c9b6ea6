// Bounded reads for the converter's inputs, and the words for its messages.
#include "convert/host_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kReadChunkBytes = 64 * 1024;

std::string SystemFault(const char* what, int savedErrno) {
  return std::string(what) + ": " + std::strerror(savedErrno);
}

// Reads until `maxBytes` arrived or the input ended. The string grows with
// what arrives, never past `maxBytes`, so that an endless or huge input costs
// no more memory than the largest one the caller takes.
bool ReadUpTo(int fd, std::size_t maxBytes, std::size_t sizeHint, std::string& bytes,
              std::string& fault) {
  bytes.clear();
  bytes.reserve(std::min(maxBytes, sizeHint));
  while (bytes.size() < maxBytes) {
    const std::size_t want = std::min(kReadChunkBytes, maxBytes - bytes.size());
    if (bytes.capacity() < bytes.size() + want) {
      bytes.reserve(std::min(maxBytes, std::max(2 * bytes.capacity(), bytes.size() + want)));
    }
    const std::size_t at = bytes.size();
    bytes.resize(at + want);
    const ssize_t n = read(fd, bytes.data() + at, want);
    if (n < 0 && errno == EINTR) {
      bytes.resize(at);
      continue;
    }
    if (n < 0) {
      fault = SystemFault("cannot be read", errno);
      bytes.clear();
      return false;
    }
    bytes.resize(at + static_cast<std::size_t>(n));
    if (n == 0) {
      break;
    }
  }
  return true;
}

}  // namespace

bool IsStandardStream(const std::string& path) { return path == "-"; }

bool ReadInput(const std::string& path, std::size_t maxBytes, std::string& bytes,
               std::string& fault) {
  const bool standard = IsStandardStream(path);
  // Without waiting: opening a FIFO for reading would otherwise wait for a
  // writer that may never come.
  const int fd = standard ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    fault = SystemFault("cannot be opened", errno);
    return false;
  }
  const auto finish = [&](bool ok) {
    if (!standard) close(fd);
    return ok;
  };
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    fault = SystemFault("cannot be read", errno);
    return finish(false);
  }
  if (S_ISDIR(info.st_mode)) {
    fault = "is a directory";
    return finish(false);
  }
  if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode)) {
    fault = "is not a file or a pipe";
    return finish(false);
  }
  // From here on a slow writer is waited for; only a FIFO that had no writer
  // at the open reads as empty.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    fault = SystemFault("cannot be read", errno);
    return finish(false);
  }
  const std::size_t sizeHint = S_ISREG(info.st_mode) && info.st_size >= 0
                                   ? static_cast<std::size_t>(info.st_size)
                                   : kReadChunkBytes;
  return finish(ReadUpTo(fd, maxBytes, sizeHint, bytes, fault));
}

bool WriteStandardOutput(const std::string& bytes, std::string& fault) {
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(STDOUT_FILENO, at, left);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      fault = SystemFault("cannot be written", n < 0 ? errno : EIO);
      return false;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string WriteFault(const std::string& path, int savedErrno) {
  if (savedErrno != 0) {
    return SystemFault("cannot be written", savedErrno);
  }
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return "cannot be written: it is not a regular file";
  }
  return "cannot be written";
}

std::string PrintableName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (const char ch : name) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '\\') {
      shown += "\\\\";
    } else if (ch == '\n') {
      shown += "\\n";
    } else if (ch == '\t') {
      shown += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      shown += hex;
    } else {
      shown += ch;
    }
  }
  return shown;
}
