// The frames the window tests expect, made by the editor's own loop on the
// scripted PC. Each scenario is a key sequence written as xdotool key names,
// so that the window tests type exactly the keys the scripted run was given;
// its frame is the screen while the editor waits for the key after the last
// one. The frames are kept in tests/data/window as PGM files of palette
// indices (1x, 64,000 bytes), and expanded through the palette at the
// window's scale (3x on X, 4x full screen on the window tests' 1400x1000
// screen and Wayland output, with black bars around) only when they are
// compared with a window.
//
//   expected_frames OUTDIR                   every scenario as OUTDIR/NAME.pgm
//   expected_frames SCENARIO OUT             one scenario; OUT.ppm as the window shows it
//   expected_frames --check DIR              each scenario against DIR/NAME.pgm
//   expected_frames --keys SCENARIO          its phases, one line of key names each
//   expected_frames --start-file SCENARIO OUT  the set file its editor is started with
//   expected_frames --compare FRAME.pgm CAPTURE.ppm [EXPECTED_OUT.ppm]
//                                            a window capture against a stored frame
//   expected_frames --scale N ...            the window pictures at N x instead of 3x
//   expected_frames --at X,Y ...             the picture's top-left in the window, black
//                                            bars of that width and height around it
//   expected_frames --pointer-image FRAME FILL OUT.ppm
//                                            the pointer's square over the picture, in
//                                            palette entries FRAME and FILL, at the scale
//
// Besides key names a phase holds the pointer's actions as xdotool takes
// them, in screen pixels of the picture: mousemove:X,Y, mousedown:B,
// mouseup:B and click:B (1 left, 2 middle, 3 right; 4 and 5 a notch of the
// wheel away from and toward the user).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pc/pc.h"
#include "pc/vga_palette.h"
#include "screen/draw.h"
#include "shell/editor.h"
#include "support/file_test_support.h"
#include "support/pixel_model.h"
#include "support/scripted_pc.h"

namespace {

constexpr int kMaxWindowScale = 8;
// The window's scale: 3 for the X tests' 960x600 window unless --scale says.
int gWindowScale = 3;
// Where the picture's top-left pixel is in the window: full screen, bars.
int gPictureLeft = 0;
int gPictureTop = 0;

// A phase of this text ends the editor (its keys make it quit) and starts it
// again in the same directory, as a user running it twice would.
constexpr std::string_view kRestart = "restart";

// The window tests wait for each phase's picture to settle before typing the
// next, so a phase ends where the editor opens a dialog: the dialog throws
// away keys typed before it opened.
struct Scenario {
  const char* name;
  std::vector<std::string_view> phases;
  const char* status;    // what the status line must show in the frame
  const char* fileName;  // what the file line must name, or nullptr
  // The file named on the command line of the first start, under the
  // directory the editor is started in, or nullptr; it holds StartFileSet().
  const char* startFile = nullptr;
};

CharSet StartFileSet() { return RandomSet(2027); }

// The pointer scenarios' phases, in screen pixels: character c of the
// overview at (32 + 8 * (c % 32), 44 + 8 * (c / 32)), dot (k, j) of the
// centre zoom at columns 144 + 4k .. 147 + 4k and rows 144 + 4j .. 147 + 4j,
// the Color n swatch at columns 2..71, rows 104 + 8n .. 111 + 8n.
constexpr std::string_view kPointerOverview = "mousemove:83,63 click:1";
constexpr std::string_view kPointerStroke =
    "mousemove:149,149 mousedown:1 mousemove:169,161 mouseup:1";
constexpr std::string_view kPointerRightClick = "mousemove:149,149 click:3";
constexpr std::string_view kPointerSwatchDot = "mousemove:20,122 click:1 mousemove:165,153 click:1";
constexpr std::string_view kPointerWheel = "mousemove:160,30 click:5 click:5 click:4";

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"startup", {}, kTitle, nullptr},
      // A dot, a step into the previous character, a negate, a Shift move,
      // the swap of halves, a clear and its undo.
      {"after_edits",
       {"4 Left 2 Down space n shift+Right 3 minus Delete BackSpace"},
       "Undid Changes",
       nullptr},
      {"exit_question", {"4", "Escape"}, kTitle, nullptr},
      {"after_exit_no", {"4", "Escape", "n"}, kTitle, nullptr},
      // A save that comes to nothing, here the file box left with Esc: the
      // screen is the same whatever the name, for a write the disk refuses
      // too.
      {"save_failed", {"4", "S", "Escape"}, "\"Save\" Failed Or Aborted", nullptr},
      {"save_failed_exit_question",
       {"4", "S", "Escape", "Escape"},
       "\"Save\" Failed Or Aborted",
       nullptr},
      // The save box and the load box offer ".QNL" with the caret before it.
      {"loaded_set",
       {"4 Right 3 Right 2 Down 4 Left space S", "T I L E S Return", "Escape", kRestart, "L",
        "T I L E S Return"},
       "\"Load\" Successful",
       "TILES.QNL"},
      // `quarnel sets/FONT.QNL`: the set from the file, its name on the file
      // line.
      {"start_file", {}, "\"Load\" Successful", "FONT.QNL", "sets/FONT.QNL"},
      // The pointer, one scenario after the other: a click on character 70 of
      // the overview; a left stroke over its zoom from dot (1, 1) to dot
      // (6, 4); a right click on dot (1, 1); the Color 2 swatch, then a click
      // on dot (5, 2); two notches of the wheel toward the user and one away.
      {"pointer_overview", {kPointerOverview}, kTitle, nullptr},
      {"pointer_stroke", {kPointerOverview, kPointerStroke}, kTitle, nullptr},
      {"pointer_right_click",
       {kPointerOverview, kPointerStroke, kPointerRightClick},
       kTitle,
       nullptr},
      {"pointer_swatch_dot",
       {kPointerOverview, kPointerStroke, kPointerRightClick, kPointerSwatchDot},
       kTitle,
       nullptr},
      {"pointer_wheel",
       {kPointerOverview, kPointerStroke, kPointerRightClick, kPointerSwatchDot, kPointerWheel},
       kTitle,
       nullptr},
      // The exit question over the edits of the pointer scenarios: where the
      // window tests wait before they answer it, since the question throws
      // away keys typed before it opened.
      {"pointer_stroke_exit_question",
       {kPointerOverview, kPointerStroke, "Escape"},
       kTitle,
       nullptr},
      {"pointer_exit_question",
       {kPointerOverview, kPointerStroke, kPointerRightClick, kPointerSwatchDot, kPointerWheel,
        "Escape"},
       kTitle,
       nullptr},
  };
  return scenarios;
}

