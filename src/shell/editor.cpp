// Start-up, the key-command loop and shut-down. The loop is the system's only
// control flow: one key, one command, then exactly the redraws that command
// needs; dialogs and file commands run modally and hand back a boolean.
#include "shell/editor.h"

#include <cstdio>
#include <new>

#include "dialogs/dialogs.h"
#include "files/export.h"
#include "files/set_file.h"
#include "screen/draw.h"
#include "screen/layout.h"
#include "pc/pc.h"
#include "screen/strip.h"

EditorState gEditor;

namespace {

// Scan codes of the extended keys the loop answers to.
constexpr uint8_t kScanUp = 72;
constexpr uint8_t kScanLeft = 75;
constexpr uint8_t kScanRight = 77;
constexpr uint8_t kScanDown = 80;
constexpr uint8_t kScanDel = 83;

constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyEsc = 27;

uint8_t UpperCase(uint8_t b) { return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 0x20) : b; }

void MoveChar(int delta) {
  gEditor.currentChar = static_cast<uint16_t>((gEditor.currentChar + delta) & 0xFF);
}

// A step of the pixel cursor; leaving the character wraps to the opposite
// edge of the neighbouring character in that direction.
void StepPixel(int16_t& coordinate, int step, int charDelta) {
  ShowPixelCursor(false);
  coordinate = static_cast<int16_t>(coordinate + step);
  if (coordinate < 0 || coordinate > 7) {
    coordinate = static_cast<int16_t>(coordinate < 0 ? 7 : 0);
    MoveChar(charDelta);
    ShowCharCursor(true);
    DrawZoomStrip();
  }
}

void ShiftMove(int charDelta) {
  MoveChar(charDelta);
  ShowCharCursor(true);
  DrawZoomStrip();
}

void ExtendedKey(uint8_t scan) {
  const bool shift =
      (scan == kScanUp || scan == kScanDown || scan == kScanLeft || scan == kScanRight) &&
      ShiftHeld();
  switch (scan) {
    case kScanUp:
      shift ? ShiftMove(-32) : StepPixel(gEditor.pixelY, -1, -32);
      break;
    case kScanDown:
      shift ? ShiftMove(32) : StepPixel(gEditor.pixelY, 1, 32);
      break;
    case kScanLeft:
      shift ? ShiftMove(-1) : StepPixel(gEditor.pixelX, -1, -1);
      break;
    case kScanRight:
      shift ? ShiftMove(1) : StepPixel(gEditor.pixelX, 1, 1);
      break;
    case kScanDel:
      UndoPush(gEditor.undo, *gEditor.charSet);
      ClearChar(*gEditor.charSet, gEditor.currentChar);
      RefreshCurrentChar();
      ShowStatus("Cleared Char Under Cursor");
      break;
    default:
      break;
  }
}

void SetCurrentPixel(PixelColor colour) {
  UndoPush(gEditor.undo, *gEditor.charSet);
  SetPixel(*gEditor.charSet, gEditor.currentChar, gEditor.pixelX, gEditor.pixelY, colour);
  RefreshCurrentChar();
}

