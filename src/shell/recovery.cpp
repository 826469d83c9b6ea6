// The recovery copy's timing and its messages. The copy falls due through
// the key-wait task of the PC's key reading, so it is taken while the loop or
// any dialog waits, and, once due, even while keys keep coming. Taking it is
// only a snapshot of the set: on the desktop a writer thread beside the loop
// writes and syncs it, so that a slow disk never holds up a key. That thread
// is the one departure from the program's single thread; it touches nothing
// but the snapshot it is handed and the copy's file, and the loop waits for
// it before anything else touches the file (a save's or an exit's removal, a
// load's keeping aside, the fault's last write). The page has no threads:
// there the copy is written at once into the folder, and the browser's
// storage commits it later (the file keeper's `keepLater`). Its state is this
// file's alone; the set and the file name are the editor's.
#include "shell/recovery.h"

#ifndef __EMSCRIPTEN__
#include <pthread.h>
#include <signal.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/message_text.h"
#include "files/recovery_file.h"
#include "pc/keys.h"
#include "pc/pc.h"
#include "shell/editor.h"
#include "shell/title.h"

namespace {

// The writer beside the loop. Everything in it but the thread's handle is
// under `lock`.
struct CopyWriter {
#ifndef __EMSCRIPTEN__
  pthread_t thread{};
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
#endif
  bool running = false;  // the thread exists
  bool stop = false;     // the thread is to end once nothing is queued
  std::string queued;    // the next copy's bytes
  bool hasQueued = false;
  bool writing = false;     // a write is in flight
  bool lastFailed = false;  // the last write finished failed (the work is not in the copy)
};

struct RecoveryState {
  // The file, `warned` and the file's names are the writer's while a write is
  // queued or in flight, and the loop's otherwise.
  RecoveryFile file;
  int64_t dueAtMs = kNeverDue;
  bool handed = false;  // the set as it is went to a write
  bool warned = false;  // a failed write was reported; later ones are not
  CopyWriter writer;
};

RecoveryState gRecovery;

// The copy held, or else the name a failed write tried.
const char* CopyName() {
  const RecoveryFile& file = gRecovery.file;
  return !file.name.empty()        ? file.name.c_str()
         : !file.triedName.empty() ? file.triedName.c_str()
                                   : kRecoveryFileName;
}

// False, with errno, when the copy could not be written.
bool WriteCopy(const std::string& bytes) { return WriteRecoveryFile(gRecovery.file, bytes); }

// The screen stays as it is: a failed copy is no failure of the user's
// command, and the user is told once, not at every edit.
// `written` as it was, with errno.
bool ReportWrite(bool written) {
  if (!written && !gRecovery.warned) {
    gRecovery.warned = true;
    const int savedErrno = errno;  // before the escaping allocates
    std::fprintf(stderr, "Quarnel: could not keep unsaved work in %s: %s\n",
                 PrintableText(CopyName()).c_str(), std::strerror(savedErrno));
  }
  return written;
}

bool WriteDueCopy(const std::string& bytes) { return ReportWrite(WriteCopy(bytes)); }

// The set as it is, as the copy holds it; it is no longer due, until the next
// edit.
std::string TakeSnapshot() {
  gRecovery.dueAtMs = kNeverDue;
  gRecovery.handed = true;
  return FormatRecoveryFile(*gEditor.charSet, gEditor.fileName);
}

#ifndef __EMSCRIPTEN__

void* RunWriter(void*) {
  CopyWriter& writer = gRecovery.writer;
  pthread_mutex_lock(&writer.lock);
  for (;;) {
    while (!writer.hasQueued && !writer.stop) {
      pthread_cond_wait(&writer.changed, &writer.lock);
    }
    if (!writer.hasQueued) {
      break;
    }
    std::string bytes;
    bytes.swap(writer.queued);
    writer.hasQueued = false;
    writer.writing = true;
    pthread_mutex_unlock(&writer.lock);
    const bool written = WriteDueCopy(bytes);
    pthread_mutex_lock(&writer.lock);
    writer.writing = false;
    writer.lastFailed = !written;
    pthread_cond_broadcast(&writer.changed);
  }
  pthread_mutex_unlock(&writer.lock);
  return nullptr;
}

// The thread, with every signal blocked in it, so that signals still reach
// the loop's thread as before. False where no thread can be made: the copy
// is then written in the loop, as before there was one.
bool StartWriter() {
  CopyWriter& writer = gRecovery.writer;
  if (writer.running) {
    return true;
  }
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  writer.running = pthread_create(&writer.thread, nullptr, RunWriter, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return writer.running;
}

// The snapshot goes to the writer, in place of one still queued: only the
// newest matters.
void HandToWriter(std::string bytes) {
  CopyWriter& writer = gRecovery.writer;
  if (!StartWriter()) {
    writer.lastFailed = !WriteDueCopy(bytes);
    return;
  }
  pthread_mutex_lock(&writer.lock);
  writer.queued.swap(bytes);
  writer.hasQueued = true;
  pthread_cond_broadcast(&writer.changed);
  pthread_mutex_unlock(&writer.lock);
}

// Returns once no write is in flight, and none queued: a queued one is
// written first, or with `drop` dropped unwritten (the set it holds is then
// no longer handed to a write). Whether the last write failed.
bool WaitForWriter(bool drop) {
  CopyWriter& writer = gRecovery.writer;
  if (!writer.running) {
    return writer.lastFailed;
  }
  pthread_mutex_lock(&writer.lock);
  if (drop && writer.hasQueued) {
    writer.queued.clear();
    writer.hasQueued = false;
    gRecovery.handed = false;
  }
  while (writer.hasQueued || writer.writing) {
    pthread_cond_wait(&writer.changed, &writer.lock);
  }
  const bool failed = writer.lastFailed;
  pthread_mutex_unlock(&writer.lock);
  return failed;
}

// Whether the last write that finished failed, without waiting for one in
// flight.
bool LastWriteFailed() {
  CopyWriter& writer = gRecovery.writer;
  pthread_mutex_lock(&writer.lock);
  const bool failed = writer.lastFailed;
  pthread_mutex_unlock(&writer.lock);
  return failed;
}

// The thread ends, once what is queued is written (or, with `drop`, dropped).
void StopWriter(bool drop) {
  CopyWriter& writer = gRecovery.writer;
  WaitForWriter(drop);
  if (!writer.running) {
    return;
  }
  pthread_mutex_lock(&writer.lock);
  writer.stop = true;
  pthread_cond_broadcast(&writer.changed);
  pthread_mutex_unlock(&writer.lock);
  pthread_join(writer.thread, nullptr);
  writer.running = false;
  writer.stop = false;
}

#else

// No threads: the copy is written now, into the folder in memory, which is
// quick; the storage's commit of it is what the page does not wait for.
void HandToWriter(std::string bytes) { gRecovery.writer.lastFailed = !WriteDueCopy(bytes); }
bool WaitForWriter(bool /*drop*/) { return gRecovery.writer.lastFailed; }
bool LastWriteFailed() { return gRecovery.writer.lastFailed; }
void StopWriter(bool /*drop*/) {}

#endif

// Whether the copy holds the set as it is, once every write handed over has
// finished.
bool CopyIsCurrent() { return !WaitForWriter(false) && gRecovery.handed; }

int64_t CopyDueAtMs() { return gRecovery.dueAtMs; }

void HandDueCopy() { HandToWriter(TakeSnapshot()); }

// The program is about to end: the work goes to the copy first, and the one
// line says where it is.
void KeepWorkAtFault(const char* what) {
  // A queued write would only be overtaken by this one.
  StopWriter(true);
  if (gEditor.charSet == nullptr || !gEditor.modified) {
    std::fprintf(stderr, "Quarnel %s\n", what);
    return;
  }
  if (CopyIsCurrent() || WriteCopy(TakeSnapshot())) {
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
  ShowTitleNotice(title);
}

// Back to no copy and nothing due; the writer, if any, has ended.
void ResetRecovery() {
  StopWriter(false);
  ReleaseRecoveryFile(gRecovery.file);
  gRecovery.dueAtMs = kNeverDue;
  gRecovery.handed = false;
  gRecovery.warned = false;
  gRecovery.writer.lastFailed = false;
}

}  // namespace

void StartRecovery() {
  ResetRecovery();
  KeptRecoveryFile kept;
  if (KeepEarlierRecoveryFile(kept)) {
    Announce(kept, "from an earlier run");
  }
  SetKeyWaitTask({CopyDueAtMs, HandDueCopy});
  SetPcFaultHandler(KeepWorkAtFault);
}

void NoteUnsavedEdit() {
  gRecovery.handed = false;
  if (gRecovery.dueAtMs == kNeverDue) {
    gRecovery.dueAtMs = PcClockMs() + kRecoveryDelayMs;
  }
}

// Also after a write that failed: this is the last chance before the work
// may be gone. The write starts at once; the question or the load need not
// wait for it.
void BringRecoveryUpToDate() {
  if (!gEditor.modified) {
    return;
  }
  if (!gRecovery.handed || LastWriteFailed()) {
    // (A write still in flight when its failure comes is tried again by the
    // next edit's copy.)
    HandDueCopy();
  }
}

void FinishRecoveryWrites() { WaitForWriter(false); }

void NoteRecoveryCommitRefused() {
  WaitForWriter(false);
  errno = EIO;
  gRecovery.writer.lastFailed = !ReportWrite(false);
}

// A late write must not bring back the copy once it is removed: what is
// queued is dropped and what is in flight finishes first.
void DiscardRecovery() {
  WaitForWriter(true);
  RemoveRecoveryFile(gRecovery.file);
  gRecovery.dueAtMs = kNeverDue;
  gRecovery.handed = false;
}

// The work before the load is in the copy first: it is what is kept.
void KeepRecoveryAfterLoad() {
  WaitForWriter(false);
  gRecovery.dueAtMs = kNeverDue;
  gRecovery.handed = false;
  KeptRecoveryFile kept;
  if (gRecovery.file.lockFd >= 0 && KeepRecoveryFile(gRecovery.file, kept)) {
    Announce(kept, "from before the load");
  }
}

void EndRecovery() {
  SetKeyWaitTask({});
  SetPcFaultHandler(nullptr);
  ResetRecovery();
}
