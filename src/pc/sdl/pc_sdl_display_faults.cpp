// The SDL layer's watch on the display's connection: on X, Xlib's I/O error
// handler replaced by the layer's while the window is open (Xlib's own would
// end the program before the layer hears of it); on Wayland, the client
// library's functions for the connection and its error, taken from the
// library SDL already loaded; and the program's end when the connection is
// broken, told apart from the close button.
#include "pc/sdl/pc_sdl.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sdl_pc {

namespace {

// Called by Xlib when the connection to the X server breaks, in place of its
// own handler, which would end the program there and then.
int OnXIoError(_XDisplay*) {
  // EAGAIN says only that the last read found nothing: what Xlib sees when
  // the server closed its end.
  EndForLostDisplay(errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno);
}

}  // namespace

// Taken from the client library SDL itself uses, through SDL, so that the
// layer needs neither Wayland's headers nor a link of its own. The display's
// connection, or -1 without the library.
int LoadWaylandClient(wl_display* display) {
  gSdl.faults.waylandLibrary = SDL_LoadObject("libwayland-client.so.0");
  if (gSdl.faults.waylandLibrary == nullptr) return -1;
  const auto connectionOf = reinterpret_cast<int (*)(wl_display*)>(
      SDL_LoadFunction(gSdl.faults.waylandLibrary, "wl_display_get_fd"));
  gSdl.faults.waylandError = reinterpret_cast<int (*)(wl_display*)>(
      SDL_LoadFunction(gSdl.faults.waylandLibrary, "wl_display_get_error"));
  if (connectionOf != nullptr && gSdl.faults.waylandError != nullptr) return connectionOf(display);
  SDL_UnloadObject(gSdl.faults.waylandLibrary);
  gSdl.faults.waylandLibrary = nullptr;
  return -1;
}

void UnloadWaylandClient() {
  if (gSdl.faults.waylandLibrary != nullptr) SDL_UnloadObject(gSdl.faults.waylandLibrary);
  gSdl.faults.waylandLibrary = nullptr;
}

void CatchXIoErrors() {
  gSdl.faults.xLibrary = SDL_LoadObject("libX11.so.6");
  if (gSdl.faults.xLibrary == nullptr) return;
  gSdl.faults.xSetIoErrorHandler = reinterpret_cast<XlibIoHandler (*)(XlibIoHandler)>(
      SDL_LoadFunction(gSdl.faults.xLibrary, "XSetIOErrorHandler"));
  if (gSdl.faults.xSetIoErrorHandler == nullptr) {
    SDL_UnloadObject(gSdl.faults.xLibrary);
    gSdl.faults.xLibrary = nullptr;
    return;
  }
  // SDL 2.26 sets none; what was there (Xlib's default) goes back at the
  // window's closing.
  gSdl.faults.previousXIoHandler = gSdl.faults.xSetIoErrorHandler(OnXIoError);
}

// Xlib's handler is put back before the window is closed: a connection that
// breaks while the editor closes it ends the editor as Xlib does.
void ReleaseXIoErrors() {
  if (gSdl.faults.xLibrary == nullptr) return;
  gSdl.faults.xSetIoErrorHandler(gSdl.faults.previousXIoHandler);
  gSdl.faults.xSetIoErrorHandler = nullptr;
  gSdl.faults.previousXIoHandler = nullptr;
  SDL_UnloadObject(gSdl.faults.xLibrary);
  gSdl.faults.xLibrary = nullptr;
}

// On X a broken connection never gets this far: Xlib calls OnXIoError.
// Wayland's client library keeps the error instead.
void EndIfDisplayLost() {
  if (gSdl.waiting.waylandDisplay == nullptr) return;
  const int error = gSdl.faults.waylandError(gSdl.waiting.waylandDisplay);
  if (error != 0) EndForLostDisplay(error);
}

void EndForLostDisplay(int error) {
  char what[kReasonBytes];
  std::snprintf(what, sizeof what, "lost its connection to the display: %s",
                error != 0 ? std::strerror(error) : "the display server closed it");
  ExitForFault(what);
}

}  // namespace sdl_pc
