// A one-line text field for file names: typed characters, Backspace, Delete
// and the arrows; refused keys beep.
#pragma once

#include <string>

// Edits `text` in place at interior (x, y) until Enter (text kept) or Esc
// (text emptied). The caller has filled the area with the dialog body.
void EditTextField(int x, int y, std::string& text, int maxLen);

// The system's error tone: one short beep at a fixed pitch, the same for
// every refused key.
void Beep();

// The characters the field accepts: digits, ASCII letters and . \ : ~ - +
bool IsFieldCharacter(unsigned char c);
