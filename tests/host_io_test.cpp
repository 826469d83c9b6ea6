// Reads and writes on an open descriptor (ReadFromFile, WriteToFile) through a
// pipe whose other end is slow and while signals keep cutting the blocked call
// short: every byte arrives, in order, and an end or an error is told apart.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "files/host_file.h"

namespace {

std::atomic<int> gSignals{0};

void CountSignal(int) { gSignals.fetch_add(1); }

// A pipe, SIGUSR1 caught without SA_RESTART so that a blocked read or write
// returns early, and SIGPIPE ignored so that a closed reader is an error.
class HostIo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(ends_), 0);
    struct sigaction action {};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ASSERT_EQ(sigaction(SIGUSR1, &action, &oldUsr1_), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &oldPipe_), 0);
    gSignals = 0;
  }

  void TearDown() override {
    CloseEnd(0);
    CloseEnd(1);
    sigaction(SIGUSR1, &oldUsr1_, nullptr);
    sigaction(SIGPIPE, &oldPipe_, nullptr);
  }

  void CloseEnd(int which) {
    if (ends_[which] >= 0) close(ends_[which]);
    ends_[which] = -1;
  }

  // Signals `thread` a few times, a little apart, while it waits in the pipe.
  static void Interrupt(pthread_t thread) {
    for (int k = 0; k < 3; ++k) {
      pthread_kill(thread, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  static std::vector<uint8_t> Pattern(std::size_t size) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
  }

  int ends_[2] = {-1, -1};
  struct sigaction oldUsr1_ {};
  struct sigaction oldPipe_ {};
};

TEST_F(HostIo, AReadTakesEveryPieceOfASlowWriterThroughSignals) {
  struct Case {
    const char* what;
    std::size_t written;
    std::size_t asked;
    long expected;
  };
  const Case cases[] = {
      {"exactly the size, in pieces", 1000, 1000, 1000},
      {"more than asked: only the size", 1500, 1000, 1000},
      {"the writer ends first: what came", 700, 1000, 700},
      {"nothing before the end", 0, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const std::vector<uint8_t> sent = Pattern(c.written);
    const pthread_t reader = pthread_self();
    std::thread writer([&] {
      // Pieces of 100 bytes, each after signals to the waiting reader.
      for (std::size_t at = 0; at < sent.size(); at += 100) {
        Interrupt(reader);
        const std::size_t piece = std::min<std::size_t>(100, sent.size() - at);
        ASSERT_EQ(write(ends_[1], sent.data() + at, piece), static_cast<ssize_t>(piece));
      }
      Interrupt(reader);
      CloseEnd(1);
    });
    std::vector<uint8_t> got(c.asked + 1, 0xEE);
    const long n = ReadFromFile(ends_[0], got.data(), c.asked);
    writer.join();
    EXPECT_EQ(n, c.expected);
    EXPECT_GT(gSignals.load(), 0);
    got.resize(static_cast<std::size_t>(std::max(n, 0L)));
    EXPECT_EQ(got, std::vector<uint8_t>(sent.begin(), sent.begin() + c.expected));
  }
}

TEST_F(HostIo, AReadErrorIsMinusOne) {
  // The write end of a pipe cannot be read.
  uint8_t byte = 0;
  errno = 0;
  EXPECT_EQ(ReadFromFile(ends_[1], &byte, 1), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_F(HostIo, AWriteIntoAFullPipeGoesOnThroughSignalsAndShortWrites) {
  // Sixteen times what a pipe holds, so that the writer waits many times.
  const std::vector<uint8_t> sent = Pattern(16 * 65536 + 123);
  const pthread_t writer = pthread_self();
  std::vector<uint8_t> got;
  std::thread reader([&] {
    uint8_t chunk[50000];
    for (;;) {
      Interrupt(writer);
      const ssize_t n = read(ends_[0], chunk, sizeof chunk);
      if (n <= 0) break;
      got.insert(got.end(), chunk, chunk + n);
    }
  });
  const bool ok = WriteToFile(ends_[1], sent.data(), sent.size());
  CloseEnd(1);
  reader.join();
  EXPECT_TRUE(ok);
  EXPECT_GT(gSignals.load(), 0);
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
}

TEST_F(HostIo, AWriteToAClosedReaderFailsWithItsReason) {
  CloseEnd(0);
  const uint8_t byte = 1;
  errno = 0;
  EXPECT_FALSE(WriteToFile(ends_[1], &byte, 1));
  EXPECT_EQ(errno, EPIPE);
  // Nothing to write is no write at all.
  EXPECT_TRUE(WriteToFile(ends_[1], &byte, 0));
}

}  // namespace
