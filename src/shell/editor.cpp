// Start-up, the command loop and shut-down. The loop is the system's only
// control flow: one key or pointer event, one command, then exactly the
// redraws that command needs; dialogs and file commands run modally and hand
// back a boolean, reading keys only.
#include "shell/editor.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/ascii.h"
#include "base/message_text.h"
#include "dialogs/dialogs.h"
#include "files/host_file.h"
#include "files/set_file.h"
#include "pc/keys.h"
#include "pc/pc.h"
#include "screen/colors.h"
#include "screen/draw.h"
#include "screen/layout.h"
#include "screen/strip.h"
#include "shell/file_commands.h"
#include "shell/pointer.h"
#include "shell/recovery.h"
#include "shell/title.h"

EditorState gEditor;

namespace {

constexpr const char* kOutOfMemoryLine = "Quarnel: out of memory\n";
constexpr const char* kSaveDone = "\"Save\" Successful";
constexpr const char* kLoadDone = "\"Load\" Successful";
constexpr const char* kLoadFailed = "\"Load\" Failed Or Aborted";
// What L refuses without looking: the offered extension left as it was.
constexpr std::string_view kLoadOffer = ".QNL";

void MoveChar(int delta) {
  gEditor.currentChar = static_cast<uint16_t>((gEditor.currentChar + delta) & 0xFF);
}

// The set differs from its file: the mark of unsaved work, which makes the
// recovery copy due.
void MarkUnsaved() {
  gEditor.modified = true;
  NoteUnsavedEdit();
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

// A good save or load makes the set the file's: no unsaved work, and nothing
// left to undo.
void MarkSaved() {
  gEditor.modified = false;
  UndoFree(gEditor.undo);
}

// S: the copy goes once the work is in the file.
void Save() {
  ShowStatus("\"Save\" Requested...");
  const bool ok = SaveCommand();
  if (ok) {
    MarkSaved();
    DiscardRecovery();
    NoticeTitleEnds();
  }
  ShowStatus(ok ? kSaveDone : "\"Save\" Failed Or Aborted");
}

// L: the work a load throws away unasked is in the copy first, and the copy
// is kept under a name of its own after a good load. The set is drawn again
// whatever came of it.
void Load() {
  ShowStatus("\"Load\" Requested...");
  BringRecoveryUpToDate();
  const bool ok = LoadCommand();
  if (ok) {
    MarkSaved();
    NoticeTitleEnds();
    KeepRecoveryAfterLoad();
  }
  ShowStatus(ok ? kLoadDone : kLoadFailed);
  RedrawViews();
}

// X: an export is no save; the work stays unsaved.
void Export() {
  ShowStatus("\"Export\" Requested...");
  const bool ok = ExportCommand();
  ShowStatus(ok ? "\"Export\" Successful" : "\"Export\" Failed Or Aborted");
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
      gEditor.brush = key - '1';
      SetPixel(BeginEdit(), c, gEditor.pixelX, gEditor.pixelY, gEditor.brush);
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
      Save();
      break;
    case 'L':
      Load();
      break;
    case 'X':
      Export();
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

// The keys whose commands may read keys in a box of their own, which drops
// what the pointer does meanwhile: the release of a button held through the
// box is lost with the rest, and its press ends with the command.
bool OpensABox(const Key& key) {
  if (key.Extended()) return false;
  const uint8_t code = AsciiUpper(key.code);
  return code == 'S' || code == 'L' || code == 'X' || code == kKeyEsc;
}

// The keys after which the cursor's place is said: the moves and the edits.
bool MovesOrEdits(const Key& key) {
  if (key.Extended()) {
    return key.scan == kScanUp || key.scan == kScanDown || key.scan == kScanLeft ||
           key.scan == kScanRight || key.scan == kScanDel;
  }
  switch (AsciiUpper(key.code)) {
    case '1':
    case '2':
    case '3':
    case '4':
    case ' ':
    case '5':
    case 'N':
    case '-':
    case 'P':
    case kKeyBackspace:
      return true;
    default:
      return false;
  }
}

// The pointer's image shows the brush's shade in a black frame.
void ShowBrush() { SetPointerImage(FrameColor, static_cast<uint8_t>(ShadeBase + gEditor.brush)); }

void SayBrush() {
  char sentence[32];
  std::snprintf(sentence, sizeof sentence, "Brush Color %d.", gEditor.brush + 1);
  Announce(sentence);
}

void ReleaseSet() {
  delete gEditor.charSet;
  gEditor.charSet = nullptr;
}

}  // namespace

CharSet& BeginEdit() {
  UndoPush(gEditor.undo, *gEditor.charSet);
  MarkUnsaved();
  return *gEditor.charSet;
}

CharSet& ContinueEdit() {
  MarkUnsaved();
  return *gEditor.charSet;
}

void ShiftMove(int charDelta) {
  MoveChar(charDelta);
  ShowCharCursor(true, gEditor.currentChar);
  DrawZoomStrip(*gEditor.charSet, gEditor.currentChar);
}

void MovePixelCursor(int x, int y) {
  ShowPixelCursor(false, gEditor.pixelX, gEditor.pixelY);
  gEditor.pixelX = static_cast<int16_t>(x);
  gEditor.pixelY = static_cast<int16_t>(y);
}

// A screen reader has only the picture otherwise: the character's number,
// the dot's column and row, and the dot's colour as the keys 1 to 4 name it.
void SayCursor() {
  const PixelColor colour =
      GetPixel(*gEditor.charSet, gEditor.currentChar, gEditor.pixelX, gEditor.pixelY);
  char sentence[64];
  std::snprintf(sentence, sizeof sentence, "Character %d, dot %d, %d, Color %d.",
                gEditor.currentChar, gEditor.pixelX, gEditor.pixelY, colour + 1);
  Announce(sentence);
}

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
  ShowBrush();
  ResetPointer();
  ResetTitle();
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
  const Input input = ReadInput();
  const PixelColor brushBefore = gEditor.brush;
  if (input.isPointer) {
    HandlePointerEvent(input.pointer);
  } else {
    // The key is handled as usual once a stroke it comes in has ended.
    EndPointerStroke();
    const Key key = input.key;
    if (key.Extended()) {
      ExtendedKey(key.scan);
    } else {
      KeyByte(AsciiUpper(key.code));
    }
    if (OpensABox(key)) EndPointerPress();
    if (MovesOrEdits(key)) {
      SayCursor();
    }
  }
  UpdateTitle();
  if (gEditor.brush != brushBefore) {
    ShowBrush();
    SayBrush();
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

bool EnterFolderOf(const std::string& file, std::string& baseName) {
  const std::size_t slash = file.rfind('/');
  baseName = slash == std::string::npos ? file : file.substr(slash + 1);
  if (slash == std::string::npos) return true;
  const std::string folder = DirectoryOf(file);
  if (chdir(folder.c_str()) != 0) {
    const int savedErrno = errno;  // before the escaping allocates
    std::fprintf(stderr, "Quarnel: cannot enter the folder %s: %s\n", PrintableText(folder).c_str(),
                 std::strerror(savedErrno));
    return false;
  }
  return true;
}

// L's steps with the name given instead of typed; the name is the host's, so
// it is taken as a path, not through the box's drive and separators, which
// it cannot hold anyway when the box cannot type it.
void LoadStartFile(const std::string& baseName) {
  const bool named = BoxHoldsName(baseName);
  bool ok = false;
  if (baseName != kLoadOffer) {
    if (!HostPathExists(baseName)) {
      // A name for a set yet to be made: S offers it.
      if (named) gEditor.fileName = baseName;
    } else if (ReadSetFileAt(baseName, *gEditor.charSet)) {
      ok = true;
      if (named) {
        gEditor.fileName = baseName;
        ShowFileName(gEditor.fileName);
      }
      MarkSaved();
      KeepRecoveryAfterLoad();
    }
  }
  ShowStatus(ok ? kLoadDone : kLoadFailed);
  RedrawViews();
  UpdateTitle();
}

int RunEditor(const char* file) {
  int exitCode = kExitOk;
  std::string baseName;
  if (file != nullptr && !EnterFolderOf(file, baseName)) {
    return kExitNoFolder;
  }
  if (!StartUp(exitCode)) {
    return exitCode;
  }
  if (file != nullptr) {
    LoadStartFile(baseName);
  }
  while (!gEditor.quit) {
    RunOneCommand();
  }
  return ShutDown();
}
