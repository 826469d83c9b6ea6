// Whole keys from the PC's key bytes.
#include "pc/keys.h"

#include <cstdint>

#include "pc/pc.h"

namespace {

KeyWaitTask gKeyWaitTask;

void RunDueTasks() {
  if (gKeyWaitTask.dueAtMs == nullptr) {
    return;
  }
  for (int64_t due = gKeyWaitTask.dueAtMs(); due != kNeverDue; due = gKeyWaitTask.dueAtMs()) {
    if (PcClockMs() < due && WaitForKeyUntil(due)) {
      return;
    }
    gKeyWaitTask.run();
  }
}

}  // namespace

void SetKeyWaitTask(KeyWaitTask task) { gKeyWaitTask = task; }

Key ReadKey() {
  RunDueTasks();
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
