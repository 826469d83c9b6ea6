// The save, load and export flows: the file-name box, the replace question,
// then the file code. Names are used exactly as typed.
#include "shell/file_commands.h"

#include <string>
#include <string_view>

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

// The name a save or an export goes to, `name` offered; false when the user
// gave none or would not replace the file that has it.
bool AskWriteName(std::string_view title, std::string& name) {
  AskFileName(title, name);
  return !name.empty() && (!FileExists(name) || AskToReplaceFile());
}

}  // namespace

bool AskToReplaceFile() { return AskYesNo("File Already Exists!", "Replace existing file? (Y/N)"); }

bool SaveCommand() {
  std::string name = gEditor.fileName.empty() ? ".QNL" : gEditor.fileName;
  if (!AskWriteName("Enter File Name To Save", name) || !WriteSetFile(name, *gEditor.charSet)) {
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
  return AskWriteName("Enter File Name To Export", name) &&
         WriteIncludeFile(name, *gEditor.charSet);
}
