// Writes the PNG files the browser tests upload, each a set's image of one
// kind (grey, palette, RGB, with fully transparent pixels, interlaced) and
// the ones the page must refuse (16-bit, partly transparent, damaged), into
// the folder given: made by libpng's writer and byte by byte, never by the
// converter.
//   png_forms DIR
#include <png.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "convert/png_fixtures.h"

namespace {

constexpr int kSide = 128;  // 16 by 16 tiles

// Pixel (x, y)'s colour number, 0 to 3, varied enough that every tile differs.
int ColourAt(int x, int y) { return (x * 3 + y * 5 + (x * y) / 7) % 4; }

struct Form {
  const char* name;
  int width;
  int height;
  int colourType;
  int bitDepth;
  bool interlaced;
  // Each colour number's samples, as many as the colour type has channels
  // (a palette index for a palette image).
  std::vector<std::vector<uint16_t>> samples;
  std::vector<Rgb> palette = {};
  std::vector<uint8_t> paletteAlpha = {};
};

std::string Write(const Form& form) {
  PngLayout layout;
  layout.width = form.width;
  layout.height = form.height;
  layout.bitDepth = form.bitDepth;
  layout.colourType = form.colourType;
  layout.interlaced = form.interlaced;
  layout.palette = form.palette;
  layout.paletteAlpha = form.paletteAlpha;
  for (int y = 0; y < form.height; ++y) {
    for (int x = 0; x < form.width; ++x) {
      for (const uint16_t s : form.samples[ColourAt(x, y)]) layout.samples.push_back(s);
    }
  }
  return WritePng(layout);
}

bool Save(const std::string& dir, const std::string& name, const std::string& bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: png_forms DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<Rgb> colours = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {250, 250, 10}};
  const std::vector<Form> forms = {
      {"GREY2.PNG", kSide, kSide, PNG_COLOR_TYPE_GRAY, 2, false, {{0}, {1}, {2}, {3}}},
      {"GREY8.PNG", kSide, kSide, PNG_COLOR_TYPE_GRAY, 8, false, {{0}, {90}, {170}, {255}}},
      {"PALETTE.PNG",
       kSide,
       kSide,
       PNG_COLOR_TYPE_PALETTE,
       8,
       false,
       {{0}, {1}, {2}, {3}},
       colours},
      {"RGB.PNG",
       kSide,
       kSide,
       PNG_COLOR_TYPE_RGB,
       8,
       false,
       {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {250, 250, 10}}},
      // Colour 0 fully transparent, by tRNS and by an alpha channel.
      {"CLEAR.PNG",
       kSide,
       kSide,
       PNG_COLOR_TYPE_PALETTE,
       4,
       false,
       {{0}, {1}, {2}, {3}},
       colours,
       {0, 255, 255, 255}},
      {"ALPHA.PNG",
       kSide,
       kSide,
       PNG_COLOR_TYPE_RGB_ALPHA,
       8,
       false,
       {{9, 9, 9, 0}, {30, 200, 30, 255}, {30, 30, 200, 255}, {250, 250, 10, 255}}},
      {"LACED.PNG", kSide, kSide, PNG_COLOR_TYPE_GRAY, 8, true, {{0}, {90}, {170}, {255}}},
      // Fewer tiles than a set: 16 of them, one row.
      {"ROW.PNG", kSide, 8, PNG_COLOR_TYPE_GRAY, 2, false, {{0}, {1}, {2}, {3}}},
      {"DEEP.PNG",
       kSide,
       kSide,
       PNG_COLOR_TYPE_GRAY,
       16,
       false,
       {{0}, {0x5555}, {0xaaaa}, {0xffff}}},
      {"HALF.PNG",
       kSide,
       kSide,
       PNG_COLOR_TYPE_RGB_ALPHA,
       8,
       false,
       {{9, 9, 9, 0}, {30, 200, 30, 128}, {30, 30, 200, 255}, {250, 250, 10, 255}}},
  };
  for (const Form& form : forms) {
    if (!Save(dir, form.name, Write(form))) return 1;
  }
  // The checkerboard with its image data's checksum broken, and cut short.
  const std::string checker = CheckerPng("", Deflated(CheckerRows()));
  const std::string badCrc = PngSignature() + IhdrChunk(8, 8, 8, 0) +
                             WithBadCrc(PngChunk("IDAT", Deflated(CheckerRows()))) +
                             PngChunk("IEND", "");
  if (!Save(dir, "BADCRC.PNG", badCrc) || !Save(dir, "CUT.PNG", checker.substr(0, 40)) ||
      !Save(dir, "NOTPNG.PNG", "not a png at all")) {
    return 1;
  }
  return 0;
}
