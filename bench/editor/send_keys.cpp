// Types a key script into the X server through XTEST, far faster than
// xdotool, for the measurements of the real editor.
//
// A script has one entry a line: an X keysym name (Right, space, minus,
// BackSpace, 4, n), optionally as Shift+NAME; "type TEXT" for the letters,
// digits and dots of a file name; "idle", which waits until the editor has
// handled everything sent so far; blank lines and # comments.
//
// The editor reads Shift when it handles an arrow, not when the arrow was
// typed, so an arrow still waiting when Shift changes would be taken the
// other way. Before each Shift press or release, and after every --batch
// keys, the sender therefore waits until the editor is idle. That also keeps
// the keys in flight far below what SDL's event queue holds (65,535 events,
// three for each key), and SDL's work per key low: its key-repeat check
// looks through the whole backlog for every key release.
//
// Idle means: the editor's main thread blocked in poll() without a timeout
// (waiting for events, not in a tone's timed wait nor opening the sound
// device), all its threads asleep and none of them run in a short interval,
// with the X server asleep in between. Writes to a socket wake the reader at
// once, so nothing is then in flight between the two.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
};

struct Entry {
  enum Kind { kKey, kIdle } kind = kKey;
  KeyCode code = 0;
  bool shift = false;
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

// The thread ids of a process; empty when it is gone.
std::vector<std::string> Threads(int pid) {
  std::vector<std::string> ids;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(dir.c_str());
  if (!d) return ids;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') ids.push_back(dir + "/" + e->d_name);
  }
  closedir(d);
  return ids;
}

bool ReadSmallFile(const std::string& path, char* buffer, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return false;
  const size_t n = std::fread(buffer, 1, size - 1, f);
  std::fclose(f);
  buffer[n] = '\0';
  return n > 0;
}

// True when every thread sleeps interruptibly (state S); `runNs` gets the
// threads' summed run time.
bool AllAsleep(int pid, uint64_t& runNs) {
  const std::vector<std::string> threads = Threads(pid);
  if (threads.empty()) return false;
  runNs = 0;
  bool asleep = true;
  char text[1024];
  for (const std::string& t : threads) {
    if (ReadSmallFile(t + "/schedstat", text, sizeof text)) {
      runNs += std::strtoull(text, nullptr, 10);
    }
    // The state follows the command name, which is in parentheses.
    if (!ReadSmallFile(t + "/stat", text, sizeof text)) return false;
    const char* close = std::strrchr(text, ')');
    if (!close || close[1] != ' ' || close[2] != 'S') asleep = false;
  }
  return asleep;
}

bool Alive(int pid) { return !Threads(pid).empty(); }

enum class Blocked { kYes, kNo, kUnknown };

// Whether the main thread sits in poll(fds, n, -1) or ppoll(fds, n, NULL,
// ...). Reading another process's syscall needs the right to trace it.
Blocked BlockedWithoutTimeout(int pid) {
  char text[512];
  if (!ReadSmallFile("/proc/" + std::to_string(pid) + "/syscall", text, sizeof text)) {
    return Blocked::kUnknown;
  }
  unsigned long long number = 0;
  unsigned long long args[3] = {};
  if (std::sscanf(text, "%llu %llx %llx %llx", &number, &args[0], &args[1], &args[2]) != 4) {
    return Blocked::kNo;  // "running", or no system call at all
  }
  // poll's timeout is an int: -1 fills only the register's low half.
  const bool poll = number == 7 && static_cast<int>(args[2] & 0xFFFFFFFF) == -1;
  const bool ppoll = number == 271 && args[2] == 0;
  return poll || ppoll ? Blocked::kYes : Blocked::kNo;
}

struct Sender {
  Display* display = nullptr;
  Options options;
  KeyCode shiftCode = 0;
  bool shiftDown = false;
  int sinceIdle = 0;
  long keys = 0;
  long idleWaits = 0;
  double idleSeconds = 0;
  bool warnedBlocked = false;
};

// False when the editor ended or never became idle.
bool WaitIdle(Sender& s) {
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
    const Blocked blocked = BlockedWithoutTimeout(s.options.editorPid);
    if (blocked == Blocked::kUnknown && !s.warnedBlocked) {
      std::fprintf(stderr,
                   "send_keys: cannot read the editor's system call; a timed wait "
                   "(a tone) may be taken for idle\n");
      s.warnedBlocked = true;
    }
    const bool server = s.options.serverPid == 0 || AllAsleep(s.options.serverPid, serverNs);
    SleepNs(kIdleProbeNs);
    const bool second = AllAsleep(s.options.editorPid, after);
    const bool idle = first && blocked != Blocked::kNo && server && second && before == after;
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

bool SendKey(Sender& s, const Entry& e) {
  if (e.shift != s.shiftDown) {
    if (!WaitIdle(s)) return false;
    XTestFakeKeyEvent(s.display, s.shiftCode, e.shift ? True : False, CurrentTime);
    s.shiftDown = e.shift;
  }
  XTestFakeKeyEvent(s.display, e.code, True, CurrentTime);
  XTestFakeKeyEvent(s.display, e.code, False, CurrentTime);
  ++s.keys;
  if (s.options.paceUs > 0) {
    XSync(s.display, False);
    SleepNs(s.options.paceUs * 1000);
  }
  if (++s.sinceIdle >= s.options.batch) return WaitIdle(s);
  return true;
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
    if (std::strcmp(text, "idle") == 0) {
      entries.push_back({Entry::kIdle});
      continue;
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
                 "SCRIPT|-\n");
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

  const double start = NowS();
  bool ok = true;
  for (const Entry& e : entries) {
    ok = e.kind == Entry::kIdle ? WaitIdle(s) : SendKey(s, e);
    if (!ok) break;
  }
  if (s.shiftDown) XTestFakeKeyEvent(s.display, s.shiftCode, False, CurrentTime);
  XSync(s.display, False);
  const double seconds = NowS() - start;
  std::printf("keys %ld seconds %.3f idle_waits %ld idle_wait_seconds %.3f\n", s.keys, seconds,
              s.idleWaits, s.idleSeconds);
  XCloseDisplay(s.display);
  return ok ? 0 : 1;
}
