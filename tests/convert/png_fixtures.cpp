// PNG images written through libpng for the converter's tests.
#include "png_fixtures.h"

#include <gtest/gtest.h>
#include <png.h>

std::string MakeRgbaPng(int width, int height, const std::vector<uint8_t>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr));
  std::string png(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr))
      << image.message;
  png.resize(size);
  return png;
}

std::vector<uint8_t> FilledRgba(int width, int height, Rgb colour) {
  std::vector<uint8_t> rgba(4 * static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = colour.r;
    rgba[i + 1] = colour.g;
    rgba[i + 2] = colour.b;
    rgba[i + 3] = 255;
  }
  return rgba;
}

void PutRgba(std::vector<uint8_t>& rgba, int width, int x, int y, Rgb colour, uint8_t alpha) {
  uint8_t* pixel = rgba.data() + 4 * (static_cast<std::size_t>(y) * width + x);
  pixel[0] = colour.r;
  pixel[1] = colour.g;
  pixel[2] = colour.b;
  pixel[3] = alpha;
}
