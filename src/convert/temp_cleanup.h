// How the converter ends when it is cut short: a signal mid-write (Ctrl+C, a
// logout's SIGHUP, SIGTERM, SIGXFSZ past a file-size limit) or memory running
// out. Either way the temporaries of the writes in progress are removed, so
// nothing is left beside the target. The converter's own: in the editor these
// signals keep their meaning.
#pragma once

#include "files/host_file.h"

// Sets the handlers of SIGINT, SIGTERM, SIGHUP and SIGXFSZ: each removes the
// tracked temporaries, then the signal takes its usual effect.
void InstallTempCleanup();

// A write whose temporary the handlers remove until it is untracked: tracked
// before PrepareWrite, so that the handler sees the temporary's name as soon
// as the file can exist. At most two at a time (a C source and its header,
// which are renamed with signals blocked, so a handler only ever sees them
// before the renames or after them).
void TrackPendingWrite(PendingWrite* pending);
void UntrackPendingWrite(PendingWrite* pending);

// Removes the tracked temporaries now, for an exit that no signal made (out
// of memory). Safe in a signal handler.
void RemoveTrackedTemporaries();

// Makes running out of memory anywhere one line on stderr ("quarnel-convert:
// NAME: out of memory", NAME as last set) and exit code 1, instead of an abort.
void InstallOutOfMemoryExit();
// The file the out-of-memory line names; null for none. The text must live
// until it is replaced.
void SetOutOfMemoryName(const char* name);
// Names `name` in the out-of-memory line for as long as it is in scope, the
// name before it again after: a name held by a local that goes is never left
// behind.
struct OutOfMemoryNameScope {
  explicit OutOfMemoryNameScope(const char* name);
  ~OutOfMemoryNameScope();
  OutOfMemoryNameScope(const OutOfMemoryNameScope&) = delete;
  OutOfMemoryNameScope& operator=(const OutOfMemoryNameScope&) = delete;
  const char* before;
};

// Tracks a write for as long as it is in scope; declared after the
// PendingWrite, so that it is untracked before the write is destroyed.
struct TrackedWriteScope {
  explicit TrackedWriteScope(PendingWrite& write) : pending(write) { TrackPendingWrite(&pending); }
  ~TrackedWriteScope() { UntrackPendingWrite(&pending); }
  TrackedWriteScope(const TrackedWriteScope&) = delete;
  TrackedWriteScope& operator=(const TrackedWriteScope&) = delete;

  PendingWrite& pending;
};
