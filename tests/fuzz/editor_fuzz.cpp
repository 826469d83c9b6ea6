// Fuzzes the whole editor through the scripted PC: any stream of key bytes,
// ordinary and extended, with Shift on or off, dialogs and file commands
// included, and pointer events among them: presses, releases and moves of
// any button anywhere on the picture or off it, and the wheel. Whenever the
// command loop waits for a key or a pointer event the state must be in
// range and the screen must equal a fresh full repaint of that state, so no
// command ever leaves a stale or missing pixel.
//
// Files are written in a fresh temporary directory that is the working
// directory. Typed names can never leave it: backslash (the path separator
// of typed names) and colon are never generated, and the text field admits
// no other separator.
#include <dirent.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "charset/undo.h"
#include "screen/draw.h"
#include "shell/editor.h"
#include "shell/pointer.h"
#include "support/reference_screen.h"
#include "support/scripted_pc.h"

namespace {

// Every text the status line can show.
constexpr const char* kMessages[] = {
    kTitle,
    "Cleared Char Under Cursor",
    "Negated Char Under Cursor",
    "Changed Sign",
    "Undid Changes",
    "Can't Undo",
    "\"Save\" Requested...",
    "\"Save\" Successful",
    "\"Save\" Failed Or Aborted",
    "\"Load\" Requested...",
    "\"Load\" Successful",
    "\"Load\" Failed Or Aborted",
    "\"Export\" Requested...",
    "\"Export\" Successful",
    "\"Export\" Failed Or Aborted",
    "Copied Char Under Cursor",
    "Pasted Over Char Under Cursor",
};

constexpr int kStatusBytes = 8 * 320;

std::string gWorkDir;

void EnterWorkDir() {
  if (!gWorkDir.empty()) return;
  // In memory where there is such a place: every save flushes to disk.
  std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  dir += "/quarnel-editor-fuzz-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) std::abort();
  gWorkDir = dir;
  // The exit lines of every run would bury the fuzzer's own output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

// Leaves the directory empty for the next input, so every run starts alike.
void EmptyWorkDir() {
  DIR* dir = opendir(".");
  if (dir == nullptr) std::abort();
  while (dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (unlink(entry->d_name) != 0 && rmdir(entry->d_name) != 0) std::abort();
  }
  closedir(dir);
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// What a fresh start would paint for the present state, below the status
// line; the status line itself must show one of the system's messages.
void CheckScreen() {
  static std::array<uint8_t, 64000> expected;
  PaintFreshScreen(expected.data(), "");
  if (!gEditor.fileName.empty()) {
    PaintInto(expected.data(), [] { ShowFileName(gEditor.fileName); });
  }
  const uint8_t* screen = gPc.framebuffer.data();
  Check(
      std::memcmp(screen + kStatusBytes, expected.data() + kStatusBytes, 64000 - kStatusBytes) == 0,
      "the screen differs from a fresh repaint");
  bool known = false;
  for (const char* message : kMessages) {
    PaintInto(expected.data(), [message] { ShowStatus(message); });
    if (std::memcmp(screen, expected.data(), kStatusBytes) == 0) {
      known = true;
      break;
    }
  }
  Check(known, "the status line shows no known message");
}

bool gAtLoopRead = false;

void OnRead() {
  if (!gAtLoopRead) return;
  gAtLoopRead = false;
  Check(gEditor.currentChar <= 255, "currentChar in 0..255");
  Check(gEditor.pixelX >= 0 && gEditor.pixelX <= 7, "pixelX in 0..7");
  Check(gEditor.pixelY >= 0 && gEditor.pixelY <= 7, "pixelY in 0..7");
  Check(UndoCount(gEditor.undo) <= kUndoDepth, "at most seven snapshots");
  Check(gEditor.brush >= 0 && gEditor.brush <= 3, "brush in 0..3");
  Check((gPointer.button == PointerButton::kNone) == (gPointer.kind == PressKind::kNone),
        "a press going on has its button");
  CheckScreen();
}

// A pointer event from three bytes a, b, c: the action is a's bits 0-1, the
// button bits 2-3; x is b, plus 256 with a's bit 4, and y is c, each off
// the picture past its edge; a wheel's notches are a's bits 5-7, less 4.
void ScriptPointer(uint8_t a, uint8_t b, uint8_t c) {
  PointerEvent event;
  event.action = static_cast<PointerAction>(a & 3);
  event.button = static_cast<PointerButton>((a >> 2) & 3);
  const int x = b + ((a & 0x10) != 0 ? 256 : 0);
  const bool off = x >= 320 || c >= 200;
  event.x = static_cast<int16_t>(off ? kOffPicture : x);
  event.y = static_cast<int16_t>(off ? kOffPicture : c);
  event.notches = static_cast<int16_t>((a >> 5) - 4);
  PushPointer(event);
}

// Input bytes to keys: 0 starts an extended key whose scan code and Shift
// state are the next two bytes; backslash starts a pointer event of the next
// three (ScriptPointer); any other byte is itself, Shift taken from nothing.
// Colon is dropped (see above).
void ScriptKeys(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    if (b == '\\') {
      ScriptPointer(i + 1 < size ? data[i + 1] : 0, i + 2 < size ? data[i + 2] : 0,
                    i + 3 < size ? data[i + 3] : 0);
      i += 3;
    } else if (b == 0) {
      const uint8_t scan = i + 1 < size ? data[i + 1] : 72;
      const bool shift = i + 2 < size && (data[i + 2] & 1);
      i += 2;
      PushExtended(scan, shift);
    } else if (b != ':') {
      PushKey(b);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterWorkDir();
  ResetScriptedPc();
  gPc.overrunIsFault = false;
  gPc.onRead = OnRead;
  ScriptKeys(data, size);

  int exitCode = 0;
  if (!StartUp(exitCode)) std::abort();
  while (!ScriptDone() && !gEditor.quit) {
    gAtLoopRead = true;
    RunOneCommand();
  }
  ShutDown();
  EmptyWorkDir();
  return 0;
}
