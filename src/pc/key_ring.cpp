// The PCs' key ring: bytes in at the tail, out at the head, a press whole.
#include "pc/key_ring.h"

bool PushKeyBytes(KeyRing& ring, const uint8_t* bytes, int count) {
  // A full queue drops the key whole, as the BIOS does.
  if (ring.keyCount + count > kKeyRingBytes) return false;
  for (int i = 0; i < count; ++i) {
    ring.bytes[(ring.keyHead + ring.keyCount) % kKeyRingBytes] = bytes[i];
    ++ring.keyCount;
  }
  ring.bytesIn += static_cast<uint64_t>(count);
  return true;
}

uint8_t PopKeyByte(KeyRing& ring) {
  const uint8_t byte = ring.bytes[ring.keyHead];
  ring.keyHead = (ring.keyHead + 1) % kKeyRingBytes;
  --ring.keyCount;
  ++ring.bytesOut;
  return byte;
}

bool KeyRingEmpty(const KeyRing& ring) { return ring.keyCount == 0; }

void ClearKeyRing(KeyRing& ring) {
  ring.bytesOut += static_cast<uint64_t>(ring.keyCount);
  ring.keyCount = 0;
}
