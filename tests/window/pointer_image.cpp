// Writes the pointer's image as the X server shows it now (XFixes), so that
// the window tests can compare it with the square the editor should show:
// its pixels as a binary PPM, and on stdout "WIDTH HEIGHT HOTX HOTY OPAQUE",
// OPAQUE being 1 when every pixel is fully opaque. The image is the one in
// use where the pointer is, whichever window set it.
// Usage: pointer_image OUT.ppm, on $DISPLAY.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>
#include <vector>

#include "x_client.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pointer_image OUT.ppm\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "pointer_image: cannot open display %s\n", XDisplayName(nullptr));
    return 1;
  }
  int eventBase = 0;
  int errorBase = 0;
  if (!XFixesQueryExtension(display, &eventBase, &errorBase)) {
    std::fprintf(stderr, "pointer_image: the X server has no XFixes\n");
    XCloseDisplay(display);
    return 1;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (!image) {
    std::fprintf(stderr, "pointer_image: the X server gave no cursor image\n");
    XCloseDisplay(display);
    return 1;
  }
  const int width = image->width;
  const int height = image->height;
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  bool opaque = true;
  for (int i = 0; i < width * height; ++i) {
    // ARGB in the low 32 bits of each long, alpha premultiplied: an opaque
    // pixel's colour is as it was made.
    const unsigned long argb = image->pixels[i];
    if (((argb >> 24) & 0xFF) != 0xFF) opaque = false;
    rgb[3 * i] = static_cast<unsigned char>(argb >> 16);
    rgb[3 * i + 1] = static_cast<unsigned char>(argb >> 8);
    rgb[3 * i + 2] = static_cast<unsigned char>(argb);
  }
  std::printf("%d %d %d %d %d\n", width, height, image->xhot, image->yhot, opaque ? 1 : 0);
  XFree(image);
  XCloseDisplay(display);

  return WritePpm("pointer_image", argv[1], width, height, rgb) ? 0 : 1;
}
