// The SDL layer under SDL's offscreen video driver: key events pushed into
// SDL come out as the PC's key bytes, mouse events as pointer events in
// order with them (positions through the picture's placement, the wheel in
// whole notches), the pointer's square is the picture's pixels, the window shows the framebuffer
// scaled and centred through either of its paths (the window surface, and
// the renderer that Wayland needs), only what changed is rewritten, signals
// wake the wait (with a deadline too), a hang-up ends the program where the
// layer waits itself, and the speaker's square wave lands in a file through
// SDL's disk audio driver. The tests that need no picture also run on weston
// (tests/sdl/wayland_sdl_test.sh).
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "pc/pc.h"
#include "pc/pointer_queue.h"
#include "pc/sdl/pc_sdl.h"
#include "pc/vga_palette.h"

namespace {

// The offscreen driver gives no window keyboard focus, so the layer's window
// is found among all of SDL's.
SDL_Window* LayerWindow() {
  for (Uint32 id = 1; id < 1000; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (window && std::strcmp(SDL_GetWindowTitle(window), "Quarnel") == 0) return window;
  }
  return nullptr;
}

// Sets an environment variable for one scope, putting the old value back.
class ScopedEnv {
 public:
  // A null value unsets the variable for the scope.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (hadOld_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool hadOld_ = false;
};

class PcSdlTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* reason = nullptr;
    ASSERT_TRUE(SetGraphicsMode(&reason)) << reason;
    window_ = LayerWindow();
    ASSERT_NE(window_, nullptr);
    DrainKeys();
  }
  void TearDown() override {
    DrainKeys();
    SetTextMode();
  }

  static void DrainKeys() {
    while (KeyAvailable()) ReadKeyByte();
  }

  SDL_Window* window_ = nullptr;
};

// --- Keys --------------------------------------------------------------------

// One key press as SDL reports it: the KEYDOWN and, when the system makes
// text of the key, the TEXTINPUT that follows it. key 0 is text alone, as an
// input method sends it.
struct Press {
  SDL_Keycode key = 0;
  Uint16 mod = KMOD_NONE;
  const char* text = nullptr;
  bool repeat = false;
};

void PushPress(const Press& press) {
  if (press.key != 0) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.repeat = press.repeat ? 1 : 0;
    down.key.keysym.sym = press.key;
    down.key.keysym.scancode = SDL_GetScancodeFromKey(press.key);
    down.key.keysym.mod = press.mod;
    ASSERT_EQ(SDL_PushEvent(&down), 1) << SDL_GetError();
  }
  if (press.text) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, press.text, sizeof text.text.text);
    ASSERT_EQ(SDL_PushEvent(&text), 1) << SDL_GetError();
  }
}

// Every byte the layer has for the pushed events; never blocks.
std::vector<int> ReadAllKeys() {
  std::vector<int> bytes;
  while (KeyAvailable()) bytes.push_back(ReadKeyByte());
  return bytes;
}

struct KeyCase {
  const char* name;
  std::vector<Press> presses;
  std::vector<int> bytes;
};

const KeyCase kKeyCases[] = {
    {"plain letter", {{SDLK_a, KMOD_NONE, "a"}}, {'a'}},
    {"colon: Shift+; gives one byte", {{SDLK_SEMICOLON, KMOD_LSHIFT, ":"}}, {':'}},
    {"tilde: Shift+` gives one byte", {{SDLK_BACKQUOTE, KMOD_RSHIFT, "~"}}, {'~'}},
    {"Caps Lock letter comes as typed", {{SDLK_a, KMOD_CAPS, "A"}}, {'A'}},
    {"text of another layout", {{SDLK_q, KMOD_NONE, "a"}}, {'a'}},
    {"text alone, from an input method", {{0, KMOD_NONE, "hi"}}, {'h', 'i'}},
    {"non-ASCII text is dropped", {{0, KMOD_NONE, "\xC3\xA9"}}, {}},
    {"ASCII kept around non-ASCII", {{0, KMOD_NONE, "x\xE2\x82\xACy"}}, {'x', 'y'}},
    {"control characters in text are dropped", {{0, KMOD_NONE, "a\x7f\x1b\rb"}}, {'a', 'b'}},
    {"Enter", {{SDLK_RETURN, KMOD_NONE, "\r"}}, {13}},
    {"keypad Enter", {{SDLK_KP_ENTER}}, {13}},
    {"Esc", {{SDLK_ESCAPE}}, {27}},
    {"Backspace", {{SDLK_BACKSPACE}}, {8}},
    {"Tab", {{SDLK_TAB, KMOD_NONE, "\t"}}, {9}},
    {"Shift+Tab", {{SDLK_TAB, KMOD_LSHIFT}}, {0, 15}},
    {"Home", {{SDLK_HOME}}, {0, 71}},
    {"Up", {{SDLK_UP}}, {0, 72}},
    {"PgUp", {{SDLK_PAGEUP}}, {0, 73}},
    {"Left", {{SDLK_LEFT}}, {0, 75}},
    {"Right", {{SDLK_RIGHT}}, {0, 77}},
    {"End", {{SDLK_END}}, {0, 79}},
    {"Down", {{SDLK_DOWN}}, {0, 80}},
    {"PgDn", {{SDLK_PAGEDOWN}}, {0, 81}},
    {"Ins", {{SDLK_INSERT}}, {0, 82}},
    {"Del", {{SDLK_DELETE}}, {0, 83}},
    {"Shift+arrows are plain arrows",
     {{SDLK_UP, KMOD_LSHIFT},
      {SDLK_DOWN, KMOD_RSHIFT},
      {SDLK_LEFT, KMOD_LSHIFT},
      {SDLK_RIGHT, KMOD_LSHIFT}},
     {0, 72, 0, 80, 0, 75, 0, 77}},
    {"held key repeats", {{SDLK_RIGHT}, {SDLK_RIGHT, KMOD_NONE, nullptr, true}}, {0, 77, 0, 77}},
    {"keypad without Num Lock edits",
     {{SDLK_KP_7},
      {SDLK_KP_8},
      {SDLK_KP_9},
      {SDLK_KP_4},
      {SDLK_KP_6},
      {SDLK_KP_1},
      {SDLK_KP_2},
      {SDLK_KP_3},
      {SDLK_KP_0},
      {SDLK_KP_PERIOD}},
     {0, 71, 0, 72, 0, 73, 0, 75, 0, 77, 0, 79, 0, 80, 0, 81, 0, 82, 0, 83}},
    {"keypad with Num Lock types digits",
     {{SDLK_KP_8, KMOD_NUM, "8"}, {SDLK_KP_PERIOD, KMOD_NUM, "."}},
     {'8', '.'}},
    {"keypad with Num Lock and Shift edits", {{SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT}}, {0, 72}},
    {"keypad with Shift, no Num Lock: the arrow, not its digit",
     {{SDLK_KP_8, KMOD_LSHIFT, "8"}},
     {0, 72}},
    {"F1", {{SDLK_F1}}, {0, 59}},
    {"F10", {{SDLK_F10}}, {0, 68}},
    {"Shift+F1", {{SDLK_F1, KMOD_LSHIFT}}, {0, 84}},
    {"Shift+F6", {{SDLK_F6, KMOD_RSHIFT}}, {0, 89}},
    {"Shift+F10", {{SDLK_F10, KMOD_LSHIFT}}, {0, 93}},
    {"Ctrl+F1", {{SDLK_F1, KMOD_LCTRL}}, {0, 94}},
    {"Ctrl+F10", {{SDLK_F10, KMOD_RCTRL}}, {0, 103}},
    {"Alt+F1", {{SDLK_F1, KMOD_LALT}}, {0, 104}},
    {"Alt+F10", {{SDLK_F10, KMOD_LALT}}, {0, 113}},
    {"Ctrl+letters",
     {{SDLK_a, KMOD_LCTRL}, {SDLK_c, KMOD_RCTRL}, {SDLK_z, KMOD_LCTRL}},
     {1, 3, 26}},
    {"Ctrl+letter with Shift or Caps Lock",
     {{SDLK_s, KMOD_LCTRL | KMOD_LSHIFT}, {SDLK_s, KMOD_LCTRL | KMOD_CAPS}},
     {19, 19}},
    {"Ctrl+letter drops its text", {{SDLK_a, KMOD_LCTRL, "a"}}, {1}},
    {"Ctrl+digit gives nothing, nor its text", {{SDLK_1, KMOD_LCTRL, "1"}}, {}},
    {"Alt+X", {{SDLK_x, KMOD_LALT, "x"}}, {0, 45}},
    {"Alt+letters",
     {{SDLK_q, KMOD_LALT, "q"},
      {SDLK_p, KMOD_LALT, "p"},
      {SDLK_a, KMOD_RALT, "a"},
      {SDLK_l, KMOD_LALT, "l"},
      {SDLK_z, KMOD_LALT, "z"},
      {SDLK_m, KMOD_LALT, "m"}},
     {0, 16, 0, 25, 0, 30, 0, 38, 0, 44, 0, 50}},
    {"Ctrl+Alt is AltGr: its text stands", {{SDLK_q, KMOD_LCTRL | KMOD_RALT, "@"}}, {'@'}},
    // AltGr on X11 and Wayland is the right Alt: the key is the one the
    // layout gives without it, the text the character it makes.
    {"German AltGr: @ \\ ~ { |",
     {{SDLK_q, KMOD_RALT, "@"},
      {223, KMOD_RALT, "\\"},  // the ß key
      {SDLK_PLUS, KMOD_RALT, "~"},
      {SDLK_7, KMOD_RALT, "{"},
      {SDLK_LESS, KMOD_RALT, "|"}},
     {'@', '\\', '~', '{', '|'}},
    {"French AltGr: @ \\ ~ { |",
     {{224, KMOD_RALT, "@"},  // the à key
      {SDLK_UNDERSCORE, KMOD_RALT, "\\"},
      {233, KMOD_RALT, "~"},  // the é key
      {SDLK_QUOTE, KMOD_RALT, "{"},
      {SDLK_MINUS, KMOD_RALT, "|"}},
     {'@', '\\', '~', '{', '|'}},
    {"Spanish AltGr: @ \\ ~ { |",
     {{SDLK_2, KMOD_RALT, "@"},
      {186, KMOD_RALT, "\\"},  // the º key
      {SDLK_4, KMOD_RALT, "~"},
      {180, KMOD_RALT, "{"},  // the ´ key
      {SDLK_1, KMOD_RALT, "|"}},
     {'@', '\\', '~', '{', '|'}},
    {"British AltGr+- as the sender picks it: \\", {{SDLK_MINUS, KMOD_RALT, "\\"}}, {'\\'}},
    {"Alt with its key's own text stays a chord, Shift or not",
     {{SDLK_s, KMOD_LALT, "s"}, {SDLK_s, KMOD_LALT | KMOD_LSHIFT, "S"}},
     {0, 31, 0, 31}},
    // A dead key gives nothing; the space after it gives its character.
    {"dead key, then space", {{SDLK_CARET}, {SDLK_SPACE, KMOD_NONE, "^"}}, {'^'}},
    {"a chord's non-ASCII text is no typing", {{SDLK_e, KMOD_RALT, "\xE2\x82\xAC"}}, {0, 18}},
    // What the layer drops for one key must not cost the next key its text.
    {"after Ctrl+letter without text the next text counts",
     {{SDLK_a, KMOD_LCTRL}, {SDLK_b, KMOD_NONE, "b"}},
     {1, 'b'}},
    {"after Alt+letter the next text counts",
     {{SDLK_x, KMOD_LALT, "x"}, {SDLK_y, KMOD_NONE, "y"}},
     {0, 45, 'y'}},
    {"after an extended key the next text counts", {{SDLK_F1}, {0, KMOD_NONE, "q"}}, {0, 59, 'q'}},
    {"keys without a code",
     {{SDLK_F11},
      {SDLK_F12},
      {SDLK_LSHIFT, KMOD_LSHIFT},
      {SDLK_LCTRL, KMOD_LCTRL},
      {SDLK_LALT, KMOD_LALT},
      {SDLK_CAPSLOCK},
      {SDLK_NUMLOCKCLEAR}},
     {}},
};

