// Bounded reads for the converter's inputs, and the words for its messages.
#include "convert/bounded_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/host_file.h"

namespace {

constexpr std::size_t kReadChunkBytes = 64 * 1024;

std::string SystemFault(const char* what, int savedErrno) {
  return std::string(what) + ": " + std::strerror(savedErrno);
}

// Reads until `maxBytes` arrived or the input ended. The room for all of it
// is reserved at once: only the pages that data lands in cost memory, and
// growing step by step would copy, holding two buffers at the end.
bool ReadUpTo(int fd, std::size_t maxBytes, std::string& bytes, std::string& fault) {
  bytes.clear();
  bytes.reserve(maxBytes);
  while (bytes.size() < maxBytes) {
    const std::size_t at = bytes.size();
    const std::size_t want = std::min(kReadChunkBytes, maxBytes - at);
    bytes.resize(at + want);
    const long n = ReadFromFile(fd, bytes.data() + at, want);
    if (n < 0) {
      fault = SystemFault("cannot be read", errno);
      bytes.resize(at);
      return false;
    }
    bytes.resize(at + static_cast<std::size_t>(n));
    if (static_cast<std::size_t>(n) < want) {
      break;  // the input ended
    }
  }
  return true;
}

// Whether a stream that gave `maxBytes` has more: one byte more is read.
bool StreamHasMore(int fd, bool& more, std::string& fault) {
  char extra = 0;
  const long n = ReadFromFile(fd, &extra, 1);
  if (n < 0) {
    fault = SystemFault("cannot be read", errno);
    return false;
  }
  more = n > 0;
  return true;
}

}  // namespace

bool IsStandardStream(const std::string& path) { return path == "-"; }

bool ReadInput(const std::string& path, std::size_t maxBytes, LongerInput whenLonger,
               std::string& bytes, bool& longer, std::string& fault) {
  bytes.clear();
  longer = false;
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
  if (S_ISREG(info.st_mode)) {
    const auto size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    longer = size > maxBytes;
    if (longer && whenLonger == LongerInput::kRefuse) {
      return finish(true);
    }
    return finish(ReadUpTo(fd, std::min(size, maxBytes), bytes, fault));
  }
  if (!ReadUpTo(fd, maxBytes, bytes, fault)) {
    return finish(false);
  }
  // Only a form that refuses a longer input looks past what it takes: a set
  // file's writer may go on writing after the set, and is not waited for.
  return finish(bytes.size() < maxBytes || whenLonger == LongerInput::kTakeTheFirst ||
                StreamHasMore(fd, longer, fault));
}

bool WriteStandardOutput(const std::string& bytes, std::string& fault) {
  if (!WriteToFile(STDOUT_FILENO, bytes.data(), bytes.size())) {
    fault = SystemFault("cannot be written", errno);
    return false;
  }
  return true;
}

std::string WriteFault(const std::string& path, int savedErrno) {
  if (savedErrno == ESTALE) {
    // The atomic write's own word for a name that led elsewhere by the time
    // of the rename, not a network file system's.
    return "cannot be written: something else took its name while it was written";
  }
  if (savedErrno != 0) {
    return SystemFault("cannot be written", savedErrno);
  }
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return "cannot be written: it is not a regular file";
  }
  return "cannot be written";
}
