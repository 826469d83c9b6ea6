// PNG through libpng: what the converter writes, read back by libpng on its
// own, and the kinds of PNG other programs write, read by the converter.
#include "convert/png_io.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

#include "png_fixtures.h"
#include "support/child_process.h"
#include "support/file_test_support.h"

namespace {

// Each turn shifts the value up a byte and adds the next, so 00 00 08 00 reads as 2048. The cast
// to uint8_t matters where char is signed: a byte of 0x80 would otherwise widen to 0xFFFFFF80 and
// overwrite the higher bytes. Nothing checks the length, so the caller must know that at + 4 bytes
// are there.
uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<uint8_t>(bytes[at + k]);
  return v;
}

// The size first, then the image, as the converter reads a PNG.
bool ReadAsTheConverterDoes(const std::string& png, RgbaImage& image, std::string& fault) {
  const auto* data = reinterpret_cast<const uint8_t*>(png.data());
  int width = 0;
  int height = 0;
  // When the size is refused the image is not decoded, so `fault` comes from whichever step
  // failed. The width and height are dropped here; tests look at those in `image`.
  return ReadPngSize(data, png.size(), width, height, fault) &&
         DecodePng(data, png.size(), image, fault);
}

// `columns` is the number of tiles in a row of the image. It must divide 256, because the test
// works out the height as 8 * (256 / columns).
struct PngCase {
  const char* name;
  CharSet set;
  int columns;
};

// The converter writes and libpng alone reads back, so a mistake shared by the converter's writer
// and reader cannot cancel out. The header is checked as raw bytes first, since libpng's
// simplified reader converts the format and would hide the bit depth.
TEST(PngWritten, IsTwoBitGreyWithEveryPixelOfTheSet) {
  const PngCase cases[] = {
      {"start-up set", StartUpSet(), 16}, {"random set", RandomSet(7), 16},
      {"random set", RandomSet(8), 1},    {"random set", RandomSet(9), 256},
      {"random set", RandomSet(10), 32},
  };
  for (const PngCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.columns) + " columns");
    std::string png;
    std::string fault;
    ASSERT_TRUE(EncodeGreyPng(ImageFromSet(c.set, c.columns), png, fault)) << fault;

    // IHDR comes first: width, height, bit depth, colour type.
    ASSERT_GT(png.size(), 33u);
    // The offsets count from the start of the file: 8 bytes of signature, 4 of chunk length, then
    // the type at 12, the width at 16, the height at 20, the bit depth at 24 and the colour type
    // at 25. With its CRC the chunk ends at 33, which is why the size is asserted before any byte
    // is read.
    ASSERT_EQ(png.substr(12, 4), "IHDR");
    const int width = static_cast<int>(BigEndian32(png, 16));
    const int height = static_cast<int>(BigEndian32(png, 20));
    // With 16 columns the image is 128 by 128, with 1 column 8 by 2048, and with 256 columns 2048
    // by 8.
    EXPECT_EQ(width, 8 * c.columns);
    EXPECT_EQ(height, 8 * (256 / c.columns));
    EXPECT_EQ(png[24], 2) << "bit depth";
    EXPECT_EQ(png[25], PNG_COLOR_TYPE_GRAY) << "colour type";

    // libpng's simplified API wants the struct zeroed and its version set before the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
    // The format has to be set between the two read calls: the first fills in the file's own, and
    // this one asks for 8 bits a pixel instead. PNG_IMAGE_SIZE depends on it, so the buffer can
    // only be sized afterwards. The row stride of 0 below means rows packed without gaps.
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) << image.message;

    // Pixel values in a set count from the lightest, so value v is the grey 255 - 85 * v.
    constexpr uint8_t kGreyOf[4] = {255, 170, 85, 0};
    for (int t = 0; t < kCharCount; ++t) {
      // Tiles run left to right, then down. With 16 columns, tile 18 is in column 2 of row 1, so
      // its corner is at (16, 8).
      const int left = 8 * (t % c.columns);
      const int top = 8 * (t / c.columns);
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          ASSERT_EQ(grey[static_cast<std::size_t>(top + y) * width + left + x],
                    kGreyOf[GetPixel(c.set, t, x, y)])
              << "tile " << t << " pixel (" << x << ", " << y << ")";
        }
      }
    }
  }
}

