// Unsaved work kept safe: the editor's side of the recovery copy. The copy is
// taken a second after the first edit it does not yet hold, whether the
// editor waits in its loop or in a dialog, and written beside the loop, so
// that no key waits for the disk; at once when the program must end on a
// fault. A save or a discarding exit removes it.
#pragma once

#include <cstdint>

// How long after an edit the copy is written: a burst of keys writes once,
// steady drawing about once a second.
constexpr int64_t kRecoveryDelayMs = 1000;

// At start-up, once the window is open: keeps a copy an earlier run left
// (saying so on stderr and in the window's title), and puts the copy's
// writing and the fault handler in place.
void StartRecovery();
// An edit the copy does not hold yet: the copy falls due, unless it already is.
void NoteUnsavedEdit();
// Starts the copy's write now if it lacks any edit: before the exit question
// (a logout's SIGTERM comes as Esc, and SIGKILL may follow before anyone
// answers), and before a load replaces the set.
void BringRecoveryUpToDate();
// Returns once every copy taken so far is written (or its write failed).
void FinishRecoveryWrites();
// The page's storage refused a copy's commit that the editor did not wait
// for: the user is told as of a failed write, and the copy is written again
// before the exit question or a load, or after the next edit.
void NoteRecoveryCommitRefused();
// The work is saved, or the user chose to discard it: the copy goes.
void DiscardRecovery();
// A load replaced the set: the copy of the work before it is kept under a
// name of its own, where later writes cannot reach it.
void KeepRecoveryAfterLoad();
// At shut-down: the copy, if any, is let go.
void EndRecovery();
