// For tests that touch files: a fresh working directory per test, whole-file
// helpers, and set files and sets built independently of the code under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "charset/charset.h"
#include "support/random_set.h"

// A new directory under /tmp, made the working directory while this lives;
// afterwards the old working directory is back and the directory is gone.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  bool Ok() const { return !path.empty() && entered; }
  const std::string& Path() const { return path; }

 private:
  std::string path;
  std::string previousDir;
  bool entered = false;
};

// A test that runs in its own fresh working directory.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::make_unique<ScopedTempDir>();
    ASSERT_TRUE(dir->Ok()) << "no temporary working directory";
  }
  void TearDown() override { dir.reset(); }

  std::unique_ptr<ScopedTempDir> dir;
};

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// The whole file, or "<unreadable>" when it cannot be read.
std::string FileBytes(const std::string& path);
bool WriteWholeFile(const std::string& path, std::string_view bytes);
// Whether the file holds exactly `expected`; on failure, the sizes and the
// first offset that differs rather than thousands of bytes.
::testing::AssertionResult FileHolds(const std::string& path, const std::string& expected);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> DirEntries(const std::string& path);

// The 42 header bytes, spelled out here rather than taken from the code.
std::string SetFileHeaderBytes();
// A set file holding `set`: the header and the 4,096 bytes.
std::string SetFileBytes(const CharSet& set);
std::string SetBytes(const CharSet& set);

CharSet FilledSet(uint8_t value);
bool SameSet(const CharSet& a, const CharSet& b);