// One 8x8 image, red, green, blue, white and a transparent pixel in row 0,
// written in the kinds of PNG that paint programs save.
TEST(PngRead, EveryKindOfPngGivesTheSamePixels) {
  // The expected pixels double as the source of the RGBA case. Everything not set below stays
  // opaque black, which is distinct from the transparent black of pixel 4: a reader that lost
  // alpha would make the two alike.
  std::vector<uint8_t> rgba = FilledRgba(8, 8, {0, 0, 0});
  PutRgba(rgba, 8, 0, 0, {255, 0, 0});
  PutRgba(rgba, 8, 1, 0, {0, 255, 0});
  PutRgba(rgba, 8, 2, 0, {0, 0, 255});
  PutRgba(rgba, 8, 3, 0, {255, 255, 255});
  PutRgba(rgba, 8, 4, 0, {0, 0, 0}, 0);

  struct Kind {
    const char* name;
    png_uint_32 format;
  };
  const Kind kinds[] = {
      {"RGBA", PNG_FORMAT_RGBA},
      {"palette", PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP},
  };
  for (const Kind& kind : kinds) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 8;
    image.height = 8;
    image.format = kind.format;
    std::vector<uint8_t> source = rgba;
    std::vector<uint8_t> colourMap;
    // With the colour map flag, libpng takes `source` as one index a pixel and the colours from a
    // separate map, so the RGBA copy is replaced.
    if (kind.format & PNG_FORMAT_FLAG_COLORMAP) {
      // Indices into a map of the six colours, in the order first seen.
      colourMap = {255, 0,   0,   255, 0, 255, 0, 255, 0, 0, 255, 255,
                   255, 255, 255, 255, 0, 0,   0, 0,   0, 0, 0,   255};
      image.colormap_entries = 6;
      // All 64 pixels start at entry 5, opaque black, and then pixels 0 to 4 of the first row take
      // entries 0 to 4. Entry 4 is the transparent one.
      source.assign(64, 5);
      for (uint8_t k = 0; k < 5; ++k) source[k] = k;
    }
    png_alloc_size_t size = 0;
    // This is a macro that takes the struct itself, not its address, and runs the writer without a
    // buffer just to learn the size. The real write below must be given the same arguments for
    // that size to hold.
    ASSERT_TRUE(png_image_write_get_memory_size(image, size, 0, source.data(), 0,
                                                colourMap.empty() ? nullptr : colourMap.data()));
    std::string png(size, '\0');
    ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, source.data(), 0,
                                          colourMap.empty() ? nullptr : colourMap.data()))
        << image.message;
    // The second call sets `size` to the number of bytes it wrote, so anything left over at the
    // end is cut off.
    png.resize(size);

    RgbaImage decoded;
    std::string fault;
    ASSERT_TRUE(DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), decoded, fault))
        << kind.name << ": " << fault;
    EXPECT_EQ(decoded.width, 8);
    EXPECT_EQ(decoded.height, 8);
    EXPECT_EQ(decoded.pixels, rgba) << kind.name;
  }
}

// Levels in a GreyImage count from the darkest, the other way round from pixel values in a set:
// level 3 is white and reads as 255, level 2 as 170. Checking four different levels in a row also
// shows a swapped order of the 2-bit samples within a byte.
TEST(PngRead, TwoBitGreyWrittenByTheConverterComesBackAsItsGreys) {
  GreyImage levels{8, 8, std::vector<uint8_t>(64, 3)};
  levels.levels[1] = 2;
  levels.levels[2] = 1;
  levels.levels[3] = 0;
  std::string png;
  std::string fault;
  ASSERT_TRUE(EncodeGreyPng(levels, png, fault)) << fault;
  RgbaImage decoded;
  ASSERT_TRUE(DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), decoded, fault))
      << fault;
  const uint8_t expected[4] = {255, 170, 85, 0};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(decoded.pixels[4 * x], expected[x]) << x;
    EXPECT_EQ(decoded.pixels[4 * x + 3], 255) << x;
  }
}

TEST(PngRead, DamageIsAFaultNotACrash) {
  std::string png = MakeRgbaPng(16, 16, FilledRgba(16, 16, {1, 2, 3}));
  // The 40-byte cut keeps the signature and IHDR (33 bytes) and 7 bytes of what follows. The last
  // case removes 20 bytes because IEND takes only 12, and a file that merely lacks IEND is
  // accepted, as NothingAfterTheLastRowIsRead shows; the cut has to reach into the chunk before
  // it.
  const std::string cases[] = {"", "not a png at all", png.substr(0, 8), png.substr(0, 40),
                               png.substr(0, png.size() - 20)};
  for (const std::string& bytes : cases) {
    RgbaImage decoded;
    std::string fault;
    EXPECT_FALSE(ReadAsTheConverterDoes(bytes, decoded, fault)) << bytes.size() << " bytes";
    EXPECT_FALSE(fault.empty()) << bytes.size() << " bytes";
  }
}

// --- Every kind of PNG, 16-bit and interlaced ones too -------------------

// 8-bit samples of pixel i, different for each of 256 pixels.
uint8_t RedOf(int i) { return static_cast<uint8_t>(i); }
uint8_t GreenOf(int i) { return static_cast<uint8_t>(255 - i); }
// The factor 7 is odd, so the products modulo 256 take each value once as i goes from 0 to 255.
// The same holds for the 5 in AlphaOf, which therefore also yields one fully transparent pixel, at
// i = 51 (256 % 256).
uint8_t BlueOf(int i) { return static_cast<uint8_t>((7 * i + 3) % 256); }
uint8_t AlphaOf(int i) { return static_cast<uint8_t>((5 * i + 1) % 256); }

