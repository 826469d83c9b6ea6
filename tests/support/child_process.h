// Runs part of a test in a forked child: as an unprivileged user (so that
// permission bits count even when the tests run as root), in a mount
// namespace of its own (so that a test can mount a small tmpfs without real
// root and without touching the host), or only to turn a hang into a failure.
//
// The child's checks cannot fail the test directly; the body returns its
// failures as text, which the parent reports.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

enum class ChildSetup {
  kAsIs,          // same user, same mounts
  kUnprivileged,  // drops root to uid/gid 65534 first; as is when not root
  kOwnMounts,     // a private mount namespace where mounting is allowed
};

struct ChildResult {
  bool skipped = false;
  // The skip reason, or the failures the body reported; empty when it passed.
  std::string message;
};

// Forks, prepares the child as asked and runs `body` there. A child still
// running after `timeoutSeconds` is killed, and the result says so.
ChildResult RunInChild(ChildSetup setup, int timeoutSeconds,
                       const std::function<std::string()>& body);

// Ends the child's body at once with a skip (e.g. when a mount is refused).
[[noreturn]] void SkipChild(std::string_view reason);

// Only inside a kOwnMounts body: a fresh tmpfs of `bytes` on `dir`; false
// with the reason when the kernel refuses.
bool MountTmpfs(const std::string& dir, std::size_t bytes, std::string& error);

// Collects the failures of a child's body, one line each.
struct ChildChecks {
  std::string failures;
  bool Check(bool ok, std::string_view what) {
    if (!ok) {
      failures.append(what);
      failures += '\n';
    }
    return ok;
  }
};

// Reports a child's result in the calling test: a skip, or its failures.
#define EXPECT_CHILD_PASSED(result)                          \
  do {                                                       \
    const ChildResult& reportedResult = (result);            \
    if (reportedResult.skipped) {                            \
      GTEST_SKIP() << reportedResult.message;                \
    }                                                        \
    EXPECT_EQ(reportedResult.message, "") << "in the child"; \
  } while (false)
