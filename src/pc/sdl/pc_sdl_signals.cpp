// The SDL layer's signals while it waits itself (on X and Wayland): SIGINT,
// SIGTERM and SIGHUP noted by a handler that writes to a pipe, which the
// wait polls beside the display's connection, so that a signal landing just
// before the wait still wakes it.
#include "pc/sdl/pc_sdl.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "pc/keys.h"

namespace sdl_pc {

namespace {

void OnSignal(int signal) {
  // The interrupted code may be about to read errno for its own failure.
  const int savedErrno = errno;
  // Before `signalled`: TakeSignal clears that first and reads this after.
  if (signal == SIGHUP) gSdl.signals.hungUp = 1;
  gSdl.signals.signalled = 1;
  const char byte = 0;
  // A full pipe already holds a wake-up; nothing else can go wrong here.
  [[maybe_unused]] const ssize_t n = write(gSdl.signals.pipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

bool CatchSignals() {
  if (pipe(gSdl.signals.pipe) != 0) {
    gSdl.signals.pipe[0] = gSdl.signals.pipe[1] = -1;
    return false;
  }
  for (int fd : gSdl.signals.pipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  for (int fd : gSdl.signals.pipe) fcntl(fd, F_SETFD, FD_CLOEXEC);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &gSdl.signals.previousInt);
  sigaction(SIGTERM, &action, &gSdl.signals.previousTerm);
  // A hang-up the user asked to ignore (nohup) stays ignored.
  sigaction(SIGHUP, nullptr, &gSdl.signals.previousHup);
  gSdl.signals.catchingHup = gSdl.signals.previousHup.sa_handler != SIG_IGN;
  if (gSdl.signals.catchingHup) sigaction(SIGHUP, &action, nullptr);
  return true;
}

void ReleaseSignals() {
  // SDL's handlers go back first, so that SDL_Quit can put back the defaults.
  sigaction(SIGINT, &gSdl.signals.previousInt, nullptr);
  sigaction(SIGTERM, &gSdl.signals.previousTerm, nullptr);
  if (gSdl.signals.catchingHup) sigaction(SIGHUP, &gSdl.signals.previousHup, nullptr);
  gSdl.signals.catchingHup = false;
  for (int& fd : gSdl.signals.pipe) {
    close(fd);
    fd = -1;
  }
  gSdl.signals.signalled = 0;
  gSdl.signals.hungUp = 0;
}

// SIGINT and SIGTERM arrive as Esc, as the close button does: the editor
// then asks about unsaved work. After SIGHUP nobody may be there to answer,
// and the terminal may be gone: the program ends as for a lost display. A
// signal that lands while the program is busy is taken at its next wait or
// look for keys.
bool TakeSignal() {
  if (!gSdl.signals.signalled) return false;
  gSdl.signals.signalled = 0;
  char bytes[16];
  while (read(gSdl.signals.pipe[0], bytes, sizeof bytes) > 0) {
  }
  if (gSdl.signals.hungUp) ExitForFault("was hung up (SIGHUP)");
  PushChar(kKeyEsc);
  return true;
}

}  // namespace sdl_pc
