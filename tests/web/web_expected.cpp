// What the browser tests expect, made by the editor's own loop on the scripted
// PC: the frame after each key of a key script, the files the script leaves,
// and the palette the canvas is drawn in. Keys are written as the browser
// tests type them (Puppeteer's key names, "shift+" in front for Shift held),
// one a line; a line "restart" ends the editor (its keys make it quit) and
// starts it again in the same folder, as the page's button does. A line may
// also be a pointer event on the picture ("press left 150 146", "move 151
// 146", "release left 151 146", "wheel -1 160 100"). No time
// passes between the keys, so the recovery copy of unsaved work is written
// only where the editor writes it at once; at the script's end it is brought
// up to date, as the page has it a second after the last edit.
//
//   web_expected random SEED COUNT KEYS   a seeded script of COUNT keys through
//                                         edits, moves and every dialog
//   web_expected run KEYS OUTDIR          runs KEYS in OUTDIR/home: the files
//                                         stay there; OUTDIR/frames.bin holds
//                                         the 64,000-byte frame after each key,
//                                         OUTDIR/palette.bin the 256 RGB colours
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pc/pc.h"
#include "pc/vga_palette.h"
#include "shell/editor.h"
#include "shell/recovery.h"
#include "support/pixel_model.h"
#include "support/scripted_pc.h"

namespace {

constexpr std::string_view kRestart = "restart";
constexpr std::string_view kShift = "shift+";

// --- Key names ------------------------------------------------------------

struct ExtendedName {
  std::string_view name;
  uint8_t scan;
};
constexpr ExtendedName kExtended[] = {{"ArrowLeft", kScanLeft},
                                      {"ArrowRight", kScanRight},
                                      {"ArrowUp", kScanUp},
                                      {"ArrowDown", kScanDown},
                                      {"Delete", kScanDel}};

struct ByteName {
  std::string_view name;
  uint8_t byte;
};
constexpr ByteName kBytes[] = {
    {"Space", ' '}, {"Enter", kKeyEnter}, {"Escape", kKeyEsc}, {"Backspace", kKeyBackspace}};

// --- Pointer events ------------------------------------------------------

// A pointer event as the browser tests write it, the position in screen
// pixels: "press left X Y", "release right X Y" (left, middle, right),
// "move X Y", "wheel NOTCHES X Y". False for any other line.
bool PushPointerLine(const std::string& line) {
  std::istringstream in(line);
  std::string action;
  in >> action;
  PointerEvent event;
  if (action == "press" || action == "release") {
    std::string button;
    in >> button;
    event.action = action == "press" ? PointerAction::kPress : PointerAction::kRelease;
    if (button == "left") {
      event.button = PointerButton::kLeft;
    } else if (button == "middle") {
      event.button = PointerButton::kMiddle;
    } else if (button == "right") {
      event.button = PointerButton::kRight;
    } else {
      return false;
    }
  } else if (action == "move") {
    event.action = PointerAction::kMove;
  } else if (action == "wheel") {
    event.action = PointerAction::kWheel;
    int notches = 0;
    if (!(in >> notches)) return false;
    event.notches = static_cast<int16_t>(notches);
  } else {
    return false;
  }
  int x = 0;
  int y = 0;
  std::string rest;
  if (!(in >> x >> y) || (in >> rest)) return false;
  event.x = static_cast<int16_t>(x);
  event.y = static_cast<int16_t>(y);
  PushPointer(event);
  return true;
}

// Pushes the key a name stands for; false for a name the scripts do not use.
bool PushNamedKey(std::string_view name) {
  const bool shift = name.starts_with(kShift);
  if (shift) name.remove_prefix(kShift.size());
  for (const ExtendedName& e : kExtended) {
    if (name == e.name) {
      PushExtended(e.scan, shift);
      return true;
    }
  }
  // Shift with a character would change the character itself.
  if (shift) return false;
  for (const ByteName& b : kBytes) {
    if (name == b.name) {
      PushKey(b.byte);
      return true;
    }
  }
  if (name.size() == 1 && name[0] > ' ' && name[0] < 127) {
    PushKey(static_cast<uint8_t>(name[0]));
    return true;
  }
  return false;
}

// --- The seeded script --------------------------------------------------

// The script keeps to what it can foresee without running the editor: the
// exit question comes only right after an edit (so there is unsaved work and
// the editor asks), and the script knows which names it has saved or
// exported, so it answers a replace question exactly when one comes, and
// knows what the save box offers. No key is refused, so no beep slows the
// browser's run.
class ScriptMaker {
 public:
  ScriptMaker(unsigned seed, std::size_t count) : random(seed), count(count) {}

  std::vector<std::string> Make() {
    while (keys.size() < count) Action();
    keys.resize(count);
    return keys;
  }

