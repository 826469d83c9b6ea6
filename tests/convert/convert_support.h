// For the converter's tests: a scratch directory per test, whole files, the
// two sets every form is tried with, and PNG images made with libpng itself
// or byte by byte, rather than with the code under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "charset/charset.h"
#include "convert/formats.h"
#include "support/crafted_png.h"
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

// A PNG of any kind through libpng's full writer, interlaced by libpng when
// asked. `samples` are each pixel's samples row by row, as many as the colour
// type has channels (a palette index counts as one), each below 2^bitDepth.
struct PngSpec {
  int width = 8;
  int height = 8;
  int bitDepth = 8;
  int colourType = 0;  // PNG_COLOR_TYPE_GRAY
  bool interlaced = false;
  std::vector<uint16_t> samples;
  std::vector<Rgb> palette;
  std::vector<uint8_t> paletteAlpha;        // tRNS of a palette image
  std::vector<uint16_t> transparentSample;  // tRNS of grey (one sample) or RGB (three)
};
std::string WritePng(const PngSpec& spec);

// `png` with `chunks` right after its IHDR.
std::string WithChunksAfterIhdr(const std::string& png, const std::string& chunks);