// A 16-bit sample that rounds to `v` (v * 257 is exactly v), but whose high
// byte alone is v - 1 or v + 1 for most v: a reader that drops the low byte
// gets it wrong.
uint16_t Wide(uint8_t v) {
  // For v = 100 the sample is 25700 - 128 = 25572: its high byte is 99, yet it rounds to 100. For
  // v = 200 it is 51400 + 127 = 51527, with high byte 201. An offset of 128 or more above would
  // round up to the next value. 0 and 255 get none, as it would leave the 16-bit range.
  const int offset = v == 0 || v == 255 ? 0 : v < 128 ? -128 : 127;
  return static_cast<uint16_t>(v * 257 + offset);
}

// The sample of `depth` bits for an 8-bit value v, and what it reads as.
uint16_t SampleOf(uint8_t v, int depth) {
  // Below 16 bits the top bits of v are kept, so 200 at 2 bits is 3. At 8 bits the shift is 0 and
  // v is unchanged.
  return depth == 16 ? Wide(v) : static_cast<uint16_t>(v >> (8 - depth));
}
uint8_t EightBitsOf(uint16_t sample, int depth) {
  if (depth == 16) {
    // Adding half the divisor rounds to the nearest value instead of down. The product is at most
    // 65535 * 255, which fits 32 bits unsigned.
    return static_cast<uint8_t>((sample * 255u + 32767u) / 65535u);
  }
  // The division is exact for 1, 2, 4 and 8 bits, because 255 is a multiple of 1, 3, 15 and 255.
  // Sample 2 of 2 bits gives 510 / 3 = 170.
  return static_cast<uint8_t>(sample * 255u / ((1u << depth) - 1));
}

// `transparency` must stay false for the two colour types with an alpha channel: PNG allows no
// tRNS there, and SpecOf would count their channels wrongly.
struct Kind {
  const char* name;
  int colourType;
  int bitDepth;
  bool transparency;  // tRNS
};

// The 16 by 16 image in `kind`, and the 8-bit RGBA it must read as.
PngLayout SpecOf(const Kind& kind, bool interlaced, std::vector<uint8_t>& rgba) {
  PngLayout layout;
  layout.width = 16;
  layout.height = 16;
  layout.bitDepth = kind.bitDepth;
  layout.colourType = kind.colourType;
  layout.interlaced = interlaced;
  const int depth = kind.bitDepth;
  rgba.assign(4 * 256, 0);
  // A palette holds as many colours as the index can name: 2 at 1 bit, 16 at 4 bits, 256 at 8.
  const int entries = std::min(256, 1 << depth);
  if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int k = 0; k < entries; ++k) {
      // Palette colours are 8 bits a channel whatever the depth of the index, so they need no
      // SampleOf or EightBitsOf.
      layout.palette.push_back({RedOf(k), GreenOf(k), BlueOf(k)});
      if (kind.transparency) layout.paletteAlpha.push_back(AlphaOf(k));
    }
  }
  const int transparentPixel = 5;
  for (int i = 0; i < 256; ++i) {
    uint8_t* out = rgba.data() + 4 * i;
    switch (kind.colourType) {
      case PNG_COLOR_TYPE_PALETTE: {
        // Small palettes repeat along the image: at 4 bits, pixel 18 uses entry 2.
        const int index = i % entries;
        layout.samples.push_back(static_cast<uint16_t>(index));
        out[0] = RedOf(index);
        out[1] = GreenOf(index);
        out[2] = BlueOf(index);
        out[3] = kind.transparency ? AlphaOf(index) : 255;
        break;
      }
      case PNG_COLOR_TYPE_GRAY:
      case PNG_COLOR_TYPE_GRAY_ALPHA: {
        const uint16_t grey = SampleOf(RedOf(i), depth);
        layout.samples.push_back(grey);
        // What is expected is worked out from the stored sample, not from the colour it began as,
        // because shallow depths lose bits. Pixel 100 at 4 bits is stored as 6 and must read as
        // 102.
        out[0] = out[1] = out[2] = EightBitsOf(grey, depth);
        out[3] = 255;
        if (kind.colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
          layout.samples.push_back(SampleOf(AlphaOf(i), depth));
          out[3] = EightBitsOf(SampleOf(AlphaOf(i), depth), depth);
        }
        break;
      }
      default: {
        // The order of this list is the order of the channels in the file, and alpha, when there
        // is one, must be added after it.
        for (const uint8_t v : {RedOf(i), GreenOf(i), BlueOf(i)}) {
          layout.samples.push_back(SampleOf(v, depth));
        }
        out[0] = EightBitsOf(SampleOf(RedOf(i), depth), depth);
        out[1] = EightBitsOf(SampleOf(GreenOf(i), depth), depth);
        out[2] = EightBitsOf(SampleOf(BlueOf(i), depth), depth);
        out[3] = 255;
        if (kind.colourType == PNG_COLOR_TYPE_RGB_ALPHA) {
          layout.samples.push_back(SampleOf(AlphaOf(i), depth));
          out[3] = EightBitsOf(SampleOf(AlphaOf(i), depth), depth);
        }
        break;
      }
    }
  }
  // A palette's tRNS gives an alpha for each entry and is dealt with above. For grey and RGB it
  // names one colour that becomes transparent.
  if (kind.transparency && kind.colourType != PNG_COLOR_TYPE_PALETTE) {
    // The samples of one pixel; every pixel with just those is transparent.
    const std::size_t channels = kind.colourType == PNG_COLOR_TYPE_GRAY ? 1 : 3;
    // The colour is that of pixel 5. In 8-bit and 16-bit images no other pixel shares it, but in
    // 2-bit grey pixels 0 to 63 all have sample 0, so all 64 become transparent.
    layout.transparentSample.assign(layout.samples.begin() + channels * transparentPixel,
                                    layout.samples.begin() + channels * (transparentPixel + 1));
    for (int i = 0; i < 256; ++i) {
      // The comparison uses the samples at full depth, as PNG requires, not the 8-bit values they
      // read as.
      if (std::equal(layout.transparentSample.begin(), layout.transparentSample.end(),
                     layout.samples.begin() + channels * i)) {
        // Only alpha is cleared. The reader is expected to keep the colour under it.
        rgba[4 * i + 3] = 0;
      }
    }
  }
  return layout;
}