 private:
  // The engine's raw output is the same everywhere; the library's
  // distributions are not, so they are not used.
  unsigned Pick(unsigned n) { return static_cast<unsigned>(random() % n); }

  void Key(std::string_view name) { keys.emplace_back(name); }
  void Type(std::string_view text) {
    for (char c : text) Key(std::string(1, c));
  }

  void Action() {
    static constexpr std::string_view kArrows[] = {"ArrowLeft", "ArrowRight", "ArrowUp",
                                                   "ArrowDown"};
    static constexpr std::string_view kEdits[] = {"1", "2", "3", "4",      "5", "Space",
                                                  "n", "N", "-", "Delete", "p", "P"};
    const unsigned roll = Pick(100);
    const bool afterEdit = lastWasEdit;
    lastWasEdit = false;
    if (roll < 34) {
      Key(kArrows[Pick(4)]);
    } else if (roll < 42) {
      Key(std::string(kShift) + std::string(kArrows[Pick(4)]));
    } else if (roll < 72) {
      Key(kEdits[Pick(std::size(kEdits))]);
      lastWasEdit = true;
    } else if (roll < 76) {
      Key(Pick(2) ? "c" : "C");
    } else if (roll < 82) {
      Key("Backspace");
    } else if (roll < 87 && afterEdit) {
      ExitQuestion();
    } else if (roll < 92) {
      Save();
    } else if (roll < 96) {
      Load();
    } else {
      Export();
    }
  }

  // Esc with unsaved work, then keys that are no answer, then a no.
  void ExitQuestion() {
    Key("Escape");
    if (Pick(2)) Key("x");
    Key(Pick(3) == 0 ? "Escape" : Pick(2) ? "n" : "N");
  }

  // The replace question, when the name is taken; true when the write goes
  // ahead.
  bool Replace(const std::string& name) {
    if (written.count(name) == 0) return true;
    const bool yes = Pick(2) != 0;
    Key(yes ? "y" : "n");
    return yes;
  }

  void Save() {
    static const std::string kNames[] = {"A.QNL", "B.QNL", "SET.QNL"};
    Key(Pick(2) ? "S" : "s");
    const std::string offered = fileName.empty() ? ".QNL" : fileName;
    if (Pick(8) == 0) {
      Key("Escape");
      return;
    }
    std::string name;
    if (fileName.empty() && Pick(2)) {
      // In front of the offered ending, the caret standing before it.
      name = std::string(1, "TUV"[Pick(3)]) + offered;
      Key(name.substr(0, 1));
    } else {
      // Delete under the caret clears the offered name; then a whole name.
      for (std::size_t i = 0; i < offered.size(); ++i) Key("Delete");
      name = kNames[Pick(3)];
      Type(name);
    }
    Key("Enter");
    if (Replace(name)) {
      written.insert(name);
      fileName = name;
    }
  }

  void Load() {
    static const std::string kStems[] = {"A", "B", "SET", "TU", "NONE"};
    Key(Pick(2) ? "L" : "l");
    const std::string stem = kStems[Pick(std::size(kStems))];
    Type(stem);
    if (Pick(3) == 0) {
      // A wrong character taken back, and the caret moved over the name.
      Key("X");
      Key("Backspace");
      Key("ArrowLeft");
      Key("ArrowRight");
    }
    if (Pick(8) == 0) {
      Key("Escape");
      return;
    }
    Key("Enter");
    const std::string name = stem + ".QNL";
    if (written.count(name) != 0) fileName = name;
  }

  void Export() {
    Key(Pick(2) ? "X" : "x");
    const std::string name = std::string(Pick(2) ? "A" : "SET") + ".INC";
    Type(name.substr(0, name.size() - 4));
    Key("Enter");
    if (Replace(name)) written.insert(name);
  }

