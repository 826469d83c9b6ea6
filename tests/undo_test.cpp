// The undo history as a stack of at most seven whole-set snapshots.
#include "charset/undo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/allocation_hook.h"

namespace {

CharSet Marked(int n) {
  CharSet set;
  set.bytes[0] = static_cast<uint8_t>(n);
  set.bytes[4095] = static_cast<uint8_t>(n + 100);
  return set;
}

int MarkOf(const CharSet& set) { return set.bytes[0]; }

// Pushes and pops as a string: digits push Marked(n), 'p' pops, and 'x'
// before a digit makes that push find no memory for a new snapshot. Returns
// the marks that the pops gave, -1 for a pop that found the history empty.
std::vector<int> RunUndoScript(const char* script) {
  UndoHistory undo;
  UndoReset(undo);
  std::vector<int> popped;
  CharSet set = Marked(0);
  for (const char* at = script; *at != '\0'; ++at) {
    if (*at == 'p') {
      const CharSet before = set;
      if (UndoPop(undo, set)) {
        popped.push_back(MarkOf(set));
      } else {
        EXPECT_EQ(std::memcmp(set.bytes, before.bytes, kCharSetBytes), 0);
        popped.push_back(-1);
      }
    } else if (*at == 'x') {
      ++at;
      const NothrowFailures failures(1);
      UndoPush(undo, Marked(*at - '0'));
      EXPECT_EQ(failures.Failures(), 1) << "the push asked for no snapshot";
    } else {
      UndoPush(undo, Marked(*at - '0'));
    }
    EXPECT_LE(UndoCount(undo), kUndoDepth);
  }
  UndoFree(undo);
  return popped;
}

struct UndoCase {
  const char* script;
  std::vector<int> popped;
};

TEST(UndoHistory, PopsGiveTheSnapshotsBackNewestFirst) {
  const UndoCase cases[] = {
      {"p", {-1}},
      {"1234567pppppppp", {7, 6, 5, 4, 3, 2, 1, -1}},
      // The eighth push drops the oldest.
      {"12345678pppppppp", {8, 7, 6, 5, 4, 3, 2, -1}},
      {"12p3ppp", {2, 3, 1, -1}},
      {"11ppp", {1, 1, -1}},
  };
  for (const UndoCase& c : cases) {
    EXPECT_EQ(RunUndoScript(c.script), c.popped) << c.script;
  }
}

// Without memory for a new snapshot the oldest one is reused as the newest:
// the history keeps its length, loses its oldest step and can still undo the
// latest one. With nothing to reuse, the push is lost.
TEST(UndoHistory, APushWithoutMemoryRecyclesTheOldestSnapshot) {
  const UndoCase cases[] = {
      {"1234567x8pppppppp", {8, 7, 6, 5, 4, 3, 2, -1}},
      {"1234567x8x9pppppppp", {9, 8, 7, 6, 5, 4, 3, -1}},
      {"123x4pppp", {4, 3, 2, -1}},
      {"1x2pp", {2, -1}},
      {"x1p", {-1}},
      // Memory comes back: the pushes after the refusal grow the history.
      {"12x34pppp", {4, 3, 2, -1}},
      {"x12pp", {2, -1}},
      {"123x4pp5ppp", {4, 3, 5, 2, -1}},
  };
  for (const UndoCase& c : cases) {
    EXPECT_EQ(RunUndoScript(c.script), c.popped) << c.script;
  }
}

TEST(UndoHistory, FreeEmptiesAndCanBeCalledOnAnEmptyHistory) {
  UndoHistory undo;
  UndoReset(undo);
  UndoFree(undo);
  EXPECT_EQ(UndoCount(undo), 0);
  UndoPush(undo, Marked(1));
  UndoPush(undo, Marked(2));
  UndoFree(undo);
  CharSet set = Marked(9);
  EXPECT_FALSE(UndoPop(undo, set));
  EXPECT_EQ(MarkOf(set), 9);
  // The whole set comes back, not only the marked bytes.
  UndoPush(undo, Marked(3));
  EXPECT_TRUE(UndoPop(undo, set));
  EXPECT_EQ(set.bytes[4095], 103);
  UndoFree(undo);
}

}  // namespace
