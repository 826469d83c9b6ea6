// The writes in progress that a signal handler must clean up before the
// program dies of the signal: every output is written to a temporary file
// first, and a temporary must not outlive the run.
#pragma once

#include "files/host_file.h"

// A tracked write's temporary (its tempPath, when not empty) is to be removed
// by the handler. The write is tracked before PrepareWrite, so that the
// handler sees the temporary's name as soon as the file can exist, and
// untracked before the PendingWrite goes out of scope. A C pair is renamed
// with signals blocked (CommitPair), so a handler only ever sees its writes
// before the renames or after them.
void TrackPendingWrite(PendingWrite* pending);
void UntrackPendingWrite(PendingWrite* pending);

// Tracks a write for as long as it is in scope; declared after the
// PendingWrite, so that it is untracked before the write is destroyed.
struct TrackedWriteScope {
  explicit TrackedWriteScope(PendingWrite& write) : pending(write) { TrackPendingWrite(&pending); }
  ~TrackedWriteScope() { UntrackPendingWrite(&pending); }
  TrackedWriteScope(const TrackedWriteScope&) = delete;
  TrackedWriteScope& operator=(const TrackedWriteScope&) = delete;

  PendingWrite& pending;
};
