// Start-up, the key-command loop and shut-down. The loop is the system's only
// control flow: one key, one command, then exactly the redraws that command
// needs; dialogs and file commands run modally and hand back a boolean.
#include "shell/editor.h"

#include <cstdio>
#include <new>

#include "base/ascii.h"
#include "dialogs/dialogs.h"
#include "pc/keys.h"
#include "pc/pc.h"
#include "screen/draw.h"
#include "screen/layout.h"
#include "screen/strip.h"
#include "shell/file_commands.h"
#include "shell/recovery.h"

EditorState gEditor;

namespace {

constexpr const char* kOutOfMemoryLine = "Quarnel: out of memory\n";

void MoveChar(int delta) {
  gEditor.currentChar = static_cast<uint16_t>((gEditor.currentChar + delta) & 0xFF);
}

// The set differs from its file: the mark of unsaved work, which makes the
// recovery copy due.
void MarkUnsaved() {
  gEditor.modified = true;
  NoteUnsavedEdit();
}

// Every edit of the set starts here: the snapshot of the set as it was, and
// the mark of unsaved work.
CharSet& BeginEdit() {
  UndoPush(gEditor.undo, *gEditor.charSet);
  MarkUnsaved();
  return *gEditor.charSet;
}

// A step of the pixel cursor; leaving the character wraps to the opposite
// edge of the neighbouring character in that direction.
void StepPixel(int16_t& coordinate, int step, int charDelta) {
  ShowPixelCursor(false, gEditor.pixelX, gEditor.pixelY);
  coordinate = static_cast<int16_t>(coordinate + step);
  if (coordinate < 0 || coordinate > 7) {
    coordinate = static_cast<int16_t>(coordinate < 0 ? 7 : 0);
    MoveChar(charDelta);
    ShowCharCursor(true, gEditor.currentChar);
    DrawZoomStrip(*gEditor.charSet, gEditor.currentChar);
  }
}

void ShiftMove(int charDelta) {
  MoveChar(charDelta);
  ShowCharCursor(true, gEditor.currentChar);
  DrawZoomStrip(*gEditor.charSet, gEditor.currentChar);
}

// S, L and X as the loop runs them: the request, the command, and the
// outcome. A good save or load makes the set the file's: no unsaved work,
// and nothing left to undo. What then becomes of the recovery copy differs:
// a save holds the work, a load threw it away unasked.
struct FileTransaction {
  const char* requested;
  const char* succeeded;
  const char* failed;
  bool (*command)();
  bool setsSavedState;
  void (*recoveryBefore)();
  void (*recoveryAfter)();
};

constexpr FileTransaction kSave{"\"Save\" Requested...",
                                "\"Save\" Successful",
                                "\"Save\" Failed Or Aborted",
                                SaveCommand,
                                true,
                                nullptr,
                                DiscardRecovery};
constexpr FileTransaction kLoad{
    "\"Load\" Requested...", "\"Load\" Successful", "\"Load\" Failed Or Aborted", LoadCommand, true,
    BringRecoveryUpToDate,   KeepRecoveryAfterLoad};
constexpr FileTransaction kExport{"\"Export\" Requested...",
                                  "\"Export\" Successful",
                                  "\"Export\" Failed Or Aborted",
                                  ExportCommand,
                                  false,
                                  nullptr,
                                  nullptr};

bool RunFileTransaction(const FileTransaction& transaction) {
  ShowStatus(transaction.requested);
  if (transaction.recoveryBefore != nullptr) {
    transaction.recoveryBefore();
  }
  const bool ok = transaction.command();
  if (ok && transaction.setsSavedState) {
    gEditor.modified = false;
    UndoFree(gEditor.undo);
  }
  if (ok && transaction.recoveryAfter != nullptr) {
    transaction.recoveryAfter();
  }
  ShowStatus(ok ? transaction.succeeded : transaction.failed);
  return ok;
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
      ClearChar(BeginEdit(), gEditor.currentChar);
      RefreshCurrentChar();
      ShowStatus("Cleared Char Under Cursor");
      break;
    default:
      break;
  }
}

