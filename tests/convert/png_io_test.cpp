// PNG through libpng: what the converter writes, read back by libpng on its
// own, and the kinds of PNG other programs write, read by the converter.
#include "convert/png_io.h"

#include <gtest/gtest.h>
#include <png.h>

#include "png_fixtures.h"
#include "support/file_test_support.h"

namespace {

uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<uint8_t>(bytes[at + k]);
  return v;
}

struct PngCase {
  const char* name;
  CharSet set;
  int columns;
};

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
    ASSERT_EQ(png.substr(12, 4), "IHDR");
    const int width = static_cast<int>(BigEndian32(png, 16));
    const int height = static_cast<int>(BigEndian32(png, 20));
    EXPECT_EQ(width, 8 * c.columns);
    EXPECT_EQ(height, 8 * (256 / c.columns));
    EXPECT_EQ(png[24], 2) << "bit depth";
    EXPECT_EQ(png[25], PNG_COLOR_TYPE_GRAY) << "colour type";

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) << image.message;

    constexpr uint8_t kGreyOf[4] = {255, 170, 85, 0};
    for (int t = 0; t < kCharCount; ++t) {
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
    if (kind.format & PNG_FORMAT_FLAG_COLORMAP) {
      // Indices into a map of the six colours, in the order first seen.
      colourMap = {255, 0,   0,   255, 0, 255, 0, 255, 0, 0, 255, 255,
                   255, 255, 255, 255, 0, 0,   0, 0,   0, 0, 0,   255};
      image.colormap_entries = 6;
      source.assign(64, 5);
      for (uint8_t k = 0; k < 5; ++k) source[k] = k;
    }
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_get_memory_size(image, size, 0, source.data(), 0,
                                                colourMap.empty() ? nullptr : colourMap.data()));
    std::string png(size, '\0');
    ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, source.data(), 0,
                                          colourMap.empty() ? nullptr : colourMap.data()))
        << image.message;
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
  const std::string cases[] = {"", "not a png at all", png.substr(0, 8), png.substr(0, 40),
                               png.substr(0, png.size() - 20)};
  for (const std::string& bytes : cases) {
    RgbaImage decoded;
    std::string fault;
    int width = 0;
    int height = 0;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const bool ok = ReadPngSize(data, bytes.size(), width, height, fault) &&
                    DecodePng(data, bytes.size(), decoded, fault);
    EXPECT_FALSE(ok) << bytes.size() << " bytes";
    EXPECT_FALSE(fault.empty()) << bytes.size() << " bytes";
  }
}

}  // namespace
