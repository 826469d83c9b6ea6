// The editor's state, start-up, command loop and shut-down.
#pragma once

#include <cstdint>
#include <string>

#include "charset/charset.h"
#include "charset/undo.h"

struct EditorState {
  bool modified = false;
  uint16_t currentChar = 0;  // always 0..255
  int16_t pixelX = 0;        // 0..7, column within the character
  int16_t pixelY = 0;        // 0..7, row within the character
  // What a press of the pointer's left button on a dot sets it to: the
  // swatch last pressed or the colour key last typed; Color 4 at start.
  PixelColor brush = 3;
  std::string fileName;  // the set file last saved or loaded
  CharSet* charSet = nullptr;
  UndoHistory undo;
  Clipboard clipboard;
  bool quit = false;
};

// The one instance, for the whole run.
extern EditorState gEditor;

constexpr int kExitOk = 0;
constexpr int kExitNoDisplay = 1;
constexpr int kExitNoFolder = 1;
constexpr int kExitOutOfMemory = 203;

constexpr const char* kTitle = "Game Boy char set editor by Morva";
constexpr const char* kExitLine1 = "Quarnel - Game Boy char set editor by Morva";
constexpr const char* kExitLine2 = "Thank you for using Quarnel.";

// Sets everything up and draws the whole screen. On failure returns false with
// the process exit code in `exitCode` (the message has been written).
bool StartUp(int& exitCode);
// One pass of the loop: show the pixel cursor, read one key or pointer event
// and act on it.
void RunOneCommand();
// Text mode, memory released, the two exit lines; returns the exit code.
int ShutDown();
// The whole run, from start-up to the exit code; with a file, its folder
// is entered first and its base name loaded just before the loop.
int RunEditor(const char* file = nullptr);

// The folder of a file named on the command line made the working directory,
// so that the recovery copy lives beside the file; `baseName` is what is left
// of the name. False, with the message written, when the folder cannot be
// entered.
bool EnterFolderOf(const std::string& file, std::string& baseName);
// Loads the file named at start as L loads a typed name, its message on the
// status line. A set that does not load leaves the set as it was, and a
// name with no file becomes the current name all the same, for S to offer.
// A name the file-name box cannot hold is never the current name.
void LoadStartFile(const std::string& baseName);

// Every edit of the set starts here: the undo snapshot of the set as it was,
// and the mark of unsaved work.
CharSet& BeginEdit();
// A further change within the edit BeginEdit began (a stroke's later dots):
// no snapshot of its own, and the work unsaved.
CharSet& ContinueEdit();
// The strip moved by `charDelta` characters, as Shift and an arrow key move
// it: the character cursor follows, the pixel cursor stays where it is.
void ShiftMove(int charDelta);
// The pixel cursor moved to dot (x, y) of the current character; the loop
// shows it before the next input.
void MovePixelCursor(int x, int y);
// Where the cursor stands, for a screen reader.
void SayCursor();
// Redraws after an edit of the current character.
void RefreshCurrentChar();
// Redraws the strip and the whole overview (swap, undo, load).
void RedrawViews();
