// Forked children for tests that need other privileges or their own mounts.
// The result travels back through a pipe: one letter (R for a result, S for a
// skip) and the text. The child leaves with _exit, so nothing of the test
// framework's shutdown runs twice.
#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uid_t kNobody = 65534;

int gResultFd = -1;

[[noreturn]] void SendAndExit(char kind, std::string_view text) {
  std::string message(1, kind);
  message.append(text);
  const char* at = message.data();
  std::size_t left = message.size();
  while (left > 0) {
    const ssize_t n = write(gResultFd, at, left);
    if (n <= 0) {
      break;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  _exit(0);
}

std::string Errno(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && ok;
}

// As root a mount namespace is enough; otherwise (or when a container denies
// it) a user namespace gives the right to mount inside it.
void EnterOwnMounts() {
  bool entered = geteuid() == 0 && unshare(CLONE_NEWNS) == 0;
  if (!entered) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      SkipChild(Errno("cannot get a mount namespace of its own (unshare)"));
    }
    WriteProcFile("/proc/self/setgroups", "deny");
    if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
      SkipChild(Errno("cannot map the user into the new user namespace"));
    }
  }
  // Without this, mounts made here could propagate back to the host.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    SkipChild(Errno("cannot make the mounts private"));
  }
}

void DropPrivileges() {
  if (geteuid() != 0) {
    return;
  }
  if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
    SkipChild(Errno("cannot drop root to an unprivileged user"));
  }
  if (geteuid() == 0) {
    SkipChild("still root after setuid");
  }
}

}  // namespace

void SkipChild(std::string_view reason) { SendAndExit('S', reason); }

bool MountTmpfs(const std::string& dir, std::size_t bytes, std::string& error) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    error = Errno("mount -t tmpfs -o " + options + " on " + dir);
    return false;
  }
  return true;
}

ChildResult RunInChild(ChildSetup setup, int timeoutSeconds,
                       const std::function<std::string()>& body) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    return {false, Errno("pipe")};
  }
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return {false, Errno("fork")};
  }
  if (pid == 0) {
    close(fds[0]);
    gResultFd = fds[1];
    alarm(static_cast<unsigned>(timeoutSeconds));
    if (setup == ChildSetup::kOwnMounts) {
      EnterOwnMounts();
    } else if (setup == ChildSetup::kUnprivileged) {
      DropPrivileges();
    }
    SendAndExit('R', body());
  }
  close(fds[1]);
  std::string reply;
  char buffer[512];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    if (WTERMSIG(status) == SIGALRM) {
      return {false, "the child did not finish within " + std::to_string(timeoutSeconds) +
                         " s (something blocked)"};
    }
    return {false, "the child was killed by signal " + std::to_string(WTERMSIG(status))};
  }
  if (reply.empty()) {
    return {false, "the child ended without a result"};
  }
  return {reply[0] == 'S', reply.substr(1)};
}