TEST_F(PcSdlTest, KeysGiveTheBiosBytes) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    for (const Press& press : c.presses) PushPress(press);
    EXPECT_EQ(ReadAllKeys(), c.bytes);
  }
}

TEST_F(PcSdlTest, NothingPendingMeansNoKey) {
  EXPECT_FALSE(KeyAvailable());
  PushPress({SDLK_F1});
  EXPECT_TRUE(KeyAvailable());
  // The scan code still waits after the 0 has been read.
  EXPECT_EQ(ReadKeyByte(), 0);
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadKeyByte(), 59);
  EXPECT_FALSE(KeyAvailable());
}

// Like the BIOS buffer, a full queue loses keys, but never half of one: a
// lone 0 or scan code would make the program misread every key after it.
TEST_F(PcSdlTest, FullQueueDropsWholeKeys) {
  // One single byte first, so that the pairs that follow cannot fill the
  // queue exactly.
  PushPress({SDLK_a, KMOD_NONE, "a"});
  for (int i = 0; i < 500; ++i) PushPress({SDLK_F1});
  const std::vector<int> bytes = ReadAllKeys();
  ASSERT_GE(bytes.size(), 100u) << "the queue holds a fair number of keys";
  ASSERT_LT(bytes.size(), 1000u) << "the queue is bounded";
  ASSERT_EQ(bytes[0], 'a');
  ASSERT_EQ(bytes.size() % 2, 1u);
  for (size_t i = 1; i < bytes.size(); i += 2) {
    ASSERT_EQ(bytes[i], 0) << "at " << i;
    ASSERT_EQ(bytes[i + 1], 59) << "at " << i + 1;
  }
  // Room again once read.
  PushPress({SDLK_y, KMOD_NONE, "y"});
  EXPECT_EQ(ReadAllKeys(), std::vector<int>{'y'});
}

TEST_F(PcSdlTest, CloseRequestIsEsc) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
  EXPECT_EQ(ReadAllKeys(), std::vector<int>{27});
}

// A signal that lands while the layer sleeps for a key wakes it as Esc, as
// the close button does. A lost signal would leave the wait asleep: the alarm
// then ends the test.
TEST_F(PcSdlTest, SigtermWhileWaitingIsEsc) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    std::thread sender([signal] {
      SDL_Delay(100);
      kill(getpid(), signal);
    });
    alarm(10);
    const int key = ReadKeyByte();
    alarm(0);
    sender.join();
    EXPECT_EQ(key, 27);
    EXPECT_FALSE(KeyAvailable());
  }
}

TEST_F(PcSdlTest, AltEnterTogglesFullScreenAndGivesNoKey) {
  auto fullScreen = [&] {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  };
  ASSERT_FALSE(fullScreen());

  PushPress({SDLK_RETURN, KMOD_LALT, "\r"});
  EXPECT_EQ(ReadAllKeys(), std::vector<int>{});
  EXPECT_TRUE(fullScreen());

  // Holding the keys must not flip the window back and forth.
  PushPress({SDLK_RETURN, KMOD_LALT, nullptr, true});
  EXPECT_EQ(ReadAllKeys(), std::vector<int>{});
  EXPECT_TRUE(fullScreen());

  PushPress({SDLK_KP_ENTER, KMOD_RALT});
  EXPECT_EQ(ReadAllKeys(), std::vector<int>{});
  EXPECT_FALSE(fullScreen());
}

