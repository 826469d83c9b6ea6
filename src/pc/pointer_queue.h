// The queue of pointer events a PC hands out through TakePointerEvent, kept
// beside its key ring: each event notes how many key bytes the ring had taken
// in when it came, so that the two are read in the order they happened. Each
// PC with a pointer holds one in its state.
#pragma once

#include <cstdint>

#include "pc/key_ring.h"
#include "pc/pc.h"

constexpr int kPointerQueueEvents = 64;

struct PointerQueue {
  PointerEvent events[kPointerQueueEvents] = {};
  uint64_t keyBytesBefore[kPointerQueueEvents] = {};  // ring.bytesIn when it came
  int head = 0;                                       // the oldest event
  int count = 0;
  // The buttons down as of the last event queued, bit b for PointerButton b.
  uint8_t buttonsDown = 0;
};

// Queues an event that happened after every byte queued so far in `ring`.
// With no button down, a move right behind another move, with no key
// between, takes its place: only where the pointer is now matters. With a
// button down every move is kept, as a stroke that leaves its slot and comes
// back must not become one line across the outside. A full queue drops a
// move, as a full key ring drops a key; a press, release or wheel takes the
// place of the last move queued, so that a stroke never misses its end.
// Returns whether the event is queued (folded into a move included).
bool PushPointerEvent(PointerQueue& queue, const KeyRing& ring, const PointerEvent& event);
// The oldest event, taken, when every key byte queued before it has been
// read; false otherwise.
bool TakeDuePointerEvent(PointerQueue& queue, const KeyRing& ring, PointerEvent& event);
// Forgets the events that came before the last key byte read from `ring`.
void DropEventsBeforeLastKey(PointerQueue& queue, const KeyRing& ring);
bool PointerQueueEmpty(const PointerQueue& queue);
// Forgets every event queued.
void ClearPointerQueue(PointerQueue& queue);
