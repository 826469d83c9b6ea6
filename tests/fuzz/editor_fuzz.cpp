// Fuzzes the whole editor through the scripted PC: any stream of key bytes,
// ordinary and extended, with Shift on or off, dialogs and file commands
// included. Whenever the command loop waits for a key the state must be in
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
  CheckScreen();
}

// Input bytes to keys: 0 starts an extended key whose scan code and Shift
// state are the next two bytes; any other byte is itself, Shift taken from
// nothing. Backslash and colon are dropped (see above).
void ScriptKeys(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    if (b == 0) {
      const uint8_t scan = i + 1 < size ? data[i + 1] : 72;
      const bool shift = i + 2 < size && (data[i + 2] & 1);
      i += 2;
      PushExtended(scan, shift);
    } else if (b != '\\' && b != ':') {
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
