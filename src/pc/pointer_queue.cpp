// The PCs' pointer queue: events in at the tail, out at the head, each after
// the key bytes queued before it.
#include "pc/pointer_queue.h"

namespace {

int Slot(const PointerQueue& queue, int i) { return (queue.head + i) % kPointerQueueEvents; }

}  // namespace

void PushPointerEvent(PointerQueue& queue, const KeyRing& ring, const PointerEvent& event) {
  if (queue.count > 0 && event.action == PointerAction::kMove) {
    const int last = Slot(queue, queue.count - 1);
    if (queue.events[last].action == PointerAction::kMove &&
        queue.keyBytesBefore[last] == ring.bytesIn) {
      queue.events[last] = event;
      return;
    }
  }
  if (queue.count == kPointerQueueEvents) return;
  const int slot = Slot(queue, queue.count);
  queue.events[slot] = event;
  queue.keyBytesBefore[slot] = ring.bytesIn;
  ++queue.count;
}

bool TakeDuePointerEvent(PointerQueue& queue, const KeyRing& ring, PointerEvent& event) {
  if (queue.count == 0 || queue.keyBytesBefore[queue.head] > ring.bytesOut) return false;
  event = queue.events[queue.head];
  queue.head = Slot(queue, 1);
  --queue.count;
  return true;
}

void DropEventsBeforeLastKey(PointerQueue& queue, const KeyRing& ring) {
  while (queue.count > 0 && queue.keyBytesBefore[queue.head] < ring.bytesOut) {
    queue.head = Slot(queue, 1);
    --queue.count;
  }
}

bool PointerQueueEmpty(const PointerQueue& queue) { return queue.count == 0; }

void ClearPointerQueue(PointerQueue& queue) { queue.count = 0; }