const Scenario* FindScenario(std::string_view name) {
  for (const Scenario& s : Scenarios()) {
    if (name == s.name) return &s;
  }
  return nullptr;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const std::size_t stop = std::min(line.find(' ', start), line.size());
    words.push_back(line.substr(start, stop - start));
    at = stop;
  }
  return words;
}

// Where the scenario's pointer is: its presses and the wheel act there.
struct ScenarioPointer {
  int x = kOffPicture;
  int y = kOffPicture;
};
ScenarioPointer gScenarioPointer;

void PushPointerAction(PointerAction action, PointerButton button, int notches = 0) {
  PointerEvent event;
  event.action = action;
  event.button = button;
  event.x = static_cast<int16_t>(gScenarioPointer.x);
  event.y = static_cast<int16_t>(gScenarioPointer.y);
  event.notches = static_cast<int16_t>(notches);
  PushPointer(event);
}

// Pushes the pointer event a mousemove:X,Y, mousedown:B, mouseup:B or
// click:B stands for; false for anything else.
bool PushNamedPointer(std::string_view word) {
  const std::size_t colon = word.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string what(word.substr(0, colon));
  const std::string arg(word.substr(colon + 1));
  if (what == "mousemove") {
    int x = 0;
    int y = 0;
    char end = 0;
    if (std::sscanf(arg.c_str(), "%d,%d%c", &x, &y, &end) != 2 || x < 0 || y < 0 ||
        x >= kScreenWidth || y >= kScreenHeight) {
      return false;
    }
    gScenarioPointer = {x, y};
    PushPointerAction(PointerAction::kMove, PointerButton::kNone);
    return true;
  }
  if (arg.size() != 1 || arg[0] < '1' || arg[0] > '5') return false;
  const int button = arg[0] - '0';
  if (button >= 4) {
    // A wheel has no up for its notch: xdotool clicks it.
    if (what != "click") return false;
    PushPointerAction(PointerAction::kWheel, PointerButton::kNone, button == 4 ? -1 : 1);
    return true;
  }
  constexpr PointerButton kButtons[] = {PointerButton::kLeft, PointerButton::kMiddle,
                                        PointerButton::kRight};
  const PointerButton b = kButtons[button - 1];
  if (what == "mousedown" || what == "click") PushPointerAction(PointerAction::kPress, b);
  if (what == "mouseup" || what == "click") PushPointerAction(PointerAction::kRelease, b);
  return what == "mousedown" || what == "mouseup" || what == "click";
}