TEST_F(PcSdlTest, ShiftHeldIsEitherShiftNow) {
  const struct {
    SDL_Keymod mod;
    bool held;
  } cases[] = {{KMOD_NONE, false},
               {KMOD_LSHIFT, true},
               {KMOD_RSHIFT, true},
               {KMOD_CAPS, false},
               {static_cast<SDL_Keymod>(KMOD_LCTRL | KMOD_LALT), false}};
  for (const auto& c : cases) {
    SDL_SetModState(c.mod);
    EXPECT_EQ(ShiftHeld(), c.held) << "mod " << c.mod;
  }
  SDL_SetModState(KMOD_NONE);
}

// --- Hang-up -------------------------------------------------------------------

void NoteFault(const char* what) { std::fprintf(stderr, "fault: %s\n", what); }

// Where the layer waits itself (X, Wayland), a hang-up ends the program
// through the fault handler with exit code 1, also one that came while it was
// busy: at its next wait or look for keys. Where SDL waits (the offscreen
// driver), SIGHUP keeps its default. Each case runs in a child of its own,
// which opens a window of its own.
TEST_F(PcSdlTest, SighupEndsTheProgramAtItsNextWaitOrLook) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    void (*next)();
  } ways[] = {{"ReadKeyByte", [] { ReadKeyByte(); }},
              {"KeyAvailable", [] { KeyAvailable(); }},
              {"WaitForKeyUntil", [] { WaitForKeyUntil(PcClockMs() + 5000); }},
              {"WaitMs", [] { WaitMs(5000); }}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    const auto hangUp = [&way] {
      SetPcFaultHandler(NoteFault);
      kill(getpid(), SIGHUP);
      way.next();
      std::exit(0);
    };
    if (sdl_pc::OwnWaiting()) {
      EXPECT_EXIT(hangUp(), testing::ExitedWithCode(1), "fault: was hung up \\(SIGHUP\\)\n");
    } else {
      EXPECT_EXIT(hangUp(), testing::KilledBySignal(SIGHUP), "");
    }
  }
}

// The layer's SIGHUP handler is in place only while the window is open, only
// where the layer waits itself, and never where SIGHUP was ignored (nohup).
// On Wayland SDL takes the window's app_id from SDL_VIDEO_WAYLAND_WMCLASS:
// the layer makes it the desktop entry's id, unless the user set it.
TEST(PcSdlOpenTest, TheWaylandAppIdIsTheDesktopEntrysIdUnlessSet) {
  const std::pair<const char*, const char*> cases[] = {{nullptr, "io.github.quarnel.Quarnel"},
                                                       {"users.own", "users.own"}};
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before ? before : "unset");
    ScopedEnv appId("SDL_VIDEO_WAYLAND_WMCLASS", before);
    const char* reason = nullptr;
    ASSERT_TRUE(SetGraphicsMode(&reason)) << reason;
    const char* now = std::getenv("SDL_VIDEO_WAYLAND_WMCLASS");
    EXPECT_STREQ(now ? now : "", after);
    SetTextMode();
  }
}

TEST(PcSdlOpenTest, SighupIsTheLayersOnlyWhileItsWindowIsOpen) {
  const auto disposition = [] {
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    return now.sa_handler;
  };
  for (const auto before : {SIG_DFL, SIG_IGN}) {
    SCOPED_TRACE(before == SIG_IGN ? "ignored before" : "default before");
    signal(SIGHUP, before);
    const char* reason = nullptr;
    ASSERT_TRUE(SetGraphicsMode(&reason)) << reason;
    if (sdl_pc::OwnWaiting() && before == SIG_DFL) {
      EXPECT_NE(disposition(), SIG_DFL);
      EXPECT_NE(disposition(), SIG_IGN);
    } else {
      EXPECT_EQ(disposition(), before);
    }
    SetTextMode();
    EXPECT_EQ(disposition(), before);
  }
  signal(SIGHUP, SIG_DFL);
}

// --- Picture -----------------------------------------------------------------

// How the picture reaches the window: the window surface (X and SDL's
// offscreen driver), or SDL's renderer (Wayland, which has no such surface
// without OpenGL). Under the offscreen driver the renderer is SDL's software
// one, which draws into the window surface, so the same checks read what
// either path presented.
enum class Path { kWindowSurface, kRenderer };

class PcSdlPictureTest : public PcSdlTest, public testing::WithParamInterface<Path> {
 protected:
  void SetUp() override {
    sdl_pc::UseRendererOnly(GetParam() == Path::kRenderer);
    PcSdlTest::SetUp();
  }
  void TearDown() override {
    PcSdlTest::TearDown();
    sdl_pc::UseRendererOnly(false);
  }

 private:
  ScopedEnv renderer_{"SDL_RENDER_DRIVER", "software"};
};

INSTANTIATE_TEST_SUITE_P(Paths, PcSdlPictureTest,
                         testing::Values(Path::kWindowSurface, Path::kRenderer),
                         [](const testing::TestParamInfo<Path>& info) {
                           return info.param == Path::kRenderer ? "Renderer" : "WindowSurface";
                         });

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

std::array<Rgb, 256> DefaultColors() {
  std::array<Rgb, 256> colors{};
  for (int i = 0; i < 256; ++i) {
    const ShadeEntry& e = VgaDefaultPalette()[i];
    colors[i] = {Dac6To8(e.red), Dac6To8(e.green), Dac6To8(e.blue)};
  }
  return colors;
}

Rgb SurfaceColor(SDL_Surface* surface, int x, int y) {
  Uint32 pixel = 0;
  const int bpp = surface->format->BytesPerPixel;
  std::memcpy(&pixel, static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * bpp, bpp);
  Rgb c;
  SDL_GetRGB(pixel, surface->format, &c.r, &c.g, &c.b);
  return c;
}

void PaintSurface(SDL_Surface* surface, int x, int y, int w, int h, Rgb c) {
  SDL_Rect rect{x, y, w, h};
  ASSERT_EQ(SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, c.r, c.g, c.b)), 0)
      << SDL_GetError();
}

struct Placement {
  int scale = 3;
  int left = 0;  // surface position of the picture's top-left pixel
  int top = 0;
};

// Where the surface is not as expected: the picture as `colors` show the
// framebuffer, black around it, and `skip` (surface coordinates) left out.
// Empty when all is well.
std::string PictureMismatch(SDL_Surface* surface, const std::array<Rgb, 256>& colors, Placement at,
                            SDL_Rect skip = {0, 0, 0, 0}) {
  const uint8_t* fb = PcFramebuffer();
  int bad = 0;
  std::string first;
  for (int y = 0; y < surface->h; ++y) {
    for (int x = 0; x < surface->w; ++x) {
      if (x >= skip.x && x < skip.x + skip.w && y >= skip.y && y < skip.y + skip.h) continue;
      const int sx = x - at.left;
      const int sy = y - at.top;
      Rgb want;
      if (sx >= 0 && sy >= 0 && sx < kScreenWidth * at.scale && sy < kScreenHeight * at.scale) {
        want = colors[fb[sy / at.scale * kScreenWidth + sx / at.scale]];
      }
      const Rgb got = SurfaceColor(surface, x, y);
      if (got == want) continue;
      if (bad++ == 0) {
        char text[160];
        std::snprintf(text, sizeof text, "surface (%d, %d): got %d,%d,%d, want %d,%d,%d", x, y,
                      got.r, got.g, got.b, want.r, want.g, want.b);
        first = text;
      }
    }
  }
  return bad == 0 ? std::string() : std::to_string(bad) + " pixels wrong, first at " + first;
}

// Every palette entry, in stripes of different widths so that neighbours and
// rows differ.
void DrawPattern() {
  uint8_t* fb = PcFramebuffer();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x)
      fb[y * kScreenWidth + x] = static_cast<uint8_t>(x * 7 + y * 13);
  }
}

