// Signal handlers that remove the temporaries of unfinished writes. They use
// only what is safe in a handler: unlink, signal and raise.
#include "convert/temp_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace {

constexpr int kMaxTracked = 2;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

constexpr int kExitOutOfMemory = 1;

struct TempCleanupState {
  PendingWrite* volatile tracked[kMaxTracked] = {};
  const char* outOfMemoryName = nullptr;
};

TempCleanupState gTempCleanup;

void OnSignal(int signalNumber) {
  RemoveTrackedTemporaries();
  // The signal's usual effect, now that nothing is left behind.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void WriteError(const char* text) {
  [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, text, std::strlen(text));
}

// Called by operator new when memory runs out; it must not allocate.
void OnOutOfMemory() {
  RemoveTrackedTemporaries();
  WriteError("quarnel-convert: ");
  if (gTempCleanup.outOfMemoryName != nullptr) {
    WriteError(gTempCleanup.outOfMemoryName);
    WriteError(": ");
  }
  WriteError("out of memory\n");
  _exit(kExitOutOfMemory);
}

}  // namespace

void InstallOutOfMemoryExit() { std::set_new_handler(OnOutOfMemory); }

void SetOutOfMemoryName(const char* name) { gTempCleanup.outOfMemoryName = name; }

OutOfMemoryNameScope::OutOfMemoryNameScope(const char* name)
    : before(gTempCleanup.outOfMemoryName) {
  SetOutOfMemoryName(name);
}

OutOfMemoryNameScope::~OutOfMemoryNameScope() { SetOutOfMemoryName(before); }

void InstallTempCleanup() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // One handler at a time: a second signal waits until the first is done.
  for (const int s : kSignals) sigaddset(&action.sa_mask, s);
  for (const int s : kSignals) {
    struct sigaction previous {};
    // A signal the caller ignores (nohup, say) stays ignored.
    if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

void TrackPendingWrite(PendingWrite* pending) {
  for (PendingWrite* volatile& slot : gTempCleanup.tracked) {
    if (slot == nullptr) {
      slot = pending;
      return;
    }
  }
}

void UntrackPendingWrite(PendingWrite* pending) {
  for (PendingWrite* volatile& slot : gTempCleanup.tracked) {
    if (slot == pending) slot = nullptr;
  }
}

void RemoveTrackedTemporaries() {
  for (PendingWrite* volatile& slot : gTempCleanup.tracked) {
    PendingWrite* const pending = slot;
    if (pending != nullptr && pending->tempPath[0] != '\0') unlink(pending->tempPath);
  }
}