void KeyByte(uint8_t key) {
  const int c = gEditor.currentChar;
  switch (key) {
    case kKeyEsc:
      if (!gEditor.modified) {
        gEditor.quit = true;
        break;
      }
      // Esc is also how a SIGTERM or the close button arrives: at a logout
      // nobody may be there to answer.
      BringRecoveryUpToDate();
      if (AskYesNo("Work Not Saved!", "Do you really want to exit? (Y/N)")) {
        DiscardRecovery();
        gEditor.quit = true;
      }
      break;
    case '1':
    case '2':
    case '3':
    case '4':
      SetPixel(BeginEdit(), c, gEditor.pixelX, gEditor.pixelY, key - '1');
      RefreshCurrentChar();
      break;
    case ' ':
    case '5':
      TogglePixel(BeginEdit(), c, gEditor.pixelX, gEditor.pixelY);
      RefreshCurrentChar();
      break;
    case 'N':
      NegateChar(BeginEdit(), c);
      RefreshCurrentChar();
      ShowStatus("Negated Char Under Cursor");
      break;
    case '-':
      SwapHalves(BeginEdit());
      MoveChar(128);  // stay on the same character data
      RedrawViews();
      ShowStatus("Changed Sign");
      break;
    case kKeyBackspace:
      if (UndoPop(gEditor.undo, *gEditor.charSet)) {
        // The set differs from the file again, whatever it held before.
        MarkUnsaved();
        RedrawViews();
        ShowStatus("Undid Changes");
      } else {
        ShowStatus("Can't Undo");
      }
      break;
    case 'S':
      RunFileTransaction(kSave);
      break;
    case 'L':
      // The set is drawn again whatever came of the load.
      RunFileTransaction(kLoad);
      RedrawViews();
      break;
    case 'X':
      RunFileTransaction(kExport);
      break;
    case 'C':
      CopyChar(*gEditor.charSet, c, gEditor.clipboard);
      ShowStatus("Copied Char Under Cursor");
      break;
    case 'P':
      PasteChar(gEditor.clipboard, BeginEdit(), c);
      RefreshCurrentChar();
      ShowStatus("Pasted Over Char Under Cursor");
      break;
    default:
      break;
  }
}

void ReleaseSet() {
  delete gEditor.charSet;
  gEditor.charSet = nullptr;
}

}  // namespace

void RefreshCurrentChar() {
  const CharSet& set = *gEditor.charSet;
  DrawZoomedCurrent(set, gEditor.currentChar);
  ShowCharCursor(false, gEditor.currentChar);
  DrawOverviewChar(set, gEditor.currentChar);
  ShowCharCursor(true, gEditor.currentChar);
}

void RedrawViews() {
  DrawZoomStrip(*gEditor.charSet, gEditor.currentChar);
  ShowCharCursor(false, gEditor.currentChar);
  DrawOverview(*gEditor.charSet);
  ShowCharCursor(true, gEditor.currentChar);
}

bool StartUp(int& exitCode) {
  SpeakerOff();
  gEditor = EditorState{};
  gEditor.charSet = new (std::nothrow) CharSet;
  if (gEditor.charSet == nullptr) {
    std::fputs(kOutOfMemoryLine, stderr);
    exitCode = kExitOutOfMemory;
    return false;
  }
  UndoReset(gEditor.undo);
  // The font gives the first set and every text on the screen.
  FillFromRomFont(*gEditor.charSet, GetRomFont());
  if (!BuildDotTable()) {
    std::fputs(kOutOfMemoryLine, stderr);
    ReleaseSet();
    exitCode = kExitOutOfMemory;
    return false;
  }
  BindDrawing(PcFramebuffer(), GetRomFont());
  const char* reason = "";
  if (!SetGraphicsMode(&reason)) {
    std::fprintf(stderr, "Quarnel needs a graphical display and could not open a window: %s\n",
                 reason);
    FreeDotTable();
    ReleaseSet();
    exitCode = kExitNoDisplay;
    return false;
  }
  LoadShades(0, 1, 2, 3);
  StartRecovery();
  DrawStaticScreen(*gEditor.charSet, gEditor.currentChar);
  DrawOverview(*gEditor.charSet);
  gEditor.quit = false;
  ShowStatus(kTitle);
  ShowCharCursor(true, gEditor.currentChar);
  exitCode = kExitOk;
  return true;
}

void RunOneCommand() {
  ShowPixelCursor(true, gEditor.pixelX, gEditor.pixelY);
  const Key key = ReadKey();
  if (key.Extended()) {
    ExtendedKey(key.scan);
  } else {
    KeyByte(AsciiUpper(key.code));
  }
}

int ShutDown() {
  EndRecovery();
  SetTextMode();
  UndoFree(gEditor.undo);
  ReleaseSet();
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
