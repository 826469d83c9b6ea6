// The save, load and export flows: the file-name box, the replace question,
// then the file code. Names are used exactly as typed.
#include "shell/file_commands.h"

#include <string>

#include "dialogs/dialogs.h"
#include "files/export.h"
#include "files/host_file.h"
#include "files/set_file.h"
#include "screen/draw.h"
#include "shell/editor.h"

namespace {

void SetCurrentFileName(const std::string& name) {
  gEditor.fileName = name;
  ShowFileName(gEditor.fileName);
}

}  // namespace

bool AskToReplaceFile() { return AskYesNo("File Already Exists!", "Replace existing file? (Y/N)"); }

bool SaveCommand() {
  std::string name = gEditor.fileName.empty() ? ".QNL" : gEditor.fileName;
  AskFileName("Enter File Name To Save", name);
  if (name.empty()) {
    return false;
  }
  if (FileExists(name) && !AskToReplaceFile()) {
    return false;
  }
  if (!WriteSetFile(name, *gEditor.charSet)) {
    return false;
  }
  SetCurrentFileName(name);
  return true;
}

bool LoadCommand() {
  std::string name = ".QNL";
  AskFileName("Enter File Name To Load", name);
  // The offered name unchanged is no choice of a file.
  if (name.empty() || name == ".QNL") {
    return false;
  }
  if (!ReadSetFile(name, *gEditor.charSet)) {
    return false;
  }
  SetCurrentFileName(name);
  return true;
}

bool ExportCommand() {
  std::string name = ".INC";
  AskFileName("Enter File Name To Export", name);
  if (name.empty()) {
    return false;
  }
  if (FileExists(name) && !AskToReplaceFile()) {
    return false;
  }
  return WriteIncludeFile(name, *gEditor.charSet);
}
