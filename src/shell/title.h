// The window's title (the page's tab title): the current file's name and
// whether there is unsaved work, or for a while a notice of the recovery copy.
#pragma once

#include <string>
#include <string_view>

// What the title shows for a current file name (empty: none) and the
// modified flag: "FONT.QNL - Quarnel", "*FONT.QNL - Quarnel", "Quarnel",
// "*Quarnel".
std::string TitleFor(std::string_view fileName, bool modified);

// What the title shows, so that it is set only when that changes.
struct TitleState {
  std::string fileName;
  bool modified = false;
  // A notice holds the title until NoticeTitleEnds.
  bool notice = false;
};

// The title of a fresh editor: "Quarnel".
void ResetTitle();
// The title for the editor's name and flag, when they differ from what it
// shows; called once a command is done.
void UpdateTitle();
// A notice in the title in place of the name.
void ShowTitleNotice(const std::string& text);
// The name and the flag take the title back from a notice.
void NoticeTitleEnds();
