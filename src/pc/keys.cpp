// Whole keys from the PC's key bytes.
#include "pc/keys.h"

#include <cstdint>

#include "pc/pc.h"

namespace {

KeyWaitTask gKeyWaitTask;

// `wait` is WaitForKeyUntil or WaitForInputUntil: what ends the wait early.
void RunDueTasks(bool (*wait)(int64_t)) {
  if (gKeyWaitTask.dueAtMs == nullptr) {
    return;
  }
  for (int64_t due = gKeyWaitTask.dueAtMs(); due != kNeverDue; due = gKeyWaitTask.dueAtMs()) {
    if (PcClockMs() < due && wait(due)) {
      return;
    }
    gKeyWaitTask.run();
  }
}

Key ReadKeyBytes() {
  Key key;
  key.code = ReadKeyByte();
  if (key.code == 0) {
    key.scan = ReadKeyByte();
  }
  return key;
}

}  // namespace

void SetKeyWaitTask(KeyWaitTask task) { gKeyWaitTask = task; }

Key ReadKey() {
  RunDueTasks(WaitForKeyUntil);
  const Key key = ReadKeyBytes();
  DropPointerEventsBeforeLastKey();
  return key;
}

Input ReadInput() {
  RunDueTasks(WaitForInputUntil);
  WaitForInputUntil(kNeverDue);
  Input input;
  input.isPointer = TakePointerEvent(input.pointer);
  if (!input.isPointer) input.key = ReadKeyBytes();
  return input;
}

void DiscardWaitingKeys() {
  // KeyAvailable counts a pending scan code as waiting, so an extended key
  // goes whole.
  while (KeyAvailable()) {
    ReadKeyByte();
  }
}
