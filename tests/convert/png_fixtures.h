// PNG images for the converter's tests, made with libpng itself rather than
// with the code under test. Scratch directories, whole files and sets come
// from the shared support/file_test_support.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/formats.h"

// An 8-bit RGBA PNG, through libpng's own writer.
std::string MakeRgbaPng(int width, int height, const std::vector<uint8_t>& rgba);
// An RGBA image of one colour.
std::vector<uint8_t> FilledRgba(int width, int height, Rgb colour);
void PutRgba(std::vector<uint8_t>& rgba, int width, int x, int y, Rgb colour, uint8_t alpha = 255);
