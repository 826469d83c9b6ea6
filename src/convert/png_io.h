// PNG files in memory through libpng: any PNG in, 2-bit greyscale or 8-bit
// RGB out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/formats.h"

// The size from the PNG's header alone, its first chunk, so that an image
// too large to be a set is refused before it is decoded.
bool ReadPngSize(const uint8_t* data, std::size_t size, int& width, int& height,
                 std::string& fault);
// Any PNG (palette, grey, colour, 1 to 16 bits, with or without alpha,
// interlaced or not) of at most 2048 pixels a side as 8-bit RGBA: the
// samples as stored, whatever gamma or colour space the file names, 16-bit
// ones rounded to the nearest 8-bit value. Chunks that hold no pixels are
// skipped unread, and nothing after the last row is read. On a fault `image`
// is left as it was.
bool DecodePng(const uint8_t* data, std::size_t size, RgbaImage& image, std::string& fault);

// A 2-bit greyscale PNG of the levels, 3 white.
bool EncodeGreyPng(const GreyImage& image, std::string& out, std::string& fault);
// An 8-bit RGB PNG; `rgb` holds three bytes a pixel, row-major.
bool EncodeRgbPng(int width, int height, const uint8_t* rgb, std::string& out, std::string& fault);
