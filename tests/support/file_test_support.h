// For tests that touch files, the editor's and the converter's alike: a fresh
// working directory per test, whole-file helpers, and set files and sets
// built independently of the code under test.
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

// `Base` run in its own fresh working directory: the directory is entered
// before Base's set-up, so whatever that set-up writes lands in it too, and
// left only after Base's tear-down.
template <typename Base>
class InTempDir : public Base {
 protected:
  void SetUp() override {
    dir = std::make_unique<ScopedTempDir>();
    ASSERT_TRUE(dir->Ok()) << "no temporary working directory";
    Base::SetUp();
  }
  void TearDown() override {
    Base::TearDown();
    dir.reset();
  }

  // `name` inside the directory, as an absolute path.
  std::string PathOf(const std::string& name) const { return dir->Path() + "/" + name; }

  std::unique_ptr<ScopedTempDir> dir;
};

using TempDirTest = InTempDir<::testing::Test>;

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// The whole file, or "<unreadable>" when it cannot be read.
std::string FileBytes(const std::string& path);
bool WriteWholeFile(const std::string& path, std::string_view bytes);
// Whether anything, a directory too, is there under that name.
bool PathExists(const std::string& path);
// Whether the file holds exactly `expected`; on failure, the sizes and the
// first offset that differs rather than thousands of bytes.
::testing::AssertionResult FileHolds(const std::string& path, const std::string& expected);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> DirEntries(const std::string& path);
// Each entry of a directory on a line of its own, sorted: a link with the
// text it holds, a directory, or a file with its inode and bytes; so that two
// descriptions are equal only when nothing was replaced, moved or left (with
// the files held open meanwhile, see HeldFiles).
std::string DescribeEntries(const std::string& dir);

// Keeps every file of a directory open while it lives, so that a file that is
// replaced cannot hand its inode number to its replacement.
class HeldFiles {
 public:
  explicit HeldFiles(const std::string& dir);
  ~HeldFiles();
  HeldFiles(const HeldFiles&) = delete;
  HeldFiles& operator=(const HeldFiles&) = delete;

 private:
  std::vector<int> fds;
};

// The 42 header bytes, spelled out here rather than taken from the code.
std::string SetFileHeaderBytes();
// A set file holding `set`: the header and the 4,096 bytes.
std::string SetFileBytes(const CharSet& set);
std::string SetBytes(const CharSet& set);

CharSet FilledSet(uint8_t value);
// The set the editor starts with: each row of the ROM font in both planes.
CharSet StartUpSet();
// Whether the sets are equal; on failure, the first tile and byte that differ.
::testing::AssertionResult SameSet(const CharSet& actual, const CharSet& expected);