// Pushes the key an xdotool key name stands for, or the pointer's action;
// false for a name the scenarios have no use for.
bool PushNamedKey(std::string_view name) {
  if (name.find(':') != std::string_view::npos) return PushNamedPointer(name);
  constexpr std::string_view kShift = "shift+";
  const bool shift = name.starts_with(kShift);
  if (shift) name.remove_prefix(kShift.size());
  struct Extended {
    std::string_view name;
    uint8_t scan;
  };
  constexpr Extended kExtended[] = {{"Left", kScanLeft},
                                    {"Right", kScanRight},
                                    {"Up", kScanUp},
                                    {"Down", kScanDown},
                                    {"Delete", kScanDel}};
  for (const Extended& e : kExtended) {
    if (name == e.name) {
      PushExtended(e.scan, shift);
      return true;
    }
  }
  // Shift with a character key would change the character itself.
  if (shift) return false;
  struct Named {
    std::string_view name;
    uint8_t byte;
  };
  constexpr Named kNamed[] = {
      {"space", ' '}, {"minus", '-'}, {"Return", 13}, {"Escape", 27}, {"BackSpace", 8}};
  for (const Named& n : kNamed) {
    if (name == n.name) {
      PushKey(n.byte);
      return true;
    }
  }
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    PushKey(static_cast<uint8_t>(name[0]));
    return true;
  }
  return false;
}

// Whether `draw` leaves the frame as it is: it shows what `draw` draws.
template <typename Draw>
bool FrameShows(const Frame& frame, Draw draw) {
  Frame copy = frame;
  const DrawState bound = BindDrawing(copy.data(), gDraw.font);
  draw();
  BindDrawing(bound.screen, bound.font);
  return copy == frame;
}

// Runs one scenario in a directory of its own; "" on success, else why not.
std::string RunScenario(const Scenario& scenario, Frame& frame) {
  ScopedTempDir dir;
  if (!dir.Ok()) return "no scratch directory";
  std::string error;
  bool taken = false;
  bool beeped = false;
  bool first = true;
  auto start = [&] {
    ResetScriptedPc();
    gScenarioPointer = {};
    // Once the frame is taken the editor is only left to wind down: reads
    // past the script give Esc.
    gPc.overrunIsFault = false;
    int exitCode = -1;
    std::string baseName;
    const bool withFile = first && scenario.startFile != nullptr;
    first = false;
    if (withFile) {
      const std::string file = scenario.startFile;
      const std::size_t slash = file.rfind('/');
      if (slash != std::string::npos) mkdir(file.substr(0, slash).c_str(), 0755);
      if (!WriteWholeFile(file, SetFileBytes(StartFileSet()))) error = "cannot write " + file;
      if (!EnterFolderOf(file, baseName)) error = "cannot enter the folder of " + file;
    }
    if (!StartUp(exitCode)) error = "the editor did not start";
    if (withFile && error.empty()) LoadStartFile(baseName);
  };
  auto stop = [] {
    // The two exit lines are the window tests' business, not ours.
    ::testing::internal::CaptureStdout();
    ShutDown();
    ::testing::internal::GetCapturedStdout();
  };

  start();
  std::size_t phase = 0;
  while (error.empty()) {
    // Everything up to the next restart (or the end) is one script: a
    // command that opens a dialog reads the keys of the next phase itself.
    std::size_t end = phase;
    while (end < scenario.phases.size() && scenario.phases[end] != kRestart) ++end;
    for (std::size_t i = phase; i < end && error.empty(); ++i) {
      for (std::string_view key : Words(scenario.phases[i])) {
        if (!PushNamedKey(key)) error = "unknown key name " + std::string(key);
      }
    }
    if (!error.empty()) break;
    if (end < scenario.phases.size()) {
      while (!gEditor.quit && !gPc.scriptOverrun) RunOneCommand();
      if (gPc.scriptOverrun || !ScriptDone()) {
        error = "the editor had not ended where the scenario starts it again";
        break;
      }
      if (!gPc.tones.empty()) {
        error = "a key was refused with a beep";
        break;
      }
      stop();
      start();
      phase = end + 1;
      continue;
    }
    gPc.onRead = [&] {
      if (ScriptDone() && !taken) {
        frame = gPc.framebuffer;
        taken = true;
        beeped = !gPc.tones.empty();
      }
    };
    while (!taken && !gEditor.quit) RunOneCommand();
    if (!taken) error = "the editor ended before the last key";
    // A refused key means the scenario does not type what it says it does.
    if (beeped) error = "a key was refused with a beep";
    break;
  }
  if (gEditor.charSet != nullptr) stop();
  gPc.onRead = nullptr;
  if (!error.empty()) return error;

  // A frame that does not show what its name promises would make a window
  // test pass or fail for the wrong reason.
  if (gPc.shades != std::array<int, 4>{0, 1, 2, 3}) {
    return "the shades are not loaded in their start-up order, which the stored frames assume";
  }
  if (!FrameShows(frame, [&] { ShowStatus(scenario.status); })) {
    return std::string("the status line does not show \"") + scenario.status + "\"";
  }
  if (scenario.fileName && !FrameShows(frame, [&] { ShowFileName(scenario.fileName); })) {
    return std::string("the file line does not name ") + scenario.fileName;
  }
  return "";
}