void KeyByte(uint8_t key) {
  CharSet& set = *gEditor.charSet;
  const int c = gEditor.currentChar;
  switch (key) {
    case kKeyEsc:
      if (!gEditor.modified || AskYesNo("Work Not Saved!", "Do you really want to exit? (Y/N)")) {
        gEditor.quit = true;
      }
      break;
    case '1':
    case '2':
    case '3':
    case '4':
      SetCurrentPixel(key - '1');
      break;
    case ' ':
    case '5':
      UndoPush(gEditor.undo, set);
      TogglePixel(set, c, gEditor.pixelX, gEditor.pixelY);
      RefreshCurrentChar();
      break;
    case 'N':
      UndoPush(gEditor.undo, set);
      NegateChar(set, c);
      RefreshCurrentChar();
      ShowStatus("Negated Char Under Cursor");
      break;
    case '-':
      UndoPush(gEditor.undo, set);
      SwapHalves(set);
      MoveChar(128);  // stay on the same character data
      RedrawViews();
      gEditor.modified = true;
      ShowStatus("Changed Sign");
      break;
    case kKeyBackspace:
      if (UndoPop(gEditor.undo, set)) {
        RedrawViews();
        ShowStatus("Undid Changes");
        gEditor.modified = true;
      } else {
        ShowStatus("Can't Undo");
      }
      break;
    case 'S':
      ShowStatus("\"Save\" Requested...");
      if (SaveCommand()) {
        gEditor.modified = false;
        UndoFree(gEditor.undo);
        ShowStatus("\"Save\" Successful");
      } else {
        ShowStatus("\"Save\" Failed Or Aborted");
      }
      break;
    case 'L':
      ShowStatus("\"Load\" Requested...");
      if (LoadCommand()) {
        gEditor.modified = false;
        UndoFree(gEditor.undo);
        ShowStatus("\"Load\" Successful");
      } else {
        ShowStatus("\"Load\" Failed Or Aborted");
      }
      RedrawViews();
      break;
    case 'X':
      ShowStatus("\"Export\" Requested...");
      ShowStatus(ExportCommand() ? "\"Export\" Successful" : "\"Export\" Failed Or Aborted");
      break;
    case 'C':
      CopyChar(set, c, gEditor.clipboard);
      ShowStatus("Copied Char Under Cursor");
      break;
    case 'P':
      UndoPush(gEditor.undo, set);
      PasteChar(gEditor.clipboard, set, c);
      RefreshCurrentChar();
      ShowStatus("Pasted Over Char Under Cursor");
      break;
    default:
      break;
  }
}

}  // namespace

void RefreshCurrentChar() {
  DrawZoomedCurrent(gEditor.currentChar);
  ShowCharCursor(false);
  DrawOverviewChar(gEditor.currentChar);
  ShowCharCursor(true);
  gEditor.modified = true;
}

void RedrawViews() {
  DrawZoomStrip();
  ShowCharCursor(false);
  DrawOverview();
  ShowCharCursor(true);
}

bool StartUp(int& exitCode) {
  SpeakerOff();
  gEditor = EditorState{};
  gLayout = LayoutState{};
  gEditor.charSet = new (std::nothrow) CharSet;
  if (gEditor.charSet == nullptr) {
    std::fputs("Quarnel: out of memory\n", stderr);
    exitCode = kExitOutOfMemory;
    return false;
  }
  UndoReset(gEditor.undo);
  FillFromRomFont(*gEditor.charSet);
  if (!BuildDotTable()) {
    std::fputs("Quarnel: out of memory\n", stderr);
    delete gEditor.charSet;
    gEditor.charSet = nullptr;
    exitCode = kExitOutOfMemory;
    return false;
  }
  Screen = PcFramebuffer();
  const char* reason = "";
  if (!SetGraphicsMode(&reason)) {
    std::fprintf(stderr, "Quarnel needs a graphical display and could not open a window: %s\n",
                 reason);
    FreeDotTable();
    delete gEditor.charSet;
    gEditor.charSet = nullptr;
    exitCode = kExitNoDisplay;
    return false;
  }
  LoadShades(0, 1, 2, 3);
  DrawStaticScreen();
  DrawOverview();
  gEditor.quit = false;
  ShowStatus(kTitle);
  ShowCharCursor(true);
  exitCode = kExitOk;
  return true;
}

void RunOneCommand() {
  ShowPixelCursor(true);
  const uint8_t key = UpperCase(ReadKeyByte());
  if (key == 0) {
    ExtendedKey(ReadKeyByte());
  } else {
    KeyByte(key);
  }
}

int ShutDown() {
  SetTextMode();
  UndoFree(gEditor.undo);
  delete gEditor.charSet;
  gEditor.charSet = nullptr;
  FreeDotTable();
  std::printf("%s\n%s\n", kExitLine1, kExitLine2);
  std::fflush(stdout);
  return kExitOk;
}

int RunEditor() {
  int exitCode = kExitOk;
  if (!StartUp(exitCode)) {
    return exitCode;
  }
  while (!gEditor.quit) {
    RunOneCommand();
  }
  return ShutDown();
}
