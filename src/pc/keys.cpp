// Whole keys from the PC's key bytes.
#include "pc/keys.h"

#include "pc/pc.h"

Key ReadKey() {
  Key key;
  key.code = ReadKeyByte();
  if (key.code == 0) {
    key.scan = ReadKeyByte();
  }
  return key;
}

void DiscardWaitingKeys() {
  // KeyAvailable counts a pending scan code as waiting, so an extended key
  // goes whole.
  while (KeyAvailable()) {
    ReadKeyByte();
  }
}
