// Types a key script into the X server through XTEST, far faster than
// xdotool, for the measurements of the real editor; the pointer's moves and
// buttons too.
//
// A script has one entry a line: an X keysym name (Right, space, minus,
// BackSpace, 4, n), optionally as Shift+NAME; "type TEXT" for the letters,
// digits and dots of a file name; "move X Y", the pointer to (X, Y) of the
// screen; "down B" and "up B", button B pressed and released (1 left, 3
// right, 4 and 5 a notch of the wheel); "idle", which waits until the editor has
// handled everything sent so far; "settled", which waits for that and for
// nothing to be due either (no recovery copy to write); blank lines and #
// comments. With --times FILE, the moment each key is sent goes to FILE, one
// a line, in nanoseconds of CLOCK_MONOTONIC_RAW, the clock of SDL's
// performance counter, which the traced editor's key times are in.
//
// The editor reads Shift when it handles an arrow, not when the arrow was
// typed, so an arrow still waiting when Shift changes would be taken the
// other way. Before each Shift press or release, and after every --batch
// keys, the sender therefore waits until the editor is idle. That also keeps
// the keys in flight far below what SDL's event queue holds (65,535 events,
// three for each key), and SDL's work per key low: its key-repeat check
// looks through the whole backlog for every key release.
//
// Idle means: the editor's main thread blocked in its wait for a key, in
// poll() (see idle_probe.cpp: with or without a timeout, not in a tone),
// all its threads asleep and none of them run in a short interval, with the
// X server asleep in between. Writes to a socket wake the reader at once, so
// nothing is then in flight between the two. Settled means the same with no
// timeout: the editor then wakes for nothing but input.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "idle_probe.h"

namespace {

constexpr int kDefaultBatch = 1000;
constexpr long kIdleProbeNs = 100'000;  // between the two looks at the editor
constexpr int kIdleConfirmations = 2;
constexpr double kIdleTimeoutS = 30;

struct Options {
  int editorPid = 0;
  int serverPid = 0;
  int batch = kDefaultBatch;
  long paceUs = 0;  // a pause after each key, for paced runs
  const char* script = nullptr;
  const char* timesPath = nullptr;
};

struct Entry {
  enum Kind { kKey, kIdle, kSettled, kMove, kButton } kind = kKey;
  KeyCode code = 0;
  bool shift = false;
  int x = 0;  // a move's place, a button's number
  int y = 0;
  bool down = false;  // a button's press
};

double NowS() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void SleepNs(long ns) {
  const timespec t{0, ns};
  nanosleep(&t, nullptr);
}

struct Sender {
  Display* display = nullptr;
  Options options;
  KeyCode shiftCode = 0;
  bool shiftDown = false;
  int sinceIdle = 0;
  long keys = 0;
  long pointerEvents = 0;
  long idleWaits = 0;
  double idleSeconds = 0;
  bool warnedSyscall = false;
  ToneCode tone;
  std::FILE* times = nullptr;
};

// False when the editor ended or never became idle; `settled`: with nothing
// due either.
bool WaitIdle(Sender& s, bool settled = false) {
  XSync(s.display, False);
  s.sinceIdle = 0;
  if (s.options.editorPid == 0) return true;
  const double start = NowS();
  int confirmations = 0;
  while (confirmations < kIdleConfirmations) {
    uint64_t before = 0;
    uint64_t after = 0;
    uint64_t serverNs = 0;
    const bool first = AllAsleep(s.options.editorPid, before);
    const MainWait wait = ReadMainWait(s.options.editorPid, s.tone);
    if (wait == MainWait::kUnknown && !s.warnedSyscall) {
      std::fprintf(stderr,
                   "send_keys: cannot read the editor's system call; a timed wait "
                   "(a tone) may be taken for idle\n");
      s.warnedSyscall = true;
    }
    const bool waiting = wait == MainWait::kUntimed || wait == MainWait::kUnknown ||
                         (wait == MainWait::kTimed && !settled);
    const bool server = s.options.serverPid == 0 || AllAsleep(s.options.serverPid, serverNs);
    SleepNs(kIdleProbeNs);
    const bool second = AllAsleep(s.options.editorPid, after);
    const bool idle = first && waiting && server && second && before == after;
    confirmations = idle ? confirmations + 1 : 0;
    if (!Alive(s.options.editorPid)) {
      std::fprintf(stderr, "send_keys: the editor has ended\n");
      return false;
    }
    if (NowS() - start > kIdleTimeoutS) {
      std::fprintf(stderr, "send_keys: the editor did not become idle in %.0f s\n", kIdleTimeoutS);
      return false;
    }
  }
  ++s.idleWaits;
  s.idleSeconds += NowS() - start;
  return true;
}

// After each key or pointer event sent: the pause of a paced run, and the
// wait for idle after every batch.
bool AfterSent(Sender& s) {
  if (s.options.paceUs > 0) {
    XSync(s.display, False);
    SleepNs(s.options.paceUs * 1000);
  }
  if (++s.sinceIdle >= s.options.batch) return WaitIdle(s);
  return true;
}

void NoteTime(Sender& s) {
  if (s.times) {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &t);
    std::fprintf(s.times, "%lld%09ld\n", static_cast<long long>(t.tv_sec), t.tv_nsec);
  }
}