// --- Image files ----------------------------------------------------------

struct Image {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1: PGM, 3: PPM
  std::vector<uint8_t> pixels;
};

// Reads a binary PGM or PPM with a maximum value of 255; "" or why not.
std::string ReadImage(const std::string& path, Image& image) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read " + path;
  std::string magic;
  int maxValue = 0;
  in >> magic >> image.width >> image.height >> maxValue;
  if (!in || (magic != "P5" && magic != "P6") || maxValue != 255 || image.width <= 0 ||
      image.height <= 0 || image.width > 8192 || image.height > 8192) {
    return path + " is not a binary PGM or PPM of 8-bit values";
  }
  in.get();  // the single blank after the header
  image.channels = magic == "P5" ? 1 : 3;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * image.channels);
  in.read(reinterpret_cast<char*>(image.pixels.data()),
          static_cast<std::streamsize>(image.pixels.size()));
  if (in.gcount() != static_cast<std::streamsize>(image.pixels.size())) {
    return path + " is shorter than its header says";
  }
  if (in.peek() != std::char_traits<char>::eof()) return path + " is longer than its header says";
  return "";
}

bool WriteImage(const std::string& path, const Image& image) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::fprintf(out, "P%d\n%d %d\n255\n", image.channels == 1 ? 5 : 6, image.width, image.height);
  const bool written =
      std::fwrite(image.pixels.data(), 1, image.pixels.size(), out) == image.pixels.size();
  return std::fclose(out) == 0 && written;
}

Image IndexImage(const Frame& frame) {
  return {kScreenWidth, kScreenHeight, 1, std::vector<uint8_t>(frame.begin(), frame.end())};
}

// The palette the window uses: the adapter's default with the four shades
// in entries 16..19, as start-up loads them.
std::array<std::array<uint8_t, 3>, 256> WindowPalette() {
  std::array<std::array<uint8_t, 3>, 256> rgb{};
  const auto& dac = VgaDefaultPalette();
  for (int i = 0; i < 256; ++i) {
    ShadeEntry e = dac[i];
    if (i >= ShadeBase && i < ShadeBase + 4) e = ShadeTable[i - ShadeBase];
    rgb[i] = {Dac6To8(e.red), Dac6To8(e.green), Dac6To8(e.blue)};
  }
  return rgb;
}

// The frame as the window shows it: every pixel a block of its colour, as
// many pixels wide and high as the scale, black bars of gPictureLeft and
// gPictureTop pixels around it.
Image WindowImage(const uint8_t* frame) {
  const auto palette = WindowPalette();
  const int k = gWindowScale;
  Image image{kScreenWidth * k + 2 * gPictureLeft, kScreenHeight * k + 2 * gPictureTop, 3, {}};
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
  for (int y = 0; y < kScreenHeight * k; ++y) {
    std::size_t at = (static_cast<std::size_t>(y + gPictureTop) * image.width + gPictureLeft) * 3;
    for (int x = 0; x < kScreenWidth * k; ++x) {
      const auto& c = palette[frame[(y / k) * kScreenWidth + x / k]];
      for (uint8_t channel : c) image.pixels[at++] = channel;
    }
  }
  return image;
}

