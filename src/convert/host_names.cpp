// Whole-file reads for the converter, and the words for a failed write.
#include "convert/host_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool ReadHostFile(const std::string& path, std::size_t limit, std::string& bytes,
                  std::string& fault) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fault = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  bytes.clear();
  char buffer[65536];
  while (bytes.size() <= limit) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      fault = std::string("cannot be read: ") + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) {
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  if (bytes.size() > limit + 1) {
    bytes.resize(limit + 1);
  }
  return true;
}

std::string WriteFault(const std::string& path, int savedErrno) {
  if (savedErrno != 0) {
    return std::string("cannot be written: ") + std::strerror(savedErrno);
  }
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return "cannot be written: it is not a regular file";
  }
  return "cannot be written";
}
