// Undo as a short chain of full copies of the set. The chain never holds more
// than kUndoDepth (seven) snapshots, and eight only for the moment between
// appending the newest and dropping the oldest, so walking it from the oldest
// end stays cheap.
#include "charset/undo.h"

#include <new>

void UndoReset(UndoHistory& undo) { undo.oldest = nullptr; }

void UndoPush(UndoHistory& undo, const CharSet& set) {
  UndoSnapshot* fresh = new (std::nothrow) UndoSnapshot;
  if (fresh == nullptr) {
    // Out of memory: recycle the oldest snapshot as the newest, so that the
    // edit can still be undone at the cost of the oldest step.
    if (undo.oldest == nullptr) {
      return;
    }
    fresh = undo.oldest;
    undo.oldest = fresh->next;
    fresh->next = nullptr;
  }
  fresh->data = set;
  if (undo.oldest == nullptr) {
    undo.oldest = fresh;
    return;
  }
  int links = 0;
  UndoSnapshot* newest = undo.oldest;
  while (newest->next != nullptr) {
    newest = newest->next;
    ++links;
  }
  newest->next = fresh;
  if (links >= kUndoDepth - 1) {
    UndoSnapshot* dropped = undo.oldest;
    undo.oldest = dropped->next;
    delete dropped;
  }
}

bool UndoPop(UndoHistory& undo, CharSet& set) {
  if (undo.oldest == nullptr) {
    return false;
  }
  UndoSnapshot* before = nullptr;
  UndoSnapshot* newest = undo.oldest;
  while (newest->next != nullptr) {
    before = newest;
    newest = newest->next;
  }
  set = newest->data;
  delete newest;
  if (before != nullptr) {
    before->next = nullptr;
  } else {
    undo.oldest = nullptr;
  }
  return true;
}

void UndoFree(UndoHistory& undo) {
  UndoSnapshot* at = undo.oldest;
  while (at != nullptr) {
    UndoSnapshot* next = at->next;
    delete at;
    at = next;
  }
  undo.oldest = nullptr;
}

int UndoCount(const UndoHistory& undo) {
  int count = 0;
  for (const UndoSnapshot* at = undo.oldest; at != nullptr; at = at->next) {
    ++count;
  }
  return count;
}
