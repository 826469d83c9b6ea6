// The title follows the editor's current file name and modified flag. A
// window manager may redraw its frame for every title it is given, so the
// title is handed to the PC only when it changes: the loop asks after every
// key, and the answer is one comparison.
#include "shell/title.h"

#include "pc/pc.h"
#include "shell/editor.h"

namespace {

constexpr std::string_view kProgramName = "Quarnel";

TitleState gTitle;

void Show(const std::string& fileName, bool modified) {
  gTitle.fileName = fileName;
  gTitle.modified = modified;
  SetWindowTitle(TitleFor(fileName, modified).c_str());
}

}  // namespace

std::string TitleFor(std::string_view fileName, bool modified) {
  std::string title = modified ? "*" : "";
  if (!fileName.empty()) {
    title.append(fileName);
    title += " - ";
  }
  title.append(kProgramName);
  return title;
}

void ResetTitle() {
  gTitle = TitleState{};
  Show("", false);
}

void UpdateTitle() {
  if (gTitle.notice ||
      (gEditor.modified == gTitle.modified && gEditor.fileName == gTitle.fileName)) {
    return;
  }
  Show(gEditor.fileName, gEditor.modified);
}

void ShowTitleNotice(const std::string& text) {
  gTitle.notice = true;
  SetWindowTitle(text.c_str());
}

void NoticeTitleEnds() {
  if (!gTitle.notice) return;
  gTitle.notice = false;
  Show(gEditor.fileName, gEditor.modified);
}
