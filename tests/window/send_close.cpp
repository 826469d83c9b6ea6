// Asks a window to close the way a window manager does when its close button
// is clicked: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. The
// window tests run without a window manager, so they need this to press the
// button. Usage: send_close WINDOW_ID (decimal or 0x hex), on $DISPLAY.
#include <X11/Xlib.h>

#include <cstdio>

#include "x_client.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: send_close WINDOW_ID\n");
    return 2;
  }
  XClient client;
  int exitCode = 0;
  if (!OpenXClient("send_close", argv[1], client, exitCode)) return exitCode;
  Display* display = client.display;
  const Window window = client.window;

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  // Waits for the server's answer, so that a bad window id is reported here.
  XSync(display, False);
  XCloseDisplay(display);
  if (!sent || XErrorSeen()) {
    std::fprintf(stderr, "send_close: could not send to window %s\n", argv[1]);
    return 1;
  }
  return 0;
}
