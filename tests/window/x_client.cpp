// The window id, the display and the error handler of the window tests' X
// clients (capture, send_close, pointer_image), and the PPM they write.
#include "x_client.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Set by NoteError and never cleared, so one error marks the rest of the run as failed.
bool gXError = false;

// Xlib ignores the value returned; returning at all is what keeps the process alive, since the
// default handler exits.
int NoteError(Display*, XErrorEvent*) {
  gXError = true;
  return 0;
}

}  // namespace

bool OpenXClient(const char* program, const char* idText, XClient& client, int& exitCode) {
  char* end = nullptr;
  const Window window = std::strtoul(idText, &end, 0);
  // Base 0 lets the prefix choose the radix, so 0x1f gives 31; for 12z, end stops at the z and the
  // id is refused.
  if (*idText == '\0' || *end != '\0' || window == 0) {
    std::fprintf(stderr, "%s: not a window id: %s\n", program, idText);
    exitCode = 2;
    return false;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "%s: cannot open display %s\n", program, XDisplayName(nullptr));
    exitCode = 1;
    return false;
  }
  XSetErrorHandler(NoteError);
  client.display = display;
  client.window = window;
  return true;
}

bool XErrorSeen() { return gXError; }

bool WritePpm(const char* program, const char* path, int width, int height,
              const std::vector<unsigned char>& rgb) {
  std::FILE* out = std::fopen(path, "wb");
  if (!out) {
    std::fprintf(stderr, "%s: cannot create %s\n", program, path);
    return false;
  }
  std::fprintf(out, "P6\n%d %d\n255\n", width, height);
  const bool written = std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
  // fclose comes first in the test so that the file is closed even after a short fwrite; it also
  // flushes, so a full disk may show only here.
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "%s: cannot write %s\n", program, path);
    return false;
  }
  return true;
}
