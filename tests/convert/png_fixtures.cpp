// PNG images written through libpng for the converter's tests.
#include "png_fixtures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>

std::string MakeRgbaPng(int width, int height, const std::vector<uint8_t>& rgba) {
  // libpng's simplified API wants the structure zeroed and its version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // This is a macro that takes the address of image and size itself, unlike the call below. It
  // measures the finished PNG so that the buffer can be made to fit. A row stride of 0 means rows
  // without padding.
  EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr));
  std::string png(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr))
      << image.message;
  // The write has set size to the number of bytes it really used.
  png.resize(size);
  return png;
}

std::vector<uint8_t> FilledRgba(int width, int height, Rgb colour) {
  // The cast comes first so that the product is worked out in size_t and not in int.
  std::vector<uint8_t> rgba(4 * static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = colour.r;
    rgba[i + 1] = colour.g;
    rgba[i + 2] = colour.b;
    rgba[i + 3] = 255;
  }
  return rgba;
}

// The pixel must lie inside the image, as nothing here checks it. At width 8, pixel (3, 3) starts
// at byte 4 * (3 * 8 + 3) = 108.
void PutRgba(std::vector<uint8_t>& rgba, int width, int x, int y, Rgb colour, uint8_t alpha) {
  uint8_t* pixel = rgba.data() + 4 * (static_cast<std::size_t>(y) * width + x);
  pixel[0] = colour.r;
  pixel[1] = colour.g;
  pixel[2] = colour.b;
  pixel[3] = alpha;
}

namespace {

// libpng does not allow an error handler to return, so this jumps back to the setjmp in WriteRows
// once the failure is recorded.
void OnWriteError(png_structp png, png_const_charp message) {
  ADD_FAILURE() << "libpng could not write the test image: " << message;
  png_longjmp(png, 1);
}

// The I/O pointer is the string that WritePng handed to png_set_write_fn. libpng calls this many
// times for one image, so each piece is appended.
void OnWrite(png_structp png, png_bytep data, std::size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

// Memory needs no flushing, but a null function would make libpng fall back on its own, which
// takes the I/O pointer for a FILE.
void OnFlush(png_structp) {}

// Errors arrive by longjmp: this holds nothing with a destructor.
void WriteRows(png_structp png, png_infop info, const PngLayout& layout, png_bytepp rows) {
  // Reached a second time when OnWriteError jumps. Returning normally lets WritePng free libpng's
  // structures, and the test has already failed.
  if (setjmp(png_jmpbuf(png))) {
    return;
  }
  // The header must be set first, since libpng judges the palette by its colour type and bit
  // depth.
  png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width),
               static_cast<png_uint_32>(layout.height), layout.bitDepth, layout.colourType,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A plain array, because a jump would skip a vector's destructor. The layout may give at most
  // 256 colours, which is also PNG's limit.
  png_color palette[256];
  for (std::size_t k = 0; k < layout.palette.size(); ++k) {
    palette[k] = {layout.palette[k].r, layout.palette[k].g, layout.palette[k].b};
  }
  if (!layout.palette.empty()) {
    png_set_PLTE(png, info, palette, static_cast<int>(layout.palette.size()));
  }
  png_color_16 transparent{};
  if (layout.transparentSample.size() == 1) {
    transparent.gray = layout.transparentSample[0];
  } else if (layout.transparentSample.size() == 3) {
    transparent.red = layout.transparentSample[0];
    transparent.green = layout.transparentSample[1];
    transparent.blue = layout.transparentSample[2];
  }
  // One call serves both kinds: a palette image uses the alpha list, the others use the single
  // transparent colour. Palette entries past the end of the list are opaque.
  if (!layout.paletteAlpha.empty() || !layout.transparentSample.empty()) {
    png_set_tRNS(png, info, layout.paletteAlpha.data(),
                 static_cast<int>(layout.paletteAlpha.size()), &transparent);
  }
  png_write_info(png, info);
  // With this, libpng picks the pixels of each Adam7 pass itself, so the rows are passed whole and
  // in plain order even for an interlaced image.
  png_set_interlace_handling(png);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
}

int Channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    // Grey, and palette images, where the index is the one sample.
    default:
      return 1;
  }
}

}  // namespace

std::string WritePng(const PngLayout& layout) {
  // Packed as PNG stores samples: big-endian when 16 bits, the leftmost in
  // the highest bits when fewer than 8.
  const std::size_t perRow = static_cast<std::size_t>(layout.width) * Channels(layout.colourType);
  // Rows begin on a whole byte, so the bits are rounded up: five 2-bit samples are 10 bits and
  // take 2 bytes.
  const std::size_t stride = (perRow * layout.bitDepth + 7) / 8;
  EXPECT_EQ(layout.samples.size(), perRow * layout.height) << "samples for the image";
  std::vector<uint8_t> packed(stride * layout.height, 0);
  for (int y = 0; y < layout.height; ++y) {
    uint8_t* row = packed.data() + stride * y;
    // The second condition keeps a list that is too short from being read past its end; the
    // samples it lacks stay 0.
    for (std::size_t i = 0; i < perRow && perRow * y + i < layout.samples.size(); ++i) {
      const uint16_t v = layout.samples[perRow * y + i];
      if (layout.bitDepth == 16) {
        row[2 * i] = static_cast<uint8_t>(v >> 8);
        row[2 * i + 1] = static_cast<uint8_t>(v);
      } else if (layout.bitDepth == 8) {
        row[i] = static_cast<uint8_t>(v);
      } else {
        const std::size_t bit = i * layout.bitDepth;
        // For 2-bit samples, sample 5 starts at bit 10: byte 1, shifted left by 8 - 2 - 2 = 4. The
        // OR relies on the zeroed buffer, and a sample too large for its depth would spill into
        // its neighbour.
        row[bit / 8] |= static_cast<uint8_t>(v << (8 - layout.bitDepth - bit % 8));
      }
    }
  }
  // These point into packed, which must stay alive and unresized until WriteRows is done.
  std::vector<png_bytep> rows(layout.height);
  for (int y = 0; y < layout.height; ++y) {
    rows[y] = packed.data() + stride * y;
  }
  std::string png;
  png_structp write =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnWriteError, nullptr);
  png_infop info = png_create_info_struct(write);
  png_set_write_fn(write, &png, OnWrite, OnFlush);
  WriteRows(write, info, layout, rows.data());
  png_destroy_write_struct(&write, &info);
  return png;
}

std::string WithChunksAfterIhdr(const std::string& png, const std::string& chunks) {
  // The 8-byte signature, then the IHDR chunk: 4 bytes of length, 4 of type, 13 of data and 4 of
  // checksum.
  constexpr std::size_t kIhdrEnd = 8 + 25;
  // The chunks go in as they are, so they must bring their own lengths and checksums.
  return png.substr(0, kIhdrEnd) + chunks + png.substr(kIhdrEnd);
}
