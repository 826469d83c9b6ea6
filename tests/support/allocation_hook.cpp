// The replacement nothrow allocation functions. A request that is not refused
// goes to the ordinary `operator new`, so the memory is what the ordinary
// `delete` and `delete[]` expect: under AddressSanitizer the pairs stay
// matched, and its leak check still sees every block. Built without
// exceptions like the rest: a test that really runs out of memory ends the
// test binary, which is what it should do.
#include "support/allocation_hook.h"

#include <new>

namespace {

struct HookState {
  bool armed = false;
  int first = 0;
  int count = 0;
  int requests = 0;
  int failures = 0;
  std::size_t requestedBytes[NothrowFailures::kRecordedRequests] = {};
};

// Plain data, constant-initialised: usable by allocations made before main.
HookState gHook;

// True when this request is to be refused.
bool TakeRequest(std::size_t size) {
  if (!gHook.armed) {
    return false;
  }
  const int number = ++gHook.requests;
  if (number <= NothrowFailures::kRecordedRequests) {
    gHook.requestedBytes[number - 1] = size;
  }
  if (number >= gHook.first && number < gHook.first + gHook.count) {
    ++gHook.failures;
    return true;
  }
  return false;
}

}  // namespace

NothrowFailures::NothrowFailures(int first, int count) {
  gHook = HookState{};
  gHook.armed = true;
  gHook.first = first;
  gHook.count = count;
}

NothrowFailures::~NothrowFailures() { gHook = HookState{}; }

int NothrowFailures::Requests() const { return gHook.requests; }

int NothrowFailures::Failures() const { return gHook.failures; }

std::size_t NothrowFailures::RequestedBytes(int n) const {
  return n >= 1 && n <= gHook.requests && n <= kRecordedRequests ? gHook.requestedBytes[n - 1] : 0;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (TakeRequest(size)) {
    return nullptr;
  }
  return ::operator new(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (TakeRequest(size)) {
    return nullptr;
  }
  return ::operator new[](size);
}
