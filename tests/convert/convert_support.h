// For the converter's tests: a scratch directory per test, whole files, the
// two sets every form is tried with, and PNG images made with libpng itself
// rather than with the code under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "charset/charset.h"
#include "convert/formats.h"
#include "support/random_set.h"

// A test with a fresh directory of its own, removed afterwards.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // `name` inside the scratch directory.
  std::string PathOf(const std::string& name) const { return dir + "/" + name; }
  // The names in the scratch directory, sorted.
  std::vector<std::string> Entries() const;

  std::string dir;
};

// Each entry of a directory on a line of its own, sorted: a link with the
// text it holds, a directory, or a file with its inode and bytes; so that two
// descriptions are equal only when nothing was replaced, moved or left (with
// the files held open meanwhile, see HeldFiles).
std::string DescribeEntries(const std::string& dir);

// Keeps every file of a directory open while it lives. A freed inode number
// can be given to the next new file, so a copy written over a file may get
// the old number; while the old file is open, its number stays taken.
class HeldFiles {
 public:
  explicit HeldFiles(const std::string& dir);
  ~HeldFiles();
  HeldFiles(const HeldFiles&) = delete;
  HeldFiles& operator=(const HeldFiles&) = delete;

 private:
  std::vector<int> fds;
};

bool ReadBytes(const std::string& path, std::string& bytes);
bool WriteBytesTo(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

// The set the editor starts with.
CharSet StartUpSet();
// "" when the sets are equal, else the first tile and byte that differ.
std::string SetDiff(const CharSet& actual, const CharSet& expected);

// An 8-bit RGBA PNG, through libpng's own writer.
std::string MakeRgbaPng(int width, int height, const std::vector<uint8_t>& rgba);
// An RGBA image of one colour.
std::vector<uint8_t> FilledRgba(int width, int height, Rgb colour);
void PutRgba(std::vector<uint8_t>& rgba, int width, int x, int y, Rgb colour, uint8_t alpha = 255);