// Chunks that say how the samples are to be shown. A paint program's colour
// picker shows the stored samples whatever they say, and so must the reader.
struct ColourChunks {
  const char* name;
  std::string chunks;
};

// The first entry adds nothing and so is the baseline; all the others must give the same pixels.
// The strings with zero bytes are built with an explicit length, as a plain literal would end at
// the first zero. The iCCP data is well compressed but its 600 letters are no real profile, so a
// reader that insisted on parsing it would fail.
std::vector<ColourChunks> EveryColourChunks() {
  return {
      {"no colour chunk", ""},
      {"sRGB", PngChunk("sRGB", std::string(1, '\0'))},
      {"gAMA 1.0 and cHRM",
       PngChunk("gAMA", BigEndian({100000})) +
           PngChunk("cHRM", BigEndian({31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000}))},
      {"gAMA 0.2", PngChunk("gAMA", BigEndian({20000}))},
      {"iCCP", PngChunk("iCCP", std::string("profile\0\0", 9) + Deflated(std::string(600, 'p')))},
  };
}

// Each kind is read plain and interlaced, and with each set of colour chunks, against one
// expectation that depends on neither. A reader that applied gamma or a profile, or put the passes
// together wrongly, fails under a trace that names the combination.
TEST(PngRead, EveryKindGivesItsStoredSamplesAsEightBits) {
  const Kind kinds[] = {
      {"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, false},
      {"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2, false},
      {"grey 4-bit", PNG_COLOR_TYPE_GRAY, 4, false},
      {"grey 8-bit", PNG_COLOR_TYPE_GRAY, 8, false},
      {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, false},
      {"grey 2-bit with tRNS", PNG_COLOR_TYPE_GRAY, 2, true},
      {"grey 8-bit with tRNS", PNG_COLOR_TYPE_GRAY, 8, true},
      {"grey 16-bit with tRNS", PNG_COLOR_TYPE_GRAY, 16, true},
      {"grey and alpha 8-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
      {"grey and alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
      {"RGB 8-bit", PNG_COLOR_TYPE_RGB, 8, false},
      {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, false},
      {"RGB 8-bit with tRNS", PNG_COLOR_TYPE_RGB, 8, true},
      {"RGB 16-bit with tRNS", PNG_COLOR_TYPE_RGB, 16, true},
      {"RGBA 8-bit", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
      {"RGBA 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
      {"palette 1-bit", PNG_COLOR_TYPE_PALETTE, 1, false},
      {"palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2, false},
      {"palette 4-bit", PNG_COLOR_TYPE_PALETTE, 4, false},
      {"palette 8-bit", PNG_COLOR_TYPE_PALETTE, 8, false},
      {"palette 4-bit with tRNS", PNG_COLOR_TYPE_PALETTE, 4, true},
      {"palette 8-bit with tRNS", PNG_COLOR_TYPE_PALETTE, 8, true},
  };
  for (const Kind& kind : kinds) {
    for (const bool interlaced : {false, true}) {
      for (const ColourChunks& colour : EveryColourChunks()) {
        SCOPED_TRACE(std::string(kind.name) + (interlaced ? ", interlaced, " : ", ") + colour.name);
        std::vector<uint8_t> expected;
        // SpecOf fills `expected` as it builds the layout, so this line must come before any
        // comparison.
        const std::string png =
            WithChunksAfterIhdr(WritePng(SpecOf(kind, interlaced, expected)), colour.chunks);
        RgbaImage decoded;
        std::string fault;
        ASSERT_TRUE(
            DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), decoded, fault))
            << fault;
        EXPECT_EQ(decoded.width, 16);
        EXPECT_EQ(decoded.height, 16);
        // This has to stop the test on failure, since the loop below indexes both buffers by the
        // same offsets.
        ASSERT_EQ(decoded.pixels.size(), expected.size());
        int wrong = 0;
        for (std::size_t i = 0; i < expected.size(); i += 4) {
          // The counter stands after &&, so it goes up only for a wrong pixel. Every wrong pixel
          // is counted, but only the first three are printed.
          if (!std::equal(expected.begin() + i, expected.begin() + i + 4,
                          decoded.pixels.begin() + i) &&
              wrong++ < 3) {
            // `i` counts bytes: 4 to a pixel and 64 to a row of 16. The unary plus makes the
            // samples print as numbers instead of characters.
            ADD_FAILURE() << "pixel (" << i / 4 % 16 << ", " << i / 64 << ") is "
                          << +decoded.pixels[i] << "," << +decoded.pixels[i + 1] << ","
                          << +decoded.pixels[i + 2] << "," << +decoded.pixels[i + 3]
                          << " instead of " << +expected[i] << "," << +expected[i + 1] << ","
                          << +expected[i + 2] << "," << +expected[i + 3];
          }
        }
        EXPECT_EQ(wrong, 0) << "pixels wrong";
      }
    }
  }
}

// Four colours in a pattern that interlacing spreads over every pass, as
// 8-bit samples and as their 16-bit twins (v * 257): both give the same
// tiles, colour c where the pattern has c.
TEST(PngRead, SixteenBitGivesTheTilesOfItsEightBitTwin) {
  // Used both for the expected tile and for the image, so the two cannot drift apart. For (1, 1)
  // it gives 5 % 4 = 1.
  const auto colourAt = [](int x, int y) { return (x + 3 * y + x * y) % 4; };
  // Only tile 0 is drawn; the others stay as a new CharSet has them, and the comparison at the end
  // covers them too.
  CharSet expected;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) SetPixel(expected, 0, x, y, colourAt(x, y));
  }
  struct Colours {
    const char* name;
    int colourType;
    Rgb colours[4];  // lightest first
  };
  // The position of a colour is the pixel value it must turn into, so each list has to stay in
  // order of falling brightness.
  const Colours palettes[] = {
      {"greys", PNG_COLOR_TYPE_GRAY, {{255, 255, 255}, {170, 170, 170}, {85, 85, 85}, {0, 0, 0}}},
      {"colours", PNG_COLOR_TYPE_RGB, {{255, 255, 0}, {0, 170, 255}, {170, 0, 85}, {0, 0, 85}}},
  };
  for (const Colours& colours : palettes) {
    for (const int depth : {8, 16}) {
      for (const bool interlaced : {false, true}) {
        for (const ColourChunks& chunks : EveryColourChunks()) {
          SCOPED_TRACE(std::string(colours.name) + ", " + std::to_string(depth) + "-bit" +
                       (interlaced ? ", interlaced, " : ", ") + chunks.name);
          PngLayout layout;
          layout.bitDepth = depth;
          layout.colourType = colours.colourType;
          layout.interlaced = interlaced;
          // Multiplying by 257 repeats the byte: 170 (0xAA) becomes 43690 (0xAAAA).
          const int scale = depth == 16 ? 257 : 1;
          for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
              const Rgb& c = colours.colours[colourAt(x, y)];
              layout.samples.push_back(static_cast<uint16_t>(c.r * scale));
              if (colours.colourType == PNG_COLOR_TYPE_RGB) {
                layout.samples.push_back(static_cast<uint16_t>(c.g * scale));
                layout.samples.push_back(static_cast<uint16_t>(c.b * scale));
              }
            }
          }
          const std::string png = WithChunksAfterIhdr(WritePng(layout), chunks.chunks);
          RgbaImage image;
          // The set starts out full of random tiles so that anything the import failed to replace
          // shows up in SameSet.
          CharSet set = RandomSet(5);
          int tiles = 0;
          std::string fault;
          // The image is turned into tiles only if it decoded, so `fault` belongs to the step that
          // failed.
          ASSERT_TRUE(
              DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), image, fault) &&
              SetFromImage(image, std::nullopt, set, tiles, fault))
              << fault;
          EXPECT_EQ(tiles, 1);
          EXPECT_TRUE(SameSet(set, expected));
        }
      }
    }
  }
}

