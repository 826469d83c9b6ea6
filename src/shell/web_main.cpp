// The editor's entry point in a web page, and the few answers the page's
// script asks of the editor: whether there is unsaved work (for the page's
// leave question) and the name an uploaded file must take for the file-name
// box to type it; and what it tells the editor: a recovery copy's commit
// that the storage refused.
#include <emscripten.h>

#include <string>
#include <string_view>

#include "dialogs/dialogs.h"
#include "files/host_file.h"
#include "pc/web/pc_web_files.h"
#include "shell/editor.h"
#include "shell/recovery.h"

extern "C" {

EMSCRIPTEN_KEEPALIVE int QuarnelHasUnsavedWork() {
  return gEditor.charSet != nullptr && gEditor.modified ? 1 : 0;
}

// Where the page writes a name for QuarnelNameToType: the page calls the
// program while the program waits, when a string argument cannot go through
// Emscripten's ccall (which would answer with a promise).
EMSCRIPTEN_KEEPALIVE char* QuarnelNameBuffer() {
  static char buffer[1024];
  return buffer;
}

// Each character (not byte) of the UTF-8 name in the buffer that the box
// cannot type becomes '-', and the name is cut to what the box holds. The
// answer lasts until the next call.
EMSCRIPTEN_KEEPALIVE const char* QuarnelNameToType() {
  static std::string typable;
  typable.clear();
  for (const unsigned char c : std::string_view(QuarnelNameBuffer())) {
    if (static_cast<int>(typable.size()) == kFileNameMaxLen) break;
    if ((c & 0xC0) == 0x80) continue;  // the rest of a character already replaced
    typable += TypesAsItself(c) ? static_cast<char>(c) : '-';
  }
  return typable.c_str();
}

// The storage refused a recovery copy's commit, which the program did not
// wait for (pc_web_files.h).
EMSCRIPTEN_KEEPALIVE void QuarnelCopyRefused() { NoteRecoveryCommitRefused(); }

}  // extern "C"

int main() {
  PrepareWebFiles();
  SetFileKeeper({KeepInBrowser, ForgetInBrowser, MoveInBrowser, KeepInBrowserLater});
  return RunEditor();
}
