// PNG through libpng. Reading uses libpng's simplified interface, which turns
// every kind of PNG into one pixel layout and reports errors as text. Writing
// needs the full interface for 2-bit greyscale; its errors arrive by longjmp,
// so the one function that calls setjmp holds nothing with a destructor.
#include "convert/png_io.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace {

struct WriteContext {
  std::string* out;
  std::string* fault;
};

void OnError(png_structp png, png_const_charp message) {
  auto* context = static_cast<WriteContext*>(png_get_error_ptr(png));
  *context->fault = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp png, png_bytep data, std::size_t length) {
  auto* context = static_cast<WriteContext*>(png_get_io_ptr(png));
  context->out->append(reinterpret_cast<const char*>(data), length);
}

void OnFlush(png_structp) {}

bool WriteRows(png_structp png, png_infop info, int width, int height, int bitDepth, int colourType,
               png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// `packed` holds the rows in PNG's own layout, `stride` bytes each.
bool Encode(int width, int height, int bitDepth, int colourType, std::vector<uint8_t>& packed,
            std::size_t stride, std::string& out, std::string& fault) {
  out.clear();
  WriteContext context{&out, &fault};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
  if (png == nullptr) {
    fault = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    fault = "out of memory";
    return false;
  }
  png_set_write_fn(png, &context, OnWrite, OnFlush);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    rows[static_cast<std::size_t>(y)] = packed.data() + stride * static_cast<std::size_t>(y);
  }
  const bool ok = WriteRows(png, info, width, height, bitDepth, colourType, rows.data());
  png_destroy_write_struct(&png, &info);
  return ok;
}

}  // namespace

bool ReadPngSize(const uint8_t* data, std::size_t size, int& width, int& height,
                 std::string& fault) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    fault = std::string("not a readable PNG image (") + image.message + ")";
    png_image_free(&image);
    return false;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  png_image_free(&image);
  return true;
}

bool DecodePng(const uint8_t* data, std::size_t size, RgbaImage& result, std::string& fault) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    fault = std::string("not a readable PNG image (") + image.message + ")";
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.pixels.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr)) {
    fault = std::string("a damaged PNG image (") + image.message + ")";
    png_image_free(&image);
    return false;
  }
  return true;
}

bool EncodeGreyPng(const GreyImage& image, std::string& out, std::string& fault) {
  const std::size_t stride = (static_cast<std::size_t>(image.width) + 3) / 4;
  std::vector<uint8_t> packed(stride * static_cast<std::size_t>(image.height), 0);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* from = image.levels.data() + static_cast<std::size_t>(y) * image.width;
    uint8_t* row = packed.data() + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < image.width; ++x) {
      // Leftmost pixel in the highest bits, as PNG packs samples.
      row[x / 4] |= static_cast<uint8_t>((from[x] & 3) << (6 - 2 * (x % 4)));
    }
  }
  return Encode(image.width, image.height, 2, PNG_COLOR_TYPE_GRAY, packed, stride, out, fault);
}

bool EncodeRgbPng(int width, int height, const uint8_t* rgb, std::string& out, std::string& fault) {
  const std::size_t stride = 3 * static_cast<std::size_t>(width);
  std::vector<uint8_t> packed(rgb, rgb + stride * static_cast<std::size_t>(height));
  return Encode(width, height, 8, PNG_COLOR_TYPE_RGB, packed, stride, out, fault);
}
