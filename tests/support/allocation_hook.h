// Nothrow allocations made to fail on demand. The set, the dot table and the
// undo snapshots are the only memory the program asks for with
// `new (std::nothrow)`, and so the only requests whose refusal it handles;
// the hook replaces the global nothrow `operator new` and `operator new[]` of
// the test binaries so that the tests can refuse them.
#pragma once

#include <cstddef>

// While one is alive, the nothrow allocations counted from its construction
// as 1, 2, ... fail from number `first` for `count` of them; the others
// succeed as usual. Only one may be alive at a time.
class NothrowFailures {
 public:
  explicit NothrowFailures(int first, int count = 1);
  ~NothrowFailures();
  NothrowFailures(const NothrowFailures&) = delete;
  NothrowFailures& operator=(const NothrowFailures&) = delete;

  // Nothrow allocations asked for so far, failed or not.
  int Requests() const;
  // Of those, the ones refused.
  int Failures() const;
  // The bytes asked for by request `n` (from 1); 0 for a request not made or
  // beyond the first kRecordedRequests.
  std::size_t RequestedBytes(int n) const;

  static constexpr int kRecordedRequests = 32;
};