// --- Crafted files ----------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through the macro tested first. The #if
// is nested because a preprocessor without __has_feature could not parse the call, even behind a
// defined() in the same condition.
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif
#else
constexpr bool kUnderAsan = false;
#endif

// What reading a crafted file may cost: far more than the reader needs, far
// less than what the files once made it spend.
constexpr rlim_t kMaxCpuSeconds = 3;
// In KiB, the unit /proc/self/status uses: 8 << 10 is 8192 KiB, or 8 MiB.
constexpr long kMaxPeakGrowthKiB = 8 << 10;

// What the crafted files' checkerboard reads as.
std::vector<uint8_t> CheckerRgba() {
  std::vector<uint8_t> rgba = FilledRgba(8, 8, {0, 0, 0});
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The squares with an odd x + y are white, so the top left one is black. The palette tests
      // build on this: black is their index 0.
      if ((x + y) % 2) PutRgba(rgba, 8, x, y, {255, 255, 255});
    }
  }
  return rgba;
}

// `field` must include the colon, as in "VmHWM:", because the number is parsed right after it;
// atol skips the blanks and stops at the unit. The result is -1 when the file cannot be opened or
// has no such line.
long StatusKiB(const char* field) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, field, std::strlen(field)) == 0) {
      kib = std::atol(line + std::strlen(field));
    }
  }
  std::fclose(status);
  return kib;
}

