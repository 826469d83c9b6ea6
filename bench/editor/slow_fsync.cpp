// A shared library for LD_PRELOAD that makes every fsync and fdatasync of
// the program take QUARNEL_SLOW_FSYNC_MS longer (500 ms unless set), as on a
// busy hard disk or a network home directory, and notes each one as a line
// in the file QUARNEL_SLOW_FSYNC_LOG, if set, so that a measurement can tell
// the slow syncs really happened. For bench/editor/slow-disk only.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void Stall(const char* what, int fd) {
  const char* setting = std::getenv("QUARNEL_SLOW_FSYNC_MS");
  const long delayMs = setting != nullptr ? std::atol(setting) : 500;
  timespec delay{delayMs / 1000, (delayMs % 1000) * 1000000};
  while (nanosleep(&delay, &delay) != 0) {
  }
  if (const char* log = std::getenv("QUARNEL_SLOW_FSYNC_LOG")) {
    const int logFd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (logFd >= 0) {
      char line[64];
      const int n = std::snprintf(line, sizeof line, "%s %d %ld\n", what, fd, delayMs);
      [[maybe_unused]] const ssize_t written = write(logFd, line, static_cast<std::size_t>(n));
      close(logFd);
    }
  }
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto next = Next<int (*)(int)>("fsync");
  Stall("fsync", fd);
  return next(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto next = Next<int (*)(int)>("fdatasync");
  Stall("fdatasync", fd);
  return next(fd);
}
