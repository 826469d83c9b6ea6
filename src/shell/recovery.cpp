// The recovery copy's timing and its messages. The copy is the key-wait
// task of the PC's key reading, so it is written while the loop or any
// dialog waits, and, once due, even while keys keep coming. Its state is
// this file's alone; the set and the file name are the editor's.
#include "shell/recovery.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/message_text.h"
#include "files/recovery_file.h"
#include "pc/keys.h"
#include "pc/pc.h"
#include "shell/editor.h"

namespace {

struct RecoveryState {
  RecoveryFile file;
  int64_t dueAtMs = kNeverDue;
  bool current = false;  // the copy holds the set as it is
  bool warned = false;   // a failed write was reported; later ones are not
};

RecoveryState gRecovery;

// The copy held, or else the name a failed write tried.
const char* CopyName() {
  const RecoveryFile& file = gRecovery.file;
  return !file.name.empty()        ? file.name.c_str()
         : !file.triedName.empty() ? file.triedName.c_str()
                                   : kRecoveryFileName;
}

// False, with errno, when the copy could not be written; the copy is no
// longer due either way, until the next edit.
bool WriteCopy() {
  gRecovery.dueAtMs = kNeverDue;
  gRecovery.current =
      WriteRecoveryFile(gRecovery.file, FormatRecoveryFile(*gEditor.charSet, gEditor.fileName));
  return gRecovery.current;
}

int64_t CopyDueAtMs() { return gRecovery.dueAtMs; }

// The screen stays as it is: a failed copy is no failure of the user's
// command, and the user is told once, not at every edit.
void WriteDueCopy() {
  if (!WriteCopy() && !gRecovery.warned) {
    gRecovery.warned = true;
    const int savedErrno = errno;  // before the escaping allocates
    std::fprintf(stderr, "Quarnel: could not keep unsaved work in %s: %s\n",
                 PrintableText(CopyName()).c_str(), std::strerror(savedErrno));
  }
}

// The program is about to end: the work goes to the copy first, and the one
// line says where it is.
void EndOnFault(const char* what) {
  if (gEditor.charSet == nullptr || !gEditor.modified) {
    std::fprintf(stderr, "Quarnel %s\n", what);
    return;
  }
  if (gRecovery.current || WriteCopy()) {
    std::fprintf(stderr, "Quarnel %s; unsaved work is in %s\n", what,
                 PrintableText(CopyName()).c_str());
  } else {
    const int savedErrno = errno;  // before the escaping allocates
    std::fprintf(stderr, "Quarnel %s; unsaved work could not be kept in %s: %s\n", what,
                 PrintableText(CopyName()).c_str(), std::strerror(savedErrno));
  }
}

// A user who started the editor from a menu sees no stderr, so the window's
// title says it too; the 320x200 screen stays as it always is.
void Announce(const KeptRecoveryFile& kept, const char* when) {
  const std::string on =
      kept.belongsTo.empty() ? "a set never saved" : PrintableText(kept.belongsTo);
  const std::string name = PrintableText(kept.name);
  std::fprintf(stderr, "Quarnel: unsaved work %s, on %s, is in %s; L loads it.\n", when, on.c_str(),
               name.c_str());
  const std::string title = std::string("Quarnel - unsaved work ") + when + " is in " + name;
  SetWindowTitle(title.c_str());
}

}  // namespace

void StartRecovery() {
  ReleaseRecoveryFile(gRecovery.file);
  gRecovery = RecoveryState{};
  KeptRecoveryFile kept;
  if (KeepEarlierRecoveryFile(kept)) {
    Announce(kept, "from an earlier run");
  }
  SetKeyWaitTask({CopyDueAtMs, WriteDueCopy});
  SetPcFaultHandler(EndOnFault);
}

void NoteUnsavedEdit() {
  gRecovery.current = false;
  if (gRecovery.dueAtMs == kNeverDue) {
    gRecovery.dueAtMs = PcClockMs() + kRecoveryDelayMs;
  }
}

// Also after a write that failed: this is the last chance before the work
// may be gone.
void BringRecoveryUpToDate() {
  if (gEditor.modified && !gRecovery.current) {
    WriteDueCopy();
  }
}

void DiscardRecovery() {
  RemoveRecoveryFile(gRecovery.file);
  gRecovery.dueAtMs = kNeverDue;
  gRecovery.current = false;
}

void KeepRecoveryAfterLoad() {
  gRecovery.dueAtMs = kNeverDue;
  gRecovery.current = false;
  KeptRecoveryFile kept;
  if (gRecovery.file.lockFd >= 0 && KeepRecoveryFile(gRecovery.file, kept)) {
    Announce(kept, "from before the load");
  }
}

void EndRecovery() {
  SetKeyWaitTask({});
  SetPcFaultHandler(nullptr);
  ReleaseRecoveryFile(gRecovery.file);
  gRecovery = RecoveryState{};
}
