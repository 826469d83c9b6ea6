// The PCs' pointer queue: events in at the tail, out at the head, each after
// the key bytes queued before it.
#include "pc/pointer_queue.h"

namespace {

// Wraps past the array's end: with head 62, i = 3 gives slot 1. A negative i could give a negative
// index.
int Slot(const PointerQueue& queue, int i) { return (queue.head + i) % kPointerQueueEvents; }

}  // namespace

bool PushPointerEvent(PointerQueue& queue, const KeyRing& ring, const PointerEvent& event) {
  const bool move = event.action == PointerAction::kMove;
  // Adding the full length before taking one off keeps the index in range on an empty queue: head
  // 0 and count 0 give 63, which the count test below keeps from being read.
  const int last = Slot(queue, queue.count + kPointerQueueEvents - 1);
  const bool lastIsMove = queue.count > 0 && queue.events[last].action == PointerAction::kMove;
  if (move && lastIsMove && queue.buttonsDown == 0 && queue.keyBytesBefore[last] == ring.bytesIn) {
    queue.events[last] = event;
    return true;
  }
  const auto bit = static_cast<uint8_t>(1u << static_cast<unsigned>(event.button));
  if (event.action == PointerAction::kPress) queue.buttonsDown |= bit;
  if (event.action == PointerAction::kRelease) queue.buttonsDown &= static_cast<uint8_t>(~bit);
  if (queue.count == kPointerQueueEvents) {
    if (move || !lastIsMove) return false;
    queue.events[last] = event;
    // More key bytes may have come since the replaced move, so the slot needs the new event's own
    // count.
    queue.keyBytesBefore[last] = ring.bytesIn;
    return true;
  }
  const int slot = Slot(queue, queue.count);
  queue.events[slot] = event;
  queue.keyBytesBefore[slot] = ring.bytesIn;
  ++queue.count;
  return true;
}

bool TakeDuePointerEvent(PointerQueue& queue, const KeyRing& ring, PointerEvent& event) {
  // An event stamped 5 is due once bytesOut reaches 5.
  if (queue.count == 0 || queue.keyBytesBefore[queue.head] > ring.bytesOut) return false;
  event = queue.events[queue.head];
  queue.head = Slot(queue, 1);
  --queue.count;
  return true;
}

void DropEventsBeforeLastKey(PointerQueue& queue, const KeyRing& ring) {
  // Strictly less: with bytesOut at 5, an event stamped 4 goes, but one stamped 5 came after the
  // fifth byte and stays.
  while (queue.count > 0 && queue.keyBytesBefore[queue.head] < ring.bytesOut) {
    queue.head = Slot(queue, 1);
    --queue.count;
  }
}

bool PointerQueueEmpty(const PointerQueue& queue) { return queue.count == 0; }

void ClearPointerQueue(PointerQueue& queue) {
  // The head can stay anywhere, as slots are counted from it.
  queue.count = 0;
  queue.buttonsDown = 0;
}