// An entry that looks different from the one at (x, y).
uint8_t OtherColorAt(int x, int y) { return PcFramebuffer()[y * kScreenWidth + x] == 15 ? 1 : 15; }

// What the window system asks for when part of the window was hidden.
void RedrawAll(SDL_Window* window) {
  SDL_Event expose{};
  expose.type = SDL_WINDOWEVENT;
  expose.window.event = SDL_WINDOWEVENT_EXPOSED;
  expose.window.windowID = SDL_GetWindowID(window);
  ASSERT_EQ(SDL_PushEvent(&expose), 1) << SDL_GetError();
  EXPECT_FALSE(KeyAvailable());
  WaitMs(0);
}

TEST_P(PcSdlPictureTest, ShowsEveryPixelAsAThreeByThreeBlock) {
  DrawPattern();
  WaitMs(0);
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->w, 960);
  ASSERT_EQ(surface->h, 600);
  EXPECT_EQ(PictureMismatch(surface, DefaultColors(), {}), "");
}

TEST_P(PcSdlPictureTest, WhatWasDrawnShowsWhenWaitingForAKey) {
  DrawPattern();
  WaitMs(0);
  PcFramebuffer()[5 * kScreenWidth + 7] = OtherColorAt(7, 5);
  // Pending in SDL, not yet in the layer: ReadKeyByte has to go and wait.
  PushPress({SDLK_ESCAPE});
  EXPECT_EQ(ReadKeyByte(), 27);
  EXPECT_EQ(PictureMismatch(SDL_GetWindowSurface(window_), DefaultColors(), {}), "");
}

// The same while the program waits with a deadline (a dialog, while the
// recovery copy is due), also when the time runs out with no key.
TEST_P(PcSdlPictureTest, WhatWasDrawnShowsWhenWaitingWithADeadline) {
  DrawPattern();
  WaitMs(0);
  PcFramebuffer()[5 * kScreenWidth + 7] = OtherColorAt(7, 5);
  EXPECT_FALSE(WaitForKeyUntil(PcClockMs() + 20));
  EXPECT_EQ(PictureMismatch(SDL_GetWindowSurface(window_), DefaultColors(), {}), "");
}

// Typed-ahead keys go to the program without a frame each: what it drew is
// shown once no input is left behind the key it takes.
TEST_P(PcSdlPictureTest, AKeyWithMoreInputBehindItIsHandedOverUnshown) {
  DrawPattern();
  WaitMs(0);
  PcFramebuffer()[5 * kScreenWidth + 7] = OtherColorAt(7, 5);
  PushPress({SDLK_ESCAPE});
  PushPress({SDLK_BACKSPACE});
  EXPECT_EQ(ReadKeyByte(), 27);
  EXPECT_NE(PictureMismatch(SDL_GetWindowSurface(window_), DefaultColors(), {}), "")
      << "shown although a key was still waiting";
  EXPECT_EQ(ReadKeyByte(), 8);
  EXPECT_EQ(PictureMismatch(SDL_GetWindowSurface(window_), DefaultColors(), {}), "");
}

// After a change the window must show it, while a marker painted straight
// into the surface outside the changed rectangle must survive: only the
// rectangle is rewritten. The renderer draws every frame whole, so there the
// marker goes; what counts there is that each changed band reached the
// texture.
TEST_P(PcSdlPictureTest, ShowRewritesOnlyTheChangedRectangle) {
  struct Point {
    int x, y;
  };
  const struct {
    const char* name;
    std::vector<Point> changes;
    Point marker;  // picture pixel outside the changes' bounding rectangle
  } cases[] = {
      {"nothing changed", {}, {100, 100}},
      {"top-left pixel", {{0, 0}}, {1, 1}},
      {"bottom-right pixel", {{319, 199}}, {318, 198}},
      {"two far apart", {{10, 5}, {300, 190}}, {5, 195}},
      {"ends of one row", {{0, 100}, {319, 100}}, {160, 101}},
      {"ends of one column", {{200, 0}, {200, 199}}, {199, 100}},
      {"last row only", {{50, 199}, {60, 199}}, {55, 198}},
  };
  DrawPattern();
  WaitMs(0);
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  ASSERT_NE(surface, nullptr);
  const Rgb marker{1, 2, 3};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SDL_Rect block{c.marker.x * 3, c.marker.y * 3, 3, 3};
    PaintSurface(surface, block.x, block.y, block.w, block.h, marker);
    for (const Point& p : c.changes)
      PcFramebuffer()[p.y * kScreenWidth + p.x] = OtherColorAt(p.x, p.y);
    WaitMs(0);
    EXPECT_EQ(PictureMismatch(surface, DefaultColors(), {}, block), "");
    if (GetParam() == Path::kWindowSurface) {
      EXPECT_EQ(SurfaceColor(surface, block.x + 1, block.y + 1), marker);
    }
    // Puts the marked block right for the next case.
    RedrawAll(window_);
    ASSERT_EQ(PictureMismatch(surface, DefaultColors(), {}), "");
  }
}

TEST_P(PcSdlPictureTest, NewShadesRedrawEverything) {
  DrawPattern();
  WaitMs(0);
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  ASSERT_NE(surface, nullptr);
  PaintSurface(surface, 0, 0, 30, 30, {1, 2, 3});

  LoadShades(3, 0, 2, 1);
  WaitMs(0);
  std::array<Rgb, 256> colors = DefaultColors();
  const int picks[4] = {3, 0, 2, 1};
  for (int i = 0; i < 4; ++i) {
    const ShadeEntry& e = ShadeTable[picks[i]];
    colors[ShadeBase + i] = {Dac6To8(e.red), Dac6To8(e.green), Dac6To8(e.blue)};
  }
  EXPECT_EQ(PictureMismatch(surface, colors, {}), "");
}

TEST_P(PcSdlPictureTest, LargestWholeScaleCentredInAnySize) {
  const struct {
    int width, height;
    Placement at;
  } cases[] = {
      {700, 450, {2, 30, 25}},    // scale 2, black border all round
      {1000, 700, {3, 20, 50}},   // height would allow 3.5
      {1300, 650, {3, 170, 25}},  // width would allow 4
      {1280, 800, {4, 0, 0}},     // exactly 4
      {960, 600, {3, 0, 0}},      // back to the start
      {300, 150, {1, -10, -25}},  // too small: scale 1, cropped evenly
  };
  DrawPattern();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    SDL_SetWindowSize(window_, c.width, c.height);
    // The layer hears of the new size through the window event.
    EXPECT_FALSE(KeyAvailable());
    WaitMs(0);
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->w, c.width);
    ASSERT_EQ(surface->h, c.height);
    EXPECT_EQ(PictureMismatch(surface, DefaultColors(), c.at), "");
  }
}

TEST_P(PcSdlPictureTest, ExposeRedrawsAll) {
  DrawPattern();
  WaitMs(0);
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  ASSERT_NE(surface, nullptr);
  PaintSurface(surface, 0, 0, 960, 600, {1, 2, 3});
  RedrawAll(window_);
  EXPECT_EQ(PictureMismatch(SDL_GetWindowSurface(window_), DefaultColors(), {}), "");
}

// --- Pointer -------------------------------------------------------------------

// The pointer's positions here assume the window has the size the test gives
// it, at 3x unless it says: not under a compositor's full screen.
// The buttons the pushed events have left down, as SDL's mask, which SDL
// gives each motion as its state.
Uint32 gButtonsDown = 0;

class PcSdlPointerTest : public PcSdlTest {
 protected:
  void SetUp() override {
    PcSdlTest::SetUp();
    gButtonsDown = 0;
  }
};