// In the child: CPU time capped (the kernel ends the child past the cap
// with SIGXCPU, signal 24) and, except under ASan, whose shadow memory takes
// terabytes of address space, the address space too, so that a runaway
// cannot take the machine's memory. The cap leaves room for one allocation
// of 2 GiB to succeed and so show in the peak resident size, rather than
// fail quietly. That peak is set back to the current size.
std::string LimitThisProcess() {
  // Reaching the soft limit sends SIGXCPU; the hard limit, one second later, kills a child that
  // survived it.
  const rlimit cpu{kMaxCpuSeconds, kMaxCpuSeconds + 1};
  // A child ended by a limit should leave no core file behind.
  const rlimit noCore{0, 0};
  if (setrlimit(RLIMIT_CPU, &cpu) != 0 || setrlimit(RLIMIT_CORE, &noCore) != 0) {
    return "setrlimit failed";
  }
  if (!kUnderAsan) {
    // The limit counts everything already mapped, so it is set 3 GiB above the present size. A
    // fixed figure would depend on how much the test program itself maps.
    const rlim_t bytes = static_cast<rlim_t>(StatusKiB("VmSize:")) * 1024 + (rlim_t{3} << 30);
    const rlimit space{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &space) != 0) return "setrlimit(RLIMIT_AS) failed";
  }
  // Writing 5 here makes Linux set VmHWM back to the current resident size. Without it, memory
  // used earlier in the process could hide what the reader takes.
  std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
  // The text is buffered and reaches the kernel only when the file is closed, so a refusal may
  // show up only in the result of fclose.
  if (clear == nullptr || std::fputs("5", clear) < 0 || std::fclose(clear) != 0) {
    return "cannot reset the peak resident size";
  }
  return "";
}

// Each crafted file once cost the reader minutes or gigabytes. Read in a
// child under the limits, as the converter reads it, each must be read
// right, or refused, at little cost.
TEST(PngRead, CraftedFilesCostLittleTimeAndMemory) {
  // Limits and the peak size belong to a process, so each file gets a child of its own: one costly
  // file then cannot spoil the figures of the next or end the test run.
  for (const CraftedPng& c : CraftedPngs()) {
    SCOPED_TRACE(c.name);
    const ChildResult result = RunInChild(ChildSetup::kAsIs, 60, [&c] {
      ChildChecks checks;
      // Without its limits the child must not go on to read the file.
      if (!checks.Check(LimitThisProcess().empty(), "cannot limit the child")) {
        return checks.failures;
      }
      // Taken after the peak was reset and with the file's bytes already in memory, so the
      // difference is what the reading itself added.
      const long before = StatusKiB("VmHWM:");
      RgbaImage image;
      std::string fault;
      const bool ok = ReadAsTheConverterDoes(c.bytes, image, fault);
      const long grown = StatusKiB("VmHWM:") - before;
      checks.Check(grown < kMaxPeakGrowthKiB,
                   "the peak resident size grew by " + std::to_string(grown) + " KiB");
      // A file that cannot be read must be refused for the stated reason; any other fault, or
      // success, counts as a failure.
      if (!c.readable) {
        checks.Check(!ok && fault == "a damaged PNG image (cut short)",
                     "fault: " + (ok ? "none" : fault));
      } else if (checks.Check(ok, "fault: " + fault)) {
        checks.Check(image.width == 8 && image.height == 8 && image.pixels == CheckerRgba(),
                     "not the checkerboard");
      }
      return checks.failures;
    });
    EXPECT_CHILD_PASSED(result);
  }
}

// --- What is read, and what is not --------------------------------------

