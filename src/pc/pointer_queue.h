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
};

// Queues an event that happened after every byte queued so far in `ring`.
// A move right behind another move, with no key between, takes its place:
// only where the pointer is now matters, and a stroke draws the line between.
// A full queue drops the event, as a full key ring drops a key.
void PushPointerEvent(PointerQueue& queue, const KeyRing& ring, const PointerEvent& event);
// The oldest event, taken, when every key byte queued before it has been
// read; false otherwise.
bool TakeDuePointerEvent(PointerQueue& queue, const KeyRing& ring, PointerEvent& event);
// Forgets the events that came before the last key byte read from `ring`.
void DropEventsBeforeLastKey(PointerQueue& queue, const KeyRing& ring);
bool PointerQueueEmpty(const PointerQueue& queue);
// Forgets every event queued.
void ClearPointerQueue(PointerQueue& queue);
