// The PCs' pointer queue beside their key ring: an event comes out only once
// the key bytes queued before it are read; moves fold together only while no
// button is down; a full queue keeps a stroke's end; a box's key read drops
// the events that came before it.
#include "pc/pointer_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

PointerEvent Move(int x, int y) {
  PointerEvent event;
  event.x = static_cast<int16_t>(x);
  event.y = static_cast<int16_t>(y);
  return event;
}

PointerEvent Button(PointerAction action, PointerButton button, int x, int y) {
  PointerEvent event = Move(x, y);
  event.action = action;
  event.button = button;
  return event;
}

PointerEvent Press(int x, int y) {
  return Button(PointerAction::kPress, PointerButton::kLeft, x, y);
}
PointerEvent Release(int x, int y) {
  return Button(PointerAction::kRelease, PointerButton::kLeft, x, y);
}

void Key(KeyRing& ring, uint8_t byte) { ASSERT_TRUE(PushKeyBytes(ring, &byte, 1)); }

// What the queue gives, read as the loop reads: a due event, else a key byte.
std::string ReadAll(PointerQueue& queue, KeyRing& ring) {
  std::string out;
  for (;;) {
    PointerEvent event;
    if (TakeDuePointerEvent(queue, ring, event)) {
      const char* names[] = {"move", "press", "release", "wheel"};
      out += std::string(names[static_cast<int>(event.action)]) + " " + std::to_string(event.x) +
             "," + std::to_string(event.y) + "; ";
    } else if (!KeyRingEmpty(ring)) {
      out += std::string("key ") + static_cast<char>(PopKeyByte(ring)) + "; ";
    } else {
      return out;
    }
  }
}

TEST(PointerQueue, EventsAndKeysComeOutInTheOrderTheyCame) {
  PointerQueue queue;
  KeyRing ring;
  PushPointerEvent(queue, ring, Press(1, 1));
  Key(ring, 'a');
  Key(ring, 'b');
  PushPointerEvent(queue, ring, Release(2, 2));
  Key(ring, 'c');
  EXPECT_EQ(ReadAll(queue, ring), "press 1,1; key a; key b; release 2,2; key c; ");
  EXPECT_TRUE(PointerQueueEmpty(queue));
}

TEST(PointerQueue, MovesFoldOnlyWithNoButtonDownAndNoKeyBetween) {
  PointerQueue queue;
  KeyRing ring;
  PushPointerEvent(queue, ring, Move(1, 1));
  PushPointerEvent(queue, ring, Move(2, 2));  // takes the place of 1,1
  Key(ring, 'k');
  PushPointerEvent(queue, ring, Move(3, 3));  // a key between: kept
  PushPointerEvent(queue, ring, Press(4, 4));
  // A stroke out of the slot and back: every move of it kept.
  PushPointerEvent(queue, ring, Move(5, 5));
  PushPointerEvent(queue, ring, Move(6, 6));
  PushPointerEvent(queue, ring, Release(6, 6));
  PushPointerEvent(queue, ring, Move(7, 7));
  PushPointerEvent(queue, ring, Move(8, 8));  // the button is up again: folds
  EXPECT_EQ(ReadAll(queue, ring),
            "move 2,2; key k; move 3,3; press 4,4; move 5,5; move 6,6; release 6,6; move 8,8; ");
}

TEST(PointerQueue, AFullQueueDropsMovesButKeepsTheStrokesEnd) {
  PointerQueue queue;
  KeyRing ring;
  PushPointerEvent(queue, ring, Press(0, 0));
  for (int i = 1; i < kPointerQueueEvents + 10; ++i) PushPointerEvent(queue, ring, Move(i, 0));
  EXPECT_TRUE(PushPointerEvent(queue, ring, Release(99, 0)));  // in the last move's place
  EXPECT_FALSE(PushPointerEvent(queue, ring, Move(100, 0)));   // full: dropped
  std::vector<PointerEvent> out;
  PointerEvent event;
  while (TakeDuePointerEvent(queue, ring, event)) out.push_back(event);
  ASSERT_EQ(out.size(), static_cast<std::size_t>(kPointerQueueEvents));
  EXPECT_EQ(out.front().action, PointerAction::kPress);
  for (int i = 1; i < kPointerQueueEvents - 1; ++i) {
    EXPECT_EQ(out[i].action, PointerAction::kMove);
    EXPECT_EQ(out[i].x, i);
  }
  EXPECT_EQ(out.back().action, PointerAction::kRelease);
  EXPECT_EQ(out.back().x, 99);

  // Full of events that are not moves, there is no place to take: the
  // release is dropped, and its PC is told so.
  PointerEvent wheel = Move(1, 1);
  wheel.action = PointerAction::kWheel;
  wheel.notches = 1;
  PushPointerEvent(queue, ring, Press(0, 0));
  for (int i = 1; i < kPointerQueueEvents; ++i) PushPointerEvent(queue, ring, wheel);
  EXPECT_FALSE(PushPointerEvent(queue, ring, Release(2, 2)));
}

TEST(PointerQueue, AKeyReadDropsTheEventsBeforeItAndKeepsThoseAfter) {
  PointerQueue queue;
  KeyRing ring;
  PushPointerEvent(queue, ring, Press(1, 1));
  Key(ring, 'y');
  PushPointerEvent(queue, ring, Release(2, 2));
  // A box reads the key, then drops what came before it.
  EXPECT_EQ(PopKeyByte(ring), 'y');
  DropEventsBeforeLastKey(queue, ring);
  EXPECT_EQ(ReadAll(queue, ring), "release 2,2; ");
  // Clearing the ring counts its bytes as read: what came after them is due.
  Key(ring, 'z');
  PushPointerEvent(queue, ring, Move(3, 3));
  ClearKeyRing(ring);
  EXPECT_EQ(ReadAll(queue, ring), "move 3,3; ");
}

}  // namespace