// The old reader took an image whose rows were all there whatever followed
// them, and the converter still does, reading nothing after the last row.
TEST(PngRead, NothingAfterTheLastRowIsRead) {
  // A complete image but for IEND: the signature, the header and one IDAT with all the rows. Each
  // case appends something different to it.
  const std::string image = PngSignature() + IhdrChunk(8, 8, 8, PNG_COLOR_TYPE_GRAY) +
                            PngChunk("IDAT", Deflated(CheckerRows()));
  std::string badCrc = PngChunk("IDAT", "more");
  // A chunk ends with its CRC, so flipping one bit of the last byte spoils the CRC and leaves the
  // data alone.
  badCrc.back() ^= 1;
  // The chunk longer than the file claims 1000 bytes and has 3. The bad CRC is accepted here only
  // because that IDAT comes after the one with the rows; FaultsSayWhatIsWrong has the opposite
  // case.
  const std::pair<const char*, std::string> cases[] = {
      {"IEND", image + PngChunk("IEND", "")},
      {"nothing", image},
      {"bytes that are no chunk", image + "garbage"},
      {"a chunk longer than the file", image + BigEndian({1000}) + "tEXtabc"},
      {"an unknown critical chunk", image + PngChunk("ABCD", "") + PngChunk("IEND", "")},
      {"an IDAT with a bad CRC", image + badCrc + PngChunk("IEND", "")},
      {"an IDAT of damaged data", image + PngChunk("IDAT", "\xff\xff") + PngChunk("IEND", "")},
  };
  for (const auto& [what, png] : cases) {
    RgbaImage decoded;
    std::string fault;
    EXPECT_TRUE(DecodePng(reinterpret_cast<const uint8_t*>(png.data()), png.size(), decoded, fault))
        << "followed by " << what << ": " << fault;
    EXPECT_EQ(decoded.pixels, CheckerRgba()) << "followed by " << what;
  }
}

// A palette image's squares as read: index 0 (black) transparent when
// `transparentBlack`, and white where the index is past the end of PLTE,
// so that a read that blackened them would show.
TEST(PngRead, PaletteIndicesAndTransparencyAreHeldToTheirChunks) {
  // One byte of tRNS makes entry 0 fully transparent; entries past the end of tRNS stay opaque, so
  // white does not change.
  const std::string noBlack = PngChunk("tRNS", std::string(1, '\0'));
  struct Case {
    const char* what;
    std::string png;
    bool transparentBlack;
  };
  // As the labels show, the arguments are the bit depth, the number of colours in PLTE and the
  // index of the light squares. Each plain case uses the highest index allowed, one below the
  // refusals further down.
  const Case readable[] = {
      {"8-bit, the last of 2 colours", PaletteCheckerPng(8, 2, 1), false},
      {"8-bit, the last of 256", PaletteCheckerPng(8, 256, 255), false},
      {"4-bit, the last of 16", PaletteCheckerPng(4, 16, 15), false},
      {"2-bit, the last of 4", PaletteCheckerPng(2, 4, 3), false},
      {"1-bit, the last of 2", PaletteCheckerPng(1, 2, 1), false},
      {"tRNS", PaletteCheckerPng(8, 2, 1, noBlack), true},
      // Chunks that are skipped are not read, so their CRC is not either.
      {"skipped chunks with bad CRCs",
       PaletteCheckerPng(8, 2, 1,
                         WithBadCrc(PngChunk("tEXt", std::string("a\0b", 3))) +
                             WithBadCrc(PngChunk("gAMA", BigEndian({45455}))) +
                             WithBadCrc(PngChunk("prVt", "private"))),
       false},
      {"tRNS, then a skipped chunk with a bad CRC",
       PaletteCheckerPng(8, 2, 1, noBlack + WithBadCrc(PngChunk("bKGD", std::string(1, '\1')))),
       true},
  };
  for (const Case& c : readable) {
    std::vector<uint8_t> expected = CheckerRgba();
    // `i` walks over the alpha bytes, and i - 1 is the blue of the same pixel, which is 0 only in
    // the black squares. Without `transparentBlack` the loop does not run at all.
    for (std::size_t i = 3; c.transparentBlack && i < expected.size(); i += 4) {
      if (expected[i - 1] == 0) expected[i] = 0;
    }
    RgbaImage decoded;
    std::string fault;
    EXPECT_TRUE(ReadAsTheConverterDoes(c.png, decoded, fault)) << c.what << ": " << fault;
    EXPECT_EQ(decoded.pixels, expected) << c.what;
  }
  struct Refused {
    const char* what;
    std::string png;
    const char* fault;
  };
  // Two files are spliced together. Offset 33 is the end of IHDR, and a PLTE of 2 colours takes 12
  // + 6 = 18 bytes, so the substr at 33 + 18 drops the good PLTE and the bad one takes its place.
  // The interlaced case swaps only the header.
  const Refused refused[] = {
      {"tRNS with a bad CRC", PaletteCheckerPng(8, 2, 1, WithBadCrc(noBlack)),
       "a damaged PNG image (tRNS: CRC error)"},
      {"PLTE with a bad CRC",
       PngSignature() + IhdrChunk(8, 8, 8, PNG_COLOR_TYPE_PALETTE) +
           WithBadCrc(PngChunk("PLTE", std::string("\0\0\0\xff\xff\xff", 6))) +
           PaletteCheckerPng(8, 2, 1).substr(33 + 18),
       "a damaged PNG image (PLTE: CRC error)"},
      {"8-bit, index 2 of 2 colours", PaletteCheckerPng(8, 2, 2),
       "a damaged PNG image (palette index 2 is past the end of PLTE, which holds 2 colours)"},
      {"8-bit, index 255 of 16", PaletteCheckerPng(8, 16, 255),
       "a damaged PNG image (palette index 255 is past the end of PLTE, which holds 16 colours)"},
      {"4-bit, index 15 of 15", PaletteCheckerPng(4, 15, 15),
       "a damaged PNG image (palette index 15 is past the end of PLTE, which holds 15 colours)"},
      {"2-bit, index 3 of 3", PaletteCheckerPng(2, 3, 3),
       "a damaged PNG image (palette index 3 is past the end of PLTE, which holds 3 colours)"},
      {"1-bit, index 1 of 1", PaletteCheckerPng(1, 1, 1),
       "a damaged PNG image (palette index 1 is past the end of PLTE, which holds 1 colour)"},
      {"interlaced, index 2 of 2",
       PngSignature() + IhdrChunk(8, 8, 8, PNG_COLOR_TYPE_PALETTE, 1) +
           PaletteCheckerPng(8, 2, 2).substr(33),
       "a damaged PNG image (palette index 2 is past the end of PLTE, which holds 2 colours)"},
  };
  for (const Refused& c : refused) {
    RgbaImage decoded;
    std::string fault;
    EXPECT_FALSE(ReadAsTheConverterDoes(c.png, decoded, fault)) << c.what;
    // The whole text is compared, down to "1 colour" against "2 colours", so rewording a message
    // in the reader means changing it here.
    EXPECT_EQ(fault, c.fault) << c.what;
  }
}

