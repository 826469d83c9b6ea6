// What the window tests' small X clients share: the window named by its id on
// the command line, the display ($DISPLAY) opened, and X errors noted for the
// client to report in one line, in place of Xlib's exit with a long dump.
#pragma once

#include <X11/Xlib.h>

#include <vector>

struct XClient {
  Display* display = nullptr;
  Window window = 0;
};

// Reads `idText` as a window id (decimal or 0x hex) and opens the display,
// with X errors noted from then on. On failure says why on stderr, after
// `program`'s name, and gives the exit code: 2 for an id that is not one, 1
// for a display that cannot be opened.
bool OpenXClient(const char* program, const char* idText, XClient& client, int& exitCode);

// Whether an X error came since the display was opened. Xlib reports errors
// when the server answers, so the client syncs before it asks.
bool XErrorSeen();

// Writes `rgb` (width x height pixels, 3 bytes each) to `path` as a binary
// PPM. On failure says why on stderr, after `program`'s name, and returns
// false.
bool WritePpm(const char* program, const char* path, int width, int height,
              const std::vector<unsigned char>& rgb);