bool SendPointer(Sender& s, const Entry& e) {
  NoteTime(s);
  if (e.kind == Entry::kMove) {
    XTestFakeMotionEvent(s.display, -1, e.x, e.y, CurrentTime);
  } else {
    XTestFakeButtonEvent(s.display, static_cast<unsigned>(e.x), e.down ? True : False, CurrentTime);
  }
  ++s.pointerEvents;
  return AfterSent(s);
}

bool SendKey(Sender& s, const Entry& e) {
  if (e.shift != s.shiftDown) {
    if (!WaitIdle(s)) return false;
    XTestFakeKeyEvent(s.display, s.shiftCode, e.shift ? True : False, CurrentTime);
    s.shiftDown = e.shift;
  }
  NoteTime(s);
  XTestFakeKeyEvent(s.display, e.code, True, CurrentTime);
  XTestFakeKeyEvent(s.display, e.code, False, CurrentTime);
  ++s.keys;
  return AfterSent(s);
}

KeyCode CodeOf(Display* display, const char* name) {
  const KeySym sym = XStringToKeysym(name);
  return sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
}

const char* KeysymNameOfChar(char c, char* one) {
  if (c == '.') return "period";
  one[0] = c;
  one[1] = '\0';
  return one;
}

bool ParseScript(Display* display, std::FILE* in, std::vector<Entry>& entries) {
  char line[512];
  int number = 0;
  while (std::fgets(line, sizeof line, in)) {
    ++number;
    line[std::strcspn(line, "\r\n")] = '\0';
    const char* text = line;
    while (*text == ' ') ++text;
    if (*text == '\0' || *text == '#') continue;
    if (std::strcmp(text, "idle") == 0 || std::strcmp(text, "settled") == 0) {
      entries.push_back({text[0] == 'i' ? Entry::kIdle : Entry::kSettled});
      continue;
    }
    {
      Entry e;
      char end = 0;
      if (std::sscanf(text, "move %d %d %c", &e.x, &e.y, &end) == 2) {
        e.kind = Entry::kMove;
        entries.push_back(e);
        continue;
      }
      char word[8] = "";
      if (std::sscanf(text, "%7s %d %c", word, &e.x, &end) == 2 &&
          (std::strcmp(word, "down") == 0 || std::strcmp(word, "up") == 0) && e.x >= 1 &&
          e.x <= 5) {
        e.kind = Entry::kButton;
        e.down = word[0] == 'd';
        entries.push_back(e);
        continue;
      }
    }
    if (std::strncmp(text, "type ", 5) == 0) {
      for (const char* c = text + 5; *c; ++c) {
        char one[2];
        const KeyCode code = CodeOf(display, KeysymNameOfChar(*c, one));
        if (code == 0) {
          std::fprintf(stderr, "send_keys: line %d: cannot type '%c'\n", number, *c);
          return false;
        }
        entries.push_back({Entry::kKey, code, false});
      }
      continue;
    }
    const bool shift = std::strncmp(text, "Shift+", 6) == 0;
    const KeyCode code = CodeOf(display, shift ? text + 6 : text);
    if (code == 0) {
      std::fprintf(stderr, "send_keys: line %d: no key named '%s'\n", number, text);
      return false;
    }
    entries.push_back({Entry::kKey, code, shift});
  }
  return true;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(arg, "--editor") == 0 && hasValue) {
      o.editorPid = std::atoi(argv[++i]);
    } else if (std::strcmp(arg, "--server") == 0 && hasValue) {
      o.serverPid = std::atoi(argv[++i]);
    } else if (std::strcmp(arg, "--batch") == 0 && hasValue) {
      o.batch = std::atoi(argv[++i]);
    } else if (std::strcmp(arg, "--pace-us") == 0 && hasValue) {
      o.paceUs = std::atol(argv[++i]);
    } else if (std::strcmp(arg, "--times") == 0 && hasValue) {
      o.timesPath = argv[++i];
    } else if (!o.script && arg[0] != '-') {
      o.script = arg;
    } else if (!o.script && std::strcmp(arg, "-") == 0) {
      o.script = arg;
    } else {
      return false;
    }
  }
  return o.script && o.batch > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Sender s;
  if (!ParseOptions(argc, argv, s.options)) {
    std::fprintf(stderr,
                 "usage: send_keys [--editor PID [--server PID]] [--batch KEYS] [--pace-us US] "
                 "[--times FILE] SCRIPT|-\n");
    return 2;
  }
  s.display = XOpenDisplay(nullptr);
  if (!s.display) {
    std::fprintf(stderr, "send_keys: cannot open the display\n");
    return 1;
  }
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(s.display, &eventBase, &errorBase, &major, &minor)) {
    std::fprintf(stderr, "send_keys: the X server has no XTEST\n");
    return 1;
  }
  s.shiftCode = XKeysymToKeycode(s.display, XK_Shift_L);
  if (s.options.editorPid != 0) {
    s.tone = FindToneCode(s.options.editorPid);
    if (!s.tone.missing.empty()) {
      std::fprintf(stderr, "send_keys: %s; a wait with a timeout counts as busy\n",
                   s.tone.missing.c_str());
    }
  }

  std::FILE* in =
      std::strcmp(s.options.script, "-") == 0 ? stdin : std::fopen(s.options.script, "r");
  if (!in) {
    std::fprintf(stderr, "send_keys: cannot read %s\n", s.options.script);
    return 1;
  }
  std::vector<Entry> entries;
  const bool parsed = ParseScript(s.display, in, entries);
  if (in != stdin) std::fclose(in);
  if (!parsed) return 1;

  if (s.options.timesPath && !(s.times = std::fopen(s.options.timesPath, "w"))) {
    std::fprintf(stderr, "send_keys: cannot write %s\n", s.options.timesPath);
    return 1;
  }
  const double start = NowS();
  bool ok = true;
  for (const Entry& e : entries) {
    if (e.kind == Entry::kKey) {
      ok = SendKey(s, e);
    } else if (e.kind == Entry::kMove || e.kind == Entry::kButton) {
      ok = SendPointer(s, e);
    } else {
      ok = WaitIdle(s, e.kind == Entry::kSettled);
    }
    if (!ok) break;
  }
  if (s.shiftDown) XTestFakeKeyEvent(s.display, s.shiftCode, False, CurrentTime);
  XSync(s.display, False);
  const double seconds = NowS() - start;
  std::printf("keys %ld seconds %.3f idle_waits %ld idle_wait_seconds %.3f", s.keys, seconds,
              s.idleWaits, s.idleSeconds);
  // Only where there were any: the key scripts read the line as it was.
  if (s.pointerEvents > 0) std::printf(" pointer_events %ld", s.pointerEvents);
  std::printf("\n");
  XCloseDisplay(s.display);
  if (s.times && std::fclose(s.times) != 0) ok = false;
  return ok ? 0 : 1;
}