TEST(PngRead, FaultsSayWhatIsWrong) {
  // `head` is 33 bytes. Cut at 30 it still holds the width and height, but only one byte of the
  // IHDR's CRC.
  const std::string head = PngSignature() + IhdrChunk(8, 8, 8, PNG_COLOR_TYPE_GRAY);
  const std::string rows = Deflated(CheckerRows());
  const std::string end = PngChunk("IEND", "");
  std::string badCrc = PngChunk("IDAT", rows);
  badCrc.back() ^= 1;
  struct Case {
    const char* what;
    std::string png;
    const char* fault;
  };
  // A row is a filter byte and 8 pixels, 9 bytes, so 40 bytes are four rows and part of a fifth.
  // 2049 is one pixel wider than the 256-column image the converter writes in the first test.
  // Texts such as "Image width exceeds user limit in IHDR" are libpng's own, so another libpng
  // might word them differently.
  const Case cases[] = {
      {"empty", "", "not a readable PNG image (cut short)"},
      {"half a signature", PngSignature().substr(0, 4), "not a readable PNG image (cut short)"},
      {"no PNG", "GIF89a", "not a readable PNG image (Not a PNG file)"},
      {"IHDR cut short", head.substr(0, 30), "a damaged PNG image (cut short)"},
      {"IDAT cut short", head + PngChunk("IDAT", rows).substr(0, 20),
       "a damaged PNG image (cut short)"},
      {"no IHDR first", PngSignature() + PngChunk("tEXt", "a\0b") + head.substr(8),
       "not a readable PNG image (IHDR is not its first chunk)"},
      {"too few rows", head + PngChunk("IDAT", Deflated(CheckerRows().substr(0, 40))) + end,
       "a damaged PNG image (its image data ends before its last row)"},
      {"damaged image data", head + PngChunk("IDAT", "\x78\x9c\xff\xff\xff\xff") + end,
       "a damaged PNG image (its image data ends before its last row)"},
      {"bad IDAT CRC", head + badCrc + end, "a damaged PNG image (IDAT: CRC error)"},
      {"2049 pixels wide",
       PngSignature() + IhdrChunk(2049, 8, 8, PNG_COLOR_TYPE_GRAY) + PngChunk("IDAT", rows) + end,
       "not a readable PNG image (Image width exceeds user limit in IHDR)"},
  };
  for (const Case& c : cases) {
    RgbaImage decoded;
    std::string fault;
    EXPECT_FALSE(ReadAsTheConverterDoes(c.png, decoded, fault)) << c.what;
    EXPECT_EQ(fault, c.fault) << c.what;
  }
}

}  // namespace
