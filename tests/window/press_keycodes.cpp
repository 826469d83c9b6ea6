// Presses keys by their X keycodes through XTEST, so that a test says which
// physical keys make a character (AltGr and the key, say) and cannot pass by
// the sender finding the character on some other key.
//
// Usage: press_keycodes CHORD...   CHORD: KEYCODE[+KEYCODE...], pressed in
// order and released in the reverse order; e.g. 108+35 is AltGr with the key
// of keycode 35.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr useconds_t kBetweenEventsUs = 20'000;

bool ParseChord(const std::string& text, std::vector<unsigned>& keycodes) {
  std::size_t at = 0;
  while (at <= text.size()) {
    const std::size_t plus = text.find('+', at);
    const std::string part =
        text.substr(at, plus == std::string::npos ? std::string::npos : plus - at);
    char* end = nullptr;
    const unsigned long code = std::strtoul(part.c_str(), &end, 10);
    if (part.empty() || *end != '\0' || code < 8 || code > 255) return false;
    keycodes.push_back(static_cast<unsigned>(code));
    if (plus == std::string::npos) break;
    at = plus + 1;
  }
  return !keycodes.empty();
}

void Send(Display* display, unsigned keycode, bool press) {
  XTestFakeKeyEvent(display, keycode, press ? True : False, CurrentTime);
  XSync(display, False);
  usleep(kBetweenEventsUs);
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("press_keycodes: cannot open the display\n", stderr);
    return 1;
  }
  for (int i = 1; i < argc; ++i) {
    std::vector<unsigned> chord;
    if (!ParseChord(argv[i], chord)) {
      std::fprintf(stderr, "press_keycodes: '%s' is not KEYCODE[+KEYCODE...]\n", argv[i]);
      return 2;
    }
    for (const unsigned code : chord) Send(display, code, true);
    for (auto it = chord.rbegin(); it != chord.rend(); ++it) Send(display, *it, false);
  }
  XCloseDisplay(display);
  return 0;
}