void PushMotion(int x, int y, Uint32 state) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.state = state;
  event.motion.x = x;
  event.motion.y = y;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushMouse(Uint32 type, int x, int y, Uint8 button = 0) {
  if (type == SDL_MOUSEMOTION) {
    PushMotion(x, y, gButtonsDown);
    return;
  }
  if (type == SDL_MOUSEBUTTONDOWN) gButtonsDown |= SDL_BUTTON(button);
  if (type == SDL_MOUSEBUTTONUP) gButtonsDown &= ~SDL_BUTTON(button);
  SDL_Event event{};
  event.type = type;
  {
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
  }
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushWheel(float preciseY, bool flipped, int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.preciseY = preciseY;
  // The whole notches, as SDL gives them beside the delta; none for a delta
  // that is no number or too big for them.
  event.wheel.y =
      std::isfinite(preciseY) && std::fabs(preciseY) < 1e6f ? static_cast<Sint32>(preciseY) : 0;
  event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  event.wheel.mouseX = x;
  event.wheel.mouseY = y;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushLeave(SDL_Window* window) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_LEAVE;
  event.window.windowID = SDL_GetWindowID(window);
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// A pointer event as text, so that a sequence of them compares readably.
std::string Describe(const PointerEvent& e) {
  const char* actions[] = {"move", "press", "release", "wheel"};
  const char* buttons[] = {"", " left", " middle", " right"};
  std::string text = actions[static_cast<int>(e.action)];
  text += buttons[static_cast<int>(e.button)];
  text += " " + std::to_string(e.x) + "," + std::to_string(e.y);
  if (e.action == PointerAction::kWheel) text += " " + std::to_string(e.notches);
  return text;
}

// Everything the program would read now, keys as "key B" or "key 0 S",
// pointer events described; never blocks.
std::vector<std::string> ReadAllInput() {
  std::vector<std::string> read;
  while (WaitForInputUntil(PcClockMs() - 1000)) {
    PointerEvent event;
    if (TakePointerEvent(event)) {
      read.push_back(Describe(event));
      continue;
    }
    const int code = ReadKeyByte();
    read.push_back(code == 0 ? "key 0 " + std::to_string(ReadKeyByte())
                             : "key " + std::to_string(code));
  }
  return read;
}

void ResizeAndShow(SDL_Window* window, int width, int height) {
  SDL_SetWindowSize(window, width, height);
  EXPECT_FALSE(KeyAvailable());
  WaitMs(0);
}

// A position in the window lands on the picture's pixel through the same
// placement the picture was shown with; on a bar or outside it is off the
// picture. Each case is one corner of the picture or the pixel just past it.
TEST_F(PcSdlPointerTest, PointerPositionsMapThroughThePlacement) {
  const struct {
    int width, height;  // the window's
    int windowX, windowY;
    int x, y;  // the picture's pixel, or kOffPicture
  } cases[] = {
      // 1x, the picture fills the window.
      {320, 200, 0, 0, 0, 0},
      {320, 200, 319, 199, 319, 199},
      {320, 200, 320, 100, kOffPicture, kOffPicture},
      {320, 200, -1, 100, kOffPicture, kOffPicture},
      // 3x, the picture fills the window.
      {960, 600, 0, 0, 0, 0},
      {960, 600, 2, 2, 0, 0},
      {960, 600, 3, 5, 1, 1},
      {960, 600, 959, 599, 319, 199},
      {960, 600, 960, 599, kOffPicture, kOffPicture},
      {960, 600, 959, 600, kOffPicture, kOffPicture},
      // 1000x700: 3x, bars of 20 at the sides and 50 above and below.
      {1000, 700, 20, 50, 0, 0},
      {1000, 700, 19, 50, kOffPicture, kOffPicture},
      {1000, 700, 20, 49, kOffPicture, kOffPicture},
      {1000, 700, 979, 649, 319, 199},
      {1000, 700, 980, 649, kOffPicture, kOffPicture},
      {1000, 700, 979, 650, kOffPicture, kOffPicture},
      {1000, 700, 979, 50, 319, 0},
      {1000, 700, 20, 649, 0, 199},
      // 700x450: 2x, bars of 30 and 25.
      {700, 450, 30, 25, 0, 0},
      {700, 450, 29, 25, kOffPicture, kOffPicture},
      {700, 450, 669, 424, 319, 199},
      {700, 450, 670, 424, kOffPicture, kOffPicture},
      // Too small: 1x, cropped evenly; the window's edge is picture.
      {300, 150, 0, 0, 10, 25},
      {300, 150, 299, 149, 309, 174},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                 std::to_string(c.windowX) + "," + std::to_string(c.windowY));
    ResizeAndShow(window_, c.width, c.height);
    PushMouse(SDL_MOUSEMOTION, c.windowX, c.windowY);
    PointerEvent want;
    want.x = static_cast<int16_t>(c.x);
    want.y = static_cast<int16_t>(c.y);
    EXPECT_EQ(ReadAllInput(), std::vector<std::string>{Describe(want)});
  }

  // A move after the window changed size, before the next show: through the
  // placement the picture will have at the new size.
  const struct {
    int fromWidth, fromHeight, toWidth, toHeight;
    int windowX, windowY;
    int x, y;
  } resized[] = {
      // 4x, bars of 60 at the sides and 100 above and below.
      {960, 600, 1400, 1000, 700, 740, 160, 160},
      // 2x, bars of 30 and 25: the old 4x placement had this on a bar.
      {1400, 1000, 700, 450, 30, 25, 0, 0},
      // 1x, cropped evenly.
      {960, 600, 300, 150, 0, 0, 10, 25},
  };
  for (const auto& c : resized) {
    SCOPED_TRACE(std::to_string(c.fromWidth) + "x" + std::to_string(c.fromHeight) + " to " +
                 std::to_string(c.toWidth) + "x" + std::to_string(c.toHeight));
    ResizeAndShow(window_, c.fromWidth, c.fromHeight);
    SDL_SetWindowSize(window_, c.toWidth, c.toHeight);
    PushMouse(SDL_MOUSEMOTION, c.windowX, c.windowY);
    PointerEvent want;
    want.x = static_cast<int16_t>(c.x);
    want.y = static_cast<int16_t>(c.y);
    EXPECT_EQ(ReadAllInput(), std::vector<std::string>{Describe(want)});
  }
}

// Where the buffer has more pixels than the window has units (a high-DPI
// desktop on Wayland), positions are scaled to buffer pixels first, and the
// pointer's square the other way.
TEST_F(PcSdlPointerTest, PointerPositionsScaleToTheBufferFirst) {
  ResizeAndShow(window_, 500, 400);
  sdl_pc::SdlVideo& video = sdl_pc::gSdl.video;
  const sdl_pc::SdlVideo kept = video;
  // As ShowAllRendered would place it in a 1000x800 buffer: 3x, bars of 20
  // and 100 buffer pixels.
  sdl_pc::PlacePicture(1000, 800);
  const struct {
    int windowX, windowY, x, y;
  } cases[] = {{10, 50, 0, 0},
               {9, 50, kOffPicture, kOffPicture},
               {10, 49, kOffPicture, kOffPicture},
               {489, 349, 319, 199},
               {490, 349, kOffPicture, kOffPicture},
               {250, 200, 160, 100}};
  for (const auto& c : cases) {
    int16_t x = 0;
    int16_t y = 0;
    const bool on = sdl_pc::PicturePixelAt(c.windowX, c.windowY, x, y);
    EXPECT_EQ(on, c.x != kOffPicture) << c.windowX << "," << c.windowY;
    EXPECT_EQ(x, c.x) << c.windowX << "," << c.windowY;
    EXPECT_EQ(y, c.y) << c.windowX << "," << c.windowY;
  }
  // The pointer's square is in window units, as SDL's cursors are: 3x in
  // buffer pixels is 1.5 window pixels a screen pixel, taken as 2.
  SetPointerImage(0, ShadeBase);
  sdl_pc::RefreshPointerImage();
  EXPECT_EQ(sdl_pc::gSdl.pointer.madeScale, 2);
  video = kept;
}

TEST_F(PcSdlPointerTest, ButtonsAndTheWindowLeftArePointerEvents) {
  PushMouse(SDL_MOUSEBUTTONDOWN, 3, 6, SDL_BUTTON_LEFT);
  PushMouse(SDL_MOUSEBUTTONUP, 6, 3, SDL_BUTTON_LEFT);
  PushMouse(SDL_MOUSEBUTTONDOWN, 959, 599, SDL_BUTTON_RIGHT);
  PushMouse(SDL_MOUSEBUTTONUP, 959, 599, SDL_BUTTON_RIGHT);
  PushMouse(SDL_MOUSEBUTTONDOWN, 300, 300, SDL_BUTTON_MIDDLE);
  PushMouse(SDL_MOUSEBUTTONUP, 300, 300, SDL_BUTTON_MIDDLE);
  // The side buttons mean nothing to the editor.
  PushMouse(SDL_MOUSEBUTTONDOWN, 300, 300, SDL_BUTTON_X1);
  PushMouse(SDL_MOUSEBUTTONUP, 300, 300, SDL_BUTTON_X2);
  PushLeave(window_);
  EXPECT_EQ(ReadAllInput(),
            (std::vector<std::string>{"press left 1,2", "release left 2,1", "press right 319,199",
                                      "release right 319,199", "press middle 100,100",
                                      "release middle 100,100", "move -1,-1"}));
}

// Keys and pointer events come out in the order SDL gave them; moves that
// reach the layer with nothing between fold into the last; what the pointer did before a key read
// alone can be dropped.
TEST_F(PcSdlPointerTest, KeysAndPointerEventsInTheirOrder) {
  PushPress({SDLK_a, KMOD_NONE, "a"});
  PushMouse(SDL_MOUSEMOTION, 30, 30);
  PushMouse(SDL_MOUSEMOTION, 60, 30);
  PushMouse(SDL_MOUSEMOTION, 90, 30);
  PushMouse(SDL_MOUSEBUTTONDOWN, 90, 30, SDL_BUTTON_LEFT);
  PushPress({SDLK_F1});
  PushMouse(SDL_MOUSEMOTION, 93, 33);
  PushMouse(SDL_MOUSEBUTTONUP, 93, 33, SDL_BUTTON_LEFT);
  PushPress({SDLK_b, KMOD_NONE, "b"});
  PushWheel(-1.0f, false, 0, 0);
  EXPECT_EQ(ReadAllInput(),
            (std::vector<std::string>{"key 97", "move 10,10", "move 20,10", "move 30,10",
                                      "press left 30,10", "key 0 59", "move 31,11",
                                      "release left 31,11", "key 98", "wheel 0,0 1"}));

  // Moves that reach the layer together (here through KeyAvailable, which
  // takes all SDL has) fold into the last.
  PushMouse(SDL_MOUSEMOTION, 30, 30);
  PushMouse(SDL_MOUSEMOTION, 60, 30);
  PushPress({SDLK_b, KMOD_NONE, "b"});
  PushMouse(SDL_MOUSEMOTION, 90, 30);
  PushMouse(SDL_MOUSEMOTION, 90, 60);
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadAllInput(), (std::vector<std::string>{"move 20,10", "key 98", "move 30,20"}));

  // A reader of keys alone: the moves before its key go, those after stay.
  PushMouse(SDL_MOUSEMOTION, 30, 30);
  PushPress({SDLK_c, KMOD_NONE, "c"});
  PushMouse(SDL_MOUSEMOTION, 60, 60);
  EXPECT_EQ(ReadKeyByte(), 'c');
  DropPointerEventsBeforeLastKey();
  EXPECT_EQ(ReadAllInput(), std::vector<std::string>{"move 20,20"});
}