// The pointer's square as the window shows it: 5x5 picture pixels at the
// scale, the outer ring in entry `frameIndex`, the 3x3 inside in `fillIndex`.
int WritePointerImage(int frameIndex, int fillIndex, const std::string& path) {
  const auto palette = WindowPalette();
  const int k = gWindowScale;
  Image image{5 * k, 5 * k, 3, {}};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const bool ring = x / k == 0 || x / k == 4 || y / k == 0 || y / k == 4;
      for (uint8_t channel : palette[ring ? frameIndex : fillIndex])
        image.pixels.push_back(channel);
    }
  }
  if (!WriteImage(path, image)) {
    std::fprintf(stderr, "expected_frames: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}

bool ReadFrame(const std::string& path, Frame& frame, std::string& error) {
  Image image;
  error = ReadImage(path, image);
  if (error.empty() &&
      (image.channels != 1 || image.width != kScreenWidth || image.height != kScreenHeight)) {
    error = path + " is not a 320x200 PGM of palette indices";
  }
  if (!error.empty()) return false;
  std::memcpy(frame.data(), image.pixels.data(), frame.size());
  return true;
}

// --- Commands -------------------------------------------------------------

int Fail(const std::string& why) {
  std::fprintf(stderr, "expected_frames: %s\n", why.c_str());
  return 1;
}

int WriteAll(const std::string& dir) {
  for (const Scenario& s : Scenarios()) {
    Frame frame{};
    const std::string error = RunScenario(s, frame);
    if (!error.empty()) return Fail(std::string(s.name) + ": " + error);
    const std::string path = dir + "/" + s.name + ".pgm";
    if (!WriteImage(path, IndexImage(frame))) return Fail("cannot write " + path);
  }
  return 0;
}

int WriteOne(const Scenario& s, const std::string& path) {
  Frame frame{};
  const std::string error = RunScenario(s, frame);
  if (!error.empty()) return Fail(std::string(s.name) + ": " + error);
  const bool asWindow = path.ends_with(".ppm");
  if (!WriteImage(path, asWindow ? WindowImage(frame.data()) : IndexImage(frame))) {
    return Fail("cannot write " + path);
  }
  return 0;
}

// Each scenario's frame must still be the stored one: a change of what the
// editor draws shows up here, with the window tests none the wiser.
int Check(const std::string& dir) {
  int failures = 0;
  for (const Scenario& s : Scenarios()) {
    Frame frame{};
    Frame stored{};
    std::string error = RunScenario(s, frame);
    if (error.empty()) ReadFrame(dir + "/" + s.name + ".pgm", stored, error);
    if (error.empty() && frame != stored) {
      error = "against the stored frame, " + FrameDiff(frame, stored) +
              "; if the change is meant, rewrite the frames with `expected_frames " + dir + "`";
    }
    if (!error.empty()) {
      std::fprintf(stderr, "FAIL: %s: %s\n", s.name, error.c_str());
      ++failures;
    } else {
      std::printf("ok: %s\n", s.name);
    }
  }
  return failures == 0 ? 0 : 1;
}

int PrintKeys(const Scenario& s) {
  for (std::string_view phase : s.phases) {
    std::printf("%.*s\n", static_cast<int>(phase.size()), phase.data());
  }
  return 0;
}

// Every one of the window's pixels against the stored frame at the scale.
int Compare(const std::string& framePath, const std::string& capturePath,
            const std::string& expectedOut) {
  Frame frame{};
  std::string error;
  if (!ReadFrame(framePath, frame, error)) return Fail(error);
  Image capture;
  error = ReadImage(capturePath, capture);
  if (!error.empty()) return Fail(error);
  const Image expected = WindowImage(frame.data());
  auto keepExpected = [&] {
    if (!expectedOut.empty() && !WriteImage(expectedOut, expected)) {
      std::fprintf(stderr, "expected_frames: cannot write %s\n", expectedOut.c_str());
    }
  };
  const int width = expected.width;
  const int height = expected.height;
  if (capture.channels != 3 || capture.width != width || capture.height != height) {
    keepExpected();
    return Fail(capturePath + " is not a " + std::to_string(width) + "x" + std::to_string(height) +
                " PPM");
  }
  int count = 0;
  int first = -1;
  for (int i = 0; i < width * height; ++i) {
    if (std::memcmp(&capture.pixels[3 * i], &expected.pixels[3 * i], 3) != 0) {
      if (first < 0) first = i;
      ++count;
    }
  }
  if (count == 0) return 0;
  keepExpected();
  const int x = first % width;
  const int y = first / width;
  const uint8_t* want = &expected.pixels[3 * first];
  const uint8_t* got = &capture.pixels[3 * first];
  const int k = gWindowScale;
  const int fx = x - gPictureLeft;
  const int fy = y - gPictureTop;
  if (fx < 0 || fy < 0 || fx >= kScreenWidth * k || fy >= kScreenHeight * k) {
    std::fprintf(stderr,
                 "%d of %d pixels differ; the first at (%d, %d), on the bars: expected black, got "
                 "%d,%d,%d\n",
                 count, width * height, x, y, got[0], got[1], got[2]);
    return 1;
  }
  std::fprintf(stderr,
               "%d of %d pixels differ; the first at (%d, %d), frame pixel (%d, %d) of palette "
               "index %d: expected %d,%d,%d, got %d,%d,%d\n",
               count, width * height, x, y, fx / k, fy / k, frame[(fy / k) * kScreenWidth + fx / k],
               want[0], want[1], want[2], got[0], got[1], got[2]);
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: expected_frames OUTDIR\n"
               "       expected_frames SCENARIO OUT.pgm|OUT.ppm\n"
               "       expected_frames --check DIR\n"
               "       expected_frames --keys SCENARIO\n"
               "       expected_frames --start-file SCENARIO OUT\n"
               "       expected_frames --compare FRAME.pgm CAPTURE.ppm [EXPECTED_OUT.ppm]\n"
               "       expected_frames --pointer-image FRAME FILL OUT.ppm\n"
               "       expected_frames --scale N (any of the above)\n"
               "       expected_frames --at X,Y (any of the above)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  while (args.size() >= 2 && (args[0] == "--scale" || args[0] == "--at")) {
    if (args[0] == "--scale") {
      char* end = nullptr;
      const long scale = std::strtol(args[1].c_str(), &end, 10);
      if (*end != '\0' || scale < 1 || scale > kMaxWindowScale) return Usage();
      gWindowScale = static_cast<int>(scale);
    } else {
      char end = 0;
      if (std::sscanf(args[1].c_str(), "%d,%d%c", &gPictureLeft, &gPictureTop, &end) != 2 ||
          gPictureLeft < 0 || gPictureTop < 0 || gPictureLeft > 4096 || gPictureTop > 4096) {
        return Usage();
      }
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() == 4 && args[0] == "--pointer-image") {
    const int frameIndex = std::atoi(args[1].c_str());
    const int fillIndex = std::atoi(args[2].c_str());
    if (frameIndex < 0 || frameIndex > 255 || fillIndex < 0 || fillIndex > 255) return Usage();
    return WritePointerImage(frameIndex, fillIndex, args[3]);
  }
  if (args.size() == 2 && args[0] == "--check") return Check(args[1]);
  if (args.size() == 3 && args[0] == "--start-file") {
    const Scenario* s = FindScenario(args[1]);
    if (!s || !s->startFile) return Fail("no scenario with a start file named " + args[1]);
    return WriteWholeFile(args[2], SetFileBytes(StartFileSet())) ? 0
                                                                 : Fail("cannot write " + args[2]);
  }
  if (args.size() == 2 && args[0] == "--keys") {
    const Scenario* s = FindScenario(args[1]);
    return s ? PrintKeys(*s) : Fail("no scenario named " + args[1]);
  }
  if ((args.size() == 3 || args.size() == 4) && args[0] == "--compare") {
    return Compare(args[1], args[2], args.size() == 4 ? args[3] : "");
  }
  if (args.size() == 1 && !args[0].starts_with("-")) return WriteAll(args[0]);
  if (args.size() == 2 && !args[0].starts_with("-")) {
    const Scenario* s = FindScenario(args[0]);
    return s ? WriteOne(*s, args[1]) : Fail("no scenario named " + args[0]);
  }
  return Usage();
}
