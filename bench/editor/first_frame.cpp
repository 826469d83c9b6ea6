// Starts the editor and reports how long it took from the fork to its window
// being mapped and to the first frame being on the screen.
//
// The first frame counts as shown once the window, read back from the X
// server, holds anything but black: an SDL window has no background of its
// own, so until the editor draws, it shows the black root window beneath
// (the server must run with a black root, Xvfb -br). The picture arrives in
// one request, so a few sampled rows are enough to see it.
//
//   first_frame WORK_DIR EDITOR [FILE]   prints "mapped_ms FRAME_ms" and ends
//                                        the editor with SIGTERM; FILE is the
//                                        editor's argument
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kTimeoutS = 15;
constexpr double kEndTimeoutS = 5;
constexpr double kResendAfterS = 1;
constexpr long kSettleNs = 100'000'000;
constexpr int kSampleRows = 8;
constexpr long kRetryNs = 200'000;

double NowS() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The window may go away under us; a failed read is only "not yet".
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

long WindowPid(Display* display, Window window) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return -1;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && count == 1) {
      pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    XFree(data);
  }
  return pid;
}

bool AnythingDrawn(Display* display, Window window) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display, window, &a) || a.width <= 0 || a.height <= 0) return false;
  for (int i = 0; i < kSampleRows; ++i) {
    const int y = a.height * (2 * i + 1) / (2 * kSampleRows);
    XImage* row = XGetImage(display, window, 0, y, a.width, 1, AllPlanes, ZPixmap);
    if (!row) continue;
    bool drawn = false;
    for (int x = 0; x < a.width && !drawn; ++x) drawn = (XGetPixel(row, x, 0) & 0xFFFFFF) != 0;
    XDestroyImage(row);
    if (drawn) return true;
  }
  return false;
}

pid_t StartEditor(const char* dir, const char* editor, const char* file) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(dir) != 0) _exit(126);
  const int devNull = open("/dev/null", O_RDWR);
  dup2(devNull, 0);
  dup2(devNull, 1);
  dup2(devNull, 2);
  execl(editor, editor, file, static_cast<char*>(nullptr));
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: first_frame WORK_DIR EDITOR [FILE]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "first_frame: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreXError);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const double start = NowS();
  // Without FILE the argument list ends at the editor's name.
  const pid_t pid = StartEditor(argv[1], argv[2], argc == 4 ? argv[3] : nullptr);
  if (pid < 0) return 1;

  Window window = None;
  double mapped = 0;
  double drawn = 0;
  while (drawn == 0 && NowS() - start < kTimeoutS) {
    if (window == None) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      if (XPending(display) == 0) poll(&fd, 1, 10);
      while (window == None && XPending(display) > 0) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == MapNotify && WindowPid(display, e.xmap.window) == pid) {
          mapped = NowS();
          window = e.xmap.window;
        }
      }
      continue;
    }
    if (AnythingDrawn(display, window)) {
      drawn = NowS();
    } else {
      const timespec t{0, kRetryNs};
      nanosleep(&t, nullptr);
    }
  }

  // SIGTERM ends the editor as its close button does. It is sent once the
  // start-up has settled: SDL 2.26 loses a SIGTERM that lands between its
  // last look for events and its wait, and right after a frame is where the
  // editor is about to wait. A lost one is sent again; an editor that is
  // still there after that is reported, then killed.
  const timespec settle{0, kSettleNs};
  nanosleep(&settle, nullptr);
  kill(pid, SIGTERM);
  int status = 0;
  const double stopAt = NowS();
  bool again = false;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (!again && NowS() - stopAt > kResendAfterS) {
      std::fprintf(stderr, "first_frame: SIGTERM was lost; sent again\n");
      kill(pid, SIGTERM);
      again = true;
    }
    if (NowS() - stopAt > kEndTimeoutS) {
      std::fprintf(stderr, "first_frame: the editor did not end on SIGTERM within %.0f s\n",
                   kEndTimeoutS);
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      XCloseDisplay(display);
      return 1;
    }
    const timespec t{0, 1'000'000};
    nanosleep(&t, nullptr);
  }
  XCloseDisplay(display);
  if (drawn == 0) {
    std::fprintf(stderr, "first_frame: no %s within %.0f s\n", window ? "frame" : "window",
                 kTimeoutS);
    return 1;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "first_frame: the editor did not end cleanly (status %d)\n", status);
    return 1;
  }
  std::printf("%.3f %.3f\n", (mapped - start) * 1e3, (drawn - start) * 1e3);
  return 0;
}
