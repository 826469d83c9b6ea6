// The queue of key bytes a PC hands out through ReadKeyByte, kept the way the
// PC BIOS keeps its keyboard buffer: a ring of bytes into which a press goes
// whole or not at all, read one byte at a time. Each PC with a keyboard holds
// one in its state.
#pragma once

#include <cstdint>

constexpr int kKeyRingBytes = 256;

struct KeyRing {
  uint8_t bytes[kKeyRingBytes] = {};
  int keyHead = 0;   // the oldest byte
  int keyCount = 0;  // bytes queued from keyHead on, wrapping
  // Every byte ever queued and ever taken (or cleared), so that what is
  // queued beside the keys (the pointer's events) knows which key bytes
  // came before it.
  uint64_t bytesIn = 0;
  uint64_t bytesOut = 0;
};

// Queues the count bytes of one press; a press that does not fit whole is
// dropped whole, never half of 0, scan. Returns whether it was queued.
bool PushKeyBytes(KeyRing& ring, const uint8_t* bytes, int count);
// The oldest queued byte; the ring must not be empty.
uint8_t PopKeyByte(KeyRing& ring);
bool KeyRingEmpty(const KeyRing& ring);
// Forgets every byte queued.
void ClearKeyRing(KeyRing& ring);