  std::mt19937 random;
  std::size_t count;
  std::vector<std::string> keys;
  std::set<std::string> written;  // what a save or an export put in the folder
  std::string fileName;           // the name the save box offers
  bool lastWasEdit = false;
};

// --- Running a script -----------------------------------------------------

int Fail(const std::string& why) {
  std::fprintf(stderr, "web_expected: %s\n", why.c_str());
  return 1;
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return true;
}

// The palette the canvas is drawn in after start-up: the adapter's default
// with the four shades in entries 16..19, as start-up loads them.
std::array<uint8_t, 768> CanvasPalette() {
  std::array<uint8_t, 768> rgb{};
  const auto& dac = VgaDefaultPalette();
  for (int i = 0; i < 256; ++i) {
    ShadeEntry e = dac[i];
    if (i >= ShadeBase && i < ShadeBase + 4) e = ShadeTable[i - ShadeBase];
    rgb[3 * i] = Dac6To8(e.red);
    rgb[3 * i + 1] = Dac6To8(e.green);
    rgb[3 * i + 2] = Dac6To8(e.blue);
  }
  return rgb;
}

void StopQuietly() {
  ::testing::internal::CaptureStdout();
  ShutDown();
  ::testing::internal::GetCapturedStdout();
}

// Runs the script in the working directory. The frame after a key is the
// screen when the editor reads the first byte of the next key, or the next
// pointer event (after the last, the next byte at all), which is when the
// page shows it too. The key
// that ends the editor before a restart leaves an empty frame (the page shows
// the exit lines); the restart's frame is the new start-up screen.
std::string RunScript(const std::vector<std::string>& lines, std::vector<Frame>& frames) {
  std::size_t at = 0;
  bool restarted = false;
  for (;;) {
    std::size_t end = at;
    while (end < lines.size() && lines[end] != kRestart) ++end;
    ResetScriptedPc();
    // Once the last frame is taken the editor is only left to wind down:
    // reads past the script give Esc.
    gPc.overrunIsFault = false;
    std::vector<std::size_t> starts;  // the first byte of each key
    for (std::size_t i = at; i < end; ++i) {
      starts.push_back(gPc.keys.size());
      if (!PushNamedKey(lines[i]) && !PushPointerLine(lines[i])) {
        return "unknown key name " + lines[i];
      }
    }
    const std::size_t n = end - at;
    // The byte the editor reads once the keys before key m are handled.
    auto boundary = [&](std::size_t m) { return m < n ? starts[m] : gPc.keys.size(); };
    std::size_t taken = restarted ? 0 : 1;  // the next frame to take
    gPc.onRead = [&] {
      if (taken <= n && gPc.nextKey == boundary(taken)) {
        frames.push_back(gPc.framebuffer);
        ++taken;
      }
    };
    int exitCode = -1;
    if (!StartUp(exitCode)) return "the editor did not start";
    while (!gEditor.quit && taken <= n) RunOneCommand();
    gPc.onRead = nullptr;
    const bool ended = gEditor.quit;
    if (end == lines.size() && !ended) BringRecoveryUpToDate();
    if (gEditor.charSet != nullptr) StopQuietly();
    if (!gPc.tones.empty()) return "a key was refused with a beep";
    if (end == lines.size()) {
      return taken > n ? "" : "the editor ended before the end of the script";
    }
    if (!ended || taken != n || !ScriptDone()) {
      return "the editor had not ended where the script starts it again";
    }
    frames.push_back(Frame{});
    at = end + 1;
    restarted = true;
  }
}

bool WriteBytes(const std::string& path, const void* data, std::size_t size) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(data, 1, size, out) == size;
  return std::fclose(out) == 0 && written;
}

int Run(const std::string& keysPath, const std::string& outDir) {
  std::vector<std::string> lines;
  if (!ReadLines(keysPath, lines)) return Fail("cannot read " + keysPath);
  const std::string home = outDir + "/home";
  mkdir(outDir.c_str(), 0755);
  mkdir(home.c_str(), 0755);
  char previous[4096];
  if (getcwd(previous, sizeof previous) == nullptr || chdir(home.c_str()) != 0) {
    return Fail("cannot enter " + home);
  }
  std::vector<Frame> frames;
  const std::string error = RunScript(lines, frames);
  if (chdir(previous) != 0) return Fail("cannot go back to " + std::string(previous));
  if (!error.empty()) return Fail(error);
  std::vector<uint8_t> all;
  for (const Frame& frame : frames) all.insert(all.end(), frame.begin(), frame.end());
  const auto palette = CanvasPalette();
  if (!WriteBytes(outDir + "/frames.bin", all.data(), all.size()) ||
      !WriteBytes(outDir + "/palette.bin", palette.data(), palette.size())) {
    return Fail("cannot write into " + outDir);
  }
  return 0;
}

int Random(unsigned seed, std::size_t count, const std::string& keysPath) {
  std::FILE* out = std::fopen(keysPath.c_str(), "w");
  if (!out) return Fail("cannot write " + keysPath);
  for (const std::string& key : ScriptMaker(seed, count).Make()) {
    std::fprintf(out, "%s\n", key.c_str());
  }
  return std::fclose(out) == 0 ? 0 : Fail("cannot write " + keysPath);
}

int Usage() {
  std::fprintf(stderr,
               "usage: web_expected random SEED COUNT KEYS\n"
               "       web_expected run KEYS OUTDIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "random") {
    return Random(static_cast<unsigned>(std::stoul(args[1])), std::stoul(args[2]), args[3]);
  }
  if (args.size() == 3 && args[0] == "run") return Run(args[1], args[2]);
  return Usage();
}
