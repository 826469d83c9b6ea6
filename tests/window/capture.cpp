// Writes what a window shows as a binary PPM (P6), so that the window tests
// can compare the editor's picture with the expected frame byte for byte.
// xwd's own format carries a header that changes with the server's setup and
// would need a converter; XGetImage gives the pixels straight away (about
// 6 ms for 960x600), which lets the tests poll the window until it settles.
// Usage: capture WINDOW_ID OUT.ppm (decimal or 0x hex id), on $DISPLAY.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <vector>

#include "x_client.h"

namespace {

// The 8-bit value of the channel under `mask` in a pixel.
unsigned Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long max = mask >> shift;
  const unsigned long value = (pixel & mask) >> shift;
  return static_cast<unsigned>((value * 255 + max / 2) / max);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: capture WINDOW_ID OUT.ppm\n");
    return 2;
  }
  XClient client;
  int exitCode = 0;
  if (!OpenXClient("capture", argv[1], client, exitCode)) return exitCode;
  Display* display = client.display;
  const Window window = client.window;

  XWindowAttributes attributes{};
  XImage* image = nullptr;
  if (XGetWindowAttributes(display, window, &attributes) && !XErrorSeen()) {
    image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  }
  if (!image || XErrorSeen()) {
    std::fprintf(stderr, "capture: cannot read window %s\n", argv[1]);
    XCloseDisplay(display);
    return 1;
  }
  // Only true-colour visuals are handled: the tests' server is 24-bit, and a
  // palette-based visual would need the colormap's entries.
  const Visual* visual = attributes.visual;
  if (visual->red_mask == 0 || visual->green_mask == 0 || visual->blue_mask == 0) {
    std::fprintf(stderr, "capture: the window's visual has no colour masks\n");
    XDestroyImage(image);
    XCloseDisplay(display);
    return 1;
  }

  const int width = image->width;
  const int height = image->height;
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  std::size_t at = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      rgb[at++] = static_cast<unsigned char>(Channel(pixel, visual->red_mask));
      rgb[at++] = static_cast<unsigned char>(Channel(pixel, visual->green_mask));
      rgb[at++] = static_cast<unsigned char>(Channel(pixel, visual->blue_mask));
    }
  }
  XDestroyImage(image);
  XCloseDisplay(display);

  return WritePpm("capture", argv[2], width, height, rgb) ? 0 : 1;
}
