// The undo history: up to seven whole-set snapshots, oldest first.
#pragma once

#include "charset/charset.h"

constexpr int kUndoDepth = 7;

struct UndoSnapshot {
  UndoSnapshot* next = nullptr;  // the next newer snapshot
  CharSet data;
};

struct UndoHistory {
  UndoSnapshot* oldest = nullptr;
};

// Makes the history empty without releasing anything (once, at start-up).
void UndoReset(UndoHistory& undo);
// Appends a copy of the set as the newest snapshot, dropping the oldest when
// eight would be held.
void UndoPush(UndoHistory& undo, const CharSet& set);
// Copies the newest snapshot over the set and releases it; false, with the
// set untouched, when the history is empty.
bool UndoPop(UndoHistory& undo, CharSet& set);
// Releases every snapshot.
void UndoFree(UndoHistory& undo);
int UndoCount(const UndoHistory& undo);