// The wait for a key leaves pointer events queued and goes on waiting; the
// wait for input returns for one at once.
TEST_F(PcSdlPointerTest, OnlyTheInputWaitEndsForAPointerEvent) {
  PushMouse(SDL_MOUSEMOTION, 30, 30);
  const int64_t startMs = PcClockMs();
  alarm(20);
  EXPECT_FALSE(WaitForKeyUntil(startMs + 50));
  EXPECT_GE(PcClockMs(), startMs + 50);
  EXPECT_TRUE(WaitForInputUntil(PcClockMs() + 10000));
  alarm(0);
  EXPECT_LT(PcClockMs(), startMs + 5000);
  EXPECT_EQ(ReadAllInput(), std::vector<std::string>{"move 10,10"});
}

// SDL's wheel deltas, positive away from the user, into whole notches
// positive toward the user: a notch is 1.0, smaller deltas add up to what
// they come to in all and each whole notch is sent once; a flipped (natural)
// wheel's deltas already follow the user's setting and are taken as they
// come; what is no number gives nothing and a huge delta the most notches.
TEST_F(PcSdlPointerTest, WheelDeltasAddUpToWholeNotches) {
  // The most notches one event may carry: comfortably inside its int16_t.
  constexpr int kMaxNotches = 255;
  const struct {
    const char* name;
    std::vector<float> deltas;
    bool flipped;
    std::vector<int> notches;  // the wheel events that come, in order
  } cases[] = {
      {"a notch away is up", {1.0f}, false, {-1}},
      {"a notch toward is down", {-1.0f}, false, {1}},
      {"flipped: as SDL gives it", {-1.0f, 1.0f}, true, {1, -1}},
      {"three notches at once", {-3.0f}, false, {3}},
      {"halves make one", {-0.5f, -0.5f}, false, {1}},
      {"tenths make one, exactly", std::vector<float>(10, -0.1f), false, {1}},
      {"the rest carries over", {-0.7f, -0.7f, -0.6f}, false, {1, 1}},
      {"two and a half, then the half", {-2.5f, -0.5f}, false, {2, 1}},
      {"back and forth make nothing", {-0.6f, 0.6f, -0.6f, 0.6f}, false, {}},
      {"smooth and flipped", {0.25f, 0.25f, 0.25f, 0.25f}, true, {-1}},
      {"less than a notch in all", {-0.3f, -0.3f, -0.3f}, false, {}},
      {"a hair short of whole is whole", std::vector<float>(20, -0.35f), false,
       std::vector<int>(7, 1)},
      {"many tiny deltas make one", std::vector<float>(250, -0.004f), false, {1}},
      {"small deltas count no more than they are", std::vector<float>(53, -0.0375f), false, {1}},
      {"no number gives nothing", {-0.5f, NAN, INFINITY, -INFINITY, -0.5f}, false, {1}},
      {"a huge delta toward is the most notches", {-1e30f}, false, {kMaxNotches}},
      {"a huge delta away is the most notches", {3e38f}, false, {-kMaxNotches}},
      {"huge deltas leave no rest behind",
       {-3e38f, -3e38f, -0.5f, -0.5f},
       false,
       {kMaxNotches, kMaxNotches, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sdl_pc::gSdl.pointer.wheelRestNotches = 0;  // no rest from the last case
    for (float delta : c.deltas) PushWheel(delta, c.flipped, 480, 300);
    std::vector<std::string> want;
    for (int n : c.notches) want.push_back("wheel 160,100 " + std::to_string(n));
    EXPECT_EQ(ReadAllInput(), want);
  }
}

// A release the reader was never given (let go where the window did not
// hear it, or dropped by a full queue) shows at the next motion, whose
// button mask lacks the button: its release comes first, where the motion
// is, so that hovering draws no more.
TEST_F(PcSdlPointerTest, AMotionWithoutAHeldButtonReleasesItFirst) {
  // Let go outside: the motion still holding the button is only a move, the
  // first without it brings the release, and the next only a move.
  PushMouse(SDL_MOUSEBUTTONDOWN, 30, 30, SDL_BUTTON_LEFT);
  PushMotion(60, 30, SDL_BUTTON_LMASK);
  PushMotion(90, 30, 0);
  PushMotion(93, 33, 0);
  EXPECT_EQ(ReadAllInput(),
            (std::vector<std::string>{"press left 10,10", "move 20,10", "release left 30,10",
                                      "move 30,10", "move 31,11"}));

  // Two held, one let go: only that one is released.
  PushMouse(SDL_MOUSEBUTTONDOWN, 30, 30, SDL_BUTTON_RIGHT);
  PushMouse(SDL_MOUSEBUTTONDOWN, 30, 30, SDL_BUTTON_MIDDLE);
  PushMotion(60, 60, SDL_BUTTON_MMASK);
  PushMotion(90, 90, 0);
  EXPECT_EQ(ReadAllInput(), (std::vector<std::string>{"press right 10,10", "press middle 10,10",
                                                      "release right 20,20", "move 20,20",
                                                      "release middle 30,30", "move 30,30"}));

  // A release dropped by a full queue: a press and wheel notches fill it.
  PushMouse(SDL_MOUSEBUTTONDOWN, 30, 30, SDL_BUTTON_LEFT);
  for (int i = 1; i < kPointerQueueEvents; ++i) PushWheel(-1.0f, false, 30, 30);
  PushMouse(SDL_MOUSEBUTTONUP, 30, 30, SDL_BUTTON_LEFT);
  EXPECT_FALSE(KeyAvailable());  // takes all SDL has, before any is read
  std::vector<std::string> full{"press left 10,10"};
  full.resize(kPointerQueueEvents, "wheel 10,10 1");
  EXPECT_EQ(ReadAllInput(), full);
  PushMotion(60, 30, 0);
  EXPECT_EQ(ReadAllInput(), (std::vector<std::string>{"release left 20,10", "move 20,10"}));
}

// The square is made again whenever what it is made of changes: the scale
// (a resize), or the colours of its palette entries (new shades, another
// brush); over the picture it is the cursor, over a bar the arrow is. Where
// SDL can make no colour cursor the arrow stays throughout.
TEST_F(PcSdlPointerTest, TheSquareFollowsScaleAndColoursAndGivesWayToTheArrow) {
  const sdl_pc::SdlPointer& p = sdl_pc::gSdl.pointer;
  const auto shade = [](int pick) {
    const ShadeEntry& e = ShadeTable[pick];
    return Rgb{Dac6To8(e.red), Dac6To8(e.green), Dac6To8(e.blue)};
  };
  const auto made = [&p] { return Rgb{p.madeFill.r, p.madeFill.g, p.madeFill.b}; };
  LoadShades(0, 1, 2, 3);  // as the editor starts
  SetPointerImage(0, ShadeBase + 3);
  WaitMs(0);
  EXPECT_EQ(p.madeScale, 3);
  EXPECT_EQ(made(), shade(3));
  LoadShades(3, 2, 1, 0);  // entry ShadeBase + 3 now shows shade 0
  WaitMs(0);
  EXPECT_EQ(made(), shade(0));
  SetPointerImage(0, ShadeBase + 1);
  WaitMs(0);
  EXPECT_EQ(made(), shade(2));
  ResizeAndShow(window_, 1300, 800);
  EXPECT_EQ(p.madeScale, 4);

  // 1300x800: 4x, bars of 10 at the sides. SDL's offscreen driver makes
  // no cursors at all: there the arrow stays over the picture too (the
  // window test reads the square through XFixes).
  PushMouse(SDL_MOUSEMOTION, 650, 400);
  ReadAllInput();
  EXPECT_EQ(p.showingImage, p.image != nullptr);
  PushMouse(SDL_MOUSEMOTION, 5, 400);
  ReadAllInput();
  EXPECT_FALSE(p.showingImage);
}

// The pointer's square: a frame one screen pixel wide around 3x3 of fill, at
// any scale, its hot spot inside the centre pixel.
TEST(PcSdlPointerImageTest, TheSquareAtEachScale) {
  const SDL_Color frame{10, 20, 30, 255};
  const SDL_Color fill{200, 150, 100, 255};
  for (const int k : {1, 2, 3, 4, 8}) {
    SCOPED_TRACE("scale " + std::to_string(k));
    SDL_Surface* s = sdl_pc::PointerImageSurface(frame, fill, k);
    ASSERT_NE(s, nullptr) << SDL_GetError();
    ASSERT_EQ(s->w, 5 * k);
    ASSERT_EQ(s->h, 5 * k);
    int wrong = 0;
    for (int y = 0; y < s->h; ++y) {
      for (int x = 0; x < s->w; ++x) {
        const bool inside = x >= k && x < 4 * k && y >= k && y < 4 * k;
        const SDL_Color& want = inside ? fill : frame;
        Uint32 pixel = 0;
        std::memcpy(&pixel, static_cast<uint8_t*>(s->pixels) + y * s->pitch + 4 * x, 4);
        Uint8 r = 0, g = 0, b = 0, a = 0;
        SDL_GetRGBA(pixel, s->format, &r, &g, &b, &a);
        if (r != want.r || g != want.g || b != want.b || a != 255) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    SDL_FreeSurface(s);
    const int hot = sdl_pc::PointerHotSpot(k);
    EXPECT_GE(hot, 2 * k);
    EXPECT_LT(hot, 3 * k);
  }
}

// A pointer moved with no button down, the editor drawing nothing for it,
// sends the window nothing: a marker painted into the window stays.
TEST_P(PcSdlPictureTest, APointerMovedSendsNoFrame) {
  DrawPattern();
  WaitMs(0);
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  ASSERT_NE(surface, nullptr);
  const Rgb marker{1, 2, 3};
  PaintSurface(surface, 300, 300, 3, 3, marker);
  for (int i = 0; i < 20; ++i) {
    PushMouse(SDL_MOUSEMOTION, 10 + 40 * i, 20 + 25 * i);
    ASSERT_TRUE(WaitForInputUntil(PcClockMs() + 10000));
    PointerEvent event;
    ASSERT_TRUE(TakePointerEvent(event));
  }
  EXPECT_FALSE(WaitForInputUntil(PcClockMs() + 20));
  EXPECT_EQ(SurfaceColor(surface, 301, 301), marker);
}

// --- Waiting and the speaker ---------------------------------------------------

double SecondsSince(Uint64 start) {
  return static_cast<double>(SDL_GetPerformanceCounter() - start) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

TEST_F(PcSdlTest, WaitMsTakesKeysAndStillWaitsTheFullTime) {
  PushPress({SDLK_UP});
  PushPress({SDLK_b, KMOD_NONE, "b"});
  const Uint64 start = SDL_GetPerformanceCounter();
  WaitMs(40);
  EXPECT_GE(SecondsSince(start), 0.040);
  // The keys left SDL's queue during the wait and wait in the layer's.
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT), 0);
  EXPECT_EQ(ReadAllKeys(), (std::vector<int>{0, 72, 'b'}));
}

// The key wait with a deadline, on PcClockMs(): it gives up no earlier than
// the deadline, takes a key at once, and with the deadline past only looks.
// A wait that never ends is caught by the alarm.
TEST_F(PcSdlTest, WaitForKeyUntilTakesAKeyOrTheDeadline) {
  struct Case {
    const char* name;
    int deadlineInMs;    // from the call, on PcClockMs()
    bool keyQueued;      // an 'a' pushed into SDL before the call
    int sigtermAfterMs;  // 0: none
    bool got;
    int byte;  // the byte then waiting
  };
  const Case cases[] = {
      {"nothing comes: false at the deadline", 60, false, 0, false, 0},
      {"a key queued: true at once", 10000, true, 0, true, 'a'},
      {"a key queued, the deadline past: true", -1000, true, 0, true, 'a'},
      {"nothing queued, the deadline past: false at once", -1000, false, 0, false, 0},
      {"SIGTERM meanwhile: Esc before the deadline", 10000, false, 100, true, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.keyQueued) PushPress({SDLK_a, KMOD_NONE, "a"});
    std::thread sender;
    if (c.sigtermAfterMs > 0) {
      sender = std::thread([&c] {
        SDL_Delay(static_cast<Uint32>(c.sigtermAfterMs));
        kill(getpid(), SIGTERM);
      });
    }
    const Uint64 start = SDL_GetPerformanceCounter();
    const int64_t deadlineMs = PcClockMs() + c.deadlineInMs;
    alarm(20);
    const bool got = WaitForKeyUntil(deadlineMs);
    alarm(0);
    const int64_t backAtMs = PcClockMs();
    const double waitedS = SecondsSince(start);
    if (sender.joinable()) sender.join();
    EXPECT_EQ(got, c.got);
    if (c.got || c.deadlineInMs < 0) {
      // Half the longest deadline: no wait for the time to run out.
      EXPECT_LT(waitedS, 5.0) << "waited although nothing was left to wait for";
    } else {
      EXPECT_GE(backAtMs, deadlineMs);
      // On the performance counter too, less the clock's one millisecond.
      EXPECT_GE(waitedS, (c.deadlineInMs - 1) / 1000.0);
    }
    if (c.got) {
      EXPECT_TRUE(KeyAvailable());
      EXPECT_EQ(ReadKeyByte(), c.byte);
    }
    EXPECT_FALSE(KeyAvailable());
  }
}

// Keys typed ahead of a deadline already past stay in SDL's queue until they
// are read, however many: the layer's own queue holds only 256 bytes.
TEST_F(PcSdlTest, WaitForKeyUntilLosesNoKeyOfAFlood) {
  std::vector<int> typed;
  for (int k = 0; k < 600; ++k) {
    const char text[2] = {static_cast<char>('a' + k % 26), '\0'};
    PushPress({static_cast<SDL_Keycode>(text[0]), KMOD_NONE, text});
    typed.push_back(text[0]);
  }
  std::vector<int> read;
  alarm(20);
  while (WaitForKeyUntil(PcClockMs() - 1000)) read.push_back(ReadKeyByte());
  alarm(0);
  EXPECT_EQ(read, typed);
}

TEST(PcSdlOpenTest, ReportsWhyThereIsNoDisplay) {
  {
    ScopedEnv driver("SDL_VIDEODRIVER", "no_such_driver");
    const char* reason = nullptr;
    EXPECT_FALSE(SetGraphicsMode(&reason));
    ASSERT_NE(reason, nullptr);
    EXPECT_STRNE(reason, "");
  }
  // The failure leaves nothing behind that stops a later attempt.
  const char* reason = nullptr;
  ASSERT_TRUE(SetGraphicsMode(&reason)) << reason;
  EXPECT_NE(LayerWindow(), nullptr);
  SetTextMode();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

// With no display at all SDL falls back to drivers that show nothing; the
// editor would run unseen until killed. Only a user who names such a driver
// gets it. Nothing is said on stderr on the way, however bare the
// environment: the editor's own line is the only one. A driver the user
// names is still tried, Wayland's too.
TEST(PcSdlOpenTest, AFallbackWithoutADisplayIsRefusedUnlessAskedFor) {
  char runtimeDir[] = "/tmp/quarnel-no-display-XXXXXX";
  ASSERT_NE(mkdtemp(runtimeDir), nullptr);
  ScopedEnv display("DISPLAY", nullptr);
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  ScopedEnv waylandSocket("WAYLAND_SOCKET", nullptr);
  struct Case {
    const char* runtime;  // XDG_RUNTIME_DIR; null: not set
    const char* driver;   // SDL_VIDEODRIVER; null: not set
    bool opens;
    const char* reasonHas;  // in the reason of a refusal
    bool quiet;             // nothing on stderr
  };
  const Case cases[] = {
      // An empty runtime directory: no Wayland compositor can be found there.
      {runtimeDir, nullptr, false, "no display", true},
      {runtimeDir, "offscreen", true, "", true},
      {runtimeDir, "dummy", true, "", true},
      // None at all (a bare ssh or cron session), or one that is no path.
      {nullptr, nullptr, false, "no display", true},
      {"relative/run", nullptr, false, "no display", true},
      {nullptr, "offscreen", true, "", true},
      // Named, Wayland is tried, and its library's complaint is the user's.
      {nullptr, "wayland", false, "wayland", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.runtime ? c.runtime : "(no runtime directory)") + ", " +
                 (c.driver ? c.driver : "(no driver named)"));
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
    ScopedEnv driver("SDL_VIDEODRIVER", c.driver);
    const char* reason = nullptr;
    testing::internal::CaptureStderr();
    const bool opened = SetGraphicsMode(&reason);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened, c.opens) << (reason ? reason : "");
    if (c.quiet) {
      EXPECT_EQ(said, "");
    }
    if (opened) {
      SetTextMode();
    } else {
      ASSERT_NE(reason, nullptr);
      EXPECT_NE(std::string(reason).find(c.reasonHas), std::string::npos) << reason;
      EXPECT_EQ(LayerWindow(), nullptr);
      EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    }
  }
  rmdir(runtimeDir);
}

TEST(PcSdlOpenTest, NoSoundDeviceIsNoObstacle) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
  const char* reason = nullptr;
  ASSERT_TRUE(SetGraphicsMode(&reason)) << reason;
  const Uint64 start = SDL_GetPerformanceCounter();
  SpeakerOn(440);
  WaitMs(30);
  SpeakerOff();
  EXPECT_GE(SecondsSince(start), 0.030);
  SetTextMode();
}

// 441 Hz at 44,100 samples a second is 50 samples up, 50 down, at 1/8 of
// full scale, and silence before and after.
TEST(PcSdlSpeakerTest, SquareWaveAtTheAskedPitch) {
  char path[] = "/tmp/pc_sdl_test_audio_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", path);
    const char* reason = nullptr;
    ASSERT_TRUE(SetGraphicsMode(&reason)) << reason;
    // The sound device is opened for the tone only.
    EXPECT_EQ(SDL_GetCurrentAudioDriver(), nullptr);
    WaitMs(30);
    SpeakerOn(441);
    ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
    WaitMs(200);
    SpeakerOff();
    WaitMs(30);
    SetTextMode();  // closes the file
  }
  std::vector<int16_t> samples;
  if (FILE* f = std::fopen(path, "rb")) {
    int16_t s;
    while (std::fread(&s, sizeof s, 1, f) == 1) samples.push_back(s);
    std::fclose(f);
  }
  std::remove(path);

  constexpr int16_t kHigh = 32767 / 8;
  size_t i = 0;
  while (i < samples.size() && samples[i] == 0) ++i;
  ASSERT_LT(i, samples.size()) << "no tone at all in " << samples.size() << " samples";
  ASSERT_EQ(samples[i], kHigh) << "the tone starts with the wave's upper half";
  // Runs of one level; the last may be cut short when the tone stops.
  int runs = 0;
  int16_t level = kHigh;
  while (i < samples.size() && samples[i] != 0) {
    size_t run = 0;
    for (; i < samples.size() && samples[i] == level; ++i) ++run;
    ++runs;
    const bool last = i >= samples.size() || samples[i] == 0;
    if (last) {
      EXPECT_LE(run, 50u);
    } else {
      ASSERT_EQ(run, 50u) << "half period " << runs;
      ASSERT_EQ(samples[i], -level) << "after half period " << runs;
    }
    level = static_cast<int16_t>(-level);
  }
  // A fifth of a second is some 88 half periods; the device's buffering may
  // shift the start and end by a few.
  EXPECT_GT(runs, 40);
  for (; i < samples.size(); ++i)
    ASSERT_EQ(samples[i], 0) << "sound after the speaker was turned off";
}

}  // namespace
