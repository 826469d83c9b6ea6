// PNG images for the converter's tests, made with libpng itself or byte by
// byte (support/crafted_png.h), rather than with the code under test. Scratch directories, whole
// files and sets come from the shared support/file_test_support.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/formats.h"
#include "support/crafted_png.h"

// An 8-bit RGBA PNG, through libpng's own writer.
std::string MakeRgbaPng(int width, int height, const std::vector<uint8_t>& rgba);
// An RGBA image of one colour.
std::vector<uint8_t> FilledRgba(int width, int height, Rgb colour);
void PutRgba(std::vector<uint8_t>& rgba, int width, int x, int y, Rgb colour, uint8_t alpha = 255);

// A PNG of any kind through libpng's full writer, interlaced by libpng when
// asked. `samples` are each pixel's samples row by row, as many as the colour
// type has channels (a palette index counts as one), each below 2^bitDepth.
struct PngLayout {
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
std::string WritePng(const PngLayout& layout);

// `png` with `chunks` right after its IHDR.
std::string WithChunksAfterIhdr(const std::string& png, const std::string& chunks);
