// PNG through libpng's full interface, whose errors arrive by longjmp: each
// function that calls setjmp holds nothing with a destructor. Reading feeds
// the file to libpng's progressive reader under limits, so that what a small
// file can make it allocate or inflate stays small; writing needs the full
// interface for 2-bit greyscale.
#include "convert/png_io.h"

#include "convert/png_chunks.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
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

// --- Reading ----------------------------------------------------------------

// A set is at most 256 tiles, so neither side of its image is longer than
// 256 tiles of 8 pixels.
constexpr png_uint_32 kMaxSidePixels = 2048;
// PLTE and tRNS, the only chunks kept, take under 1 KiB. Should libpng keep
// another (text, were it not skipped), these bound how far it inflates one
// and how many it keeps.
constexpr png_alloc_size_t kChunkMallocMaxBytes = 64 << 10;
constexpr png_uint_32 kChunkCacheMax = 8;
// After the last row libpng inflates only until it meets more data, and only
// within the piece it was given: small pieces keep that short.
constexpr std::size_t kPieceBytes = 4096;

// The ancillary chunks libpng knows but tRNS. None of them changes a pixel
// as the converter reads it: colours are the stored samples, so the
// colour-space chunks have no say, and inflating text costs time and memory
// for nothing. Feed gives libpng none of them; should one reach it all the
// same, libpng skips it unread, as it does chunks it does not know.
constexpr png_byte kSkippedChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
    "sBIT\0sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";

// Where the pixels of a row sit in the image. An interlaced image comes in
// Adam7's seven passes, each row holding only its pass's pixels; they are
// placed here rather than by libpng's interlace handling.
struct Pass {
  png_uint_32 left;
  png_uint_32 top;
  png_uint_32 xStep;
  png_uint_32 yStep;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kNotInterlaced = {0, 0, 1, 1};

// Pixels of a pass in a row or column of `size`.
png_uint_32 PassExtent(png_uint_32 size, png_uint_32 start, png_uint_32 step) {
  return size > start ? (size - start + step - 1) / step : 0;
}

struct ReadContext {
  std::string* fault;
  RgbaImage* image;  // null when only the header is read
  // libpng names what is wrong with an IHDR in warnings, then fails with
  // "Invalid IHDR data": the fault gives the last name instead.
  std::string lastWarning = {};
  // Whether the first IDAT was reached: a fault from then on is damage.
  bool imageStarted = false;
  bool interlaced = false;
  // A palette image's colours as RGBA, from PLTE and tRNS, and how many
  // PLTE holds; 0 for any other image.
  int paletteSize = 0;
  std::array<uint8_t, 4 * 256> palette = {};
  std::size_t rowsExpected = 0;
  std::size_t rowsRead = 0;
};

// A fault once the file has shown itself to be a PNG is damage.
void SetReadFault(const ReadContext& context, bool damaged, const char* message) {
  *context.fault =
      std::string(damaged ? "a damaged PNG image (" : "not a readable PNG image (") + message + ")";
}

void OnReadError(png_structp png, png_const_charp message) {
  auto* context = static_cast<ReadContext*>(png_get_error_ptr(png));
  if (std::strcmp(message, "Invalid IHDR data") == 0 && !context->lastWarning.empty()) {
    message = context->lastWarning.c_str();
  }
  // A chunk whose CRC does not match was changed after it was written,
  // whichever chunk it is.
  const std::string_view text = message;
  const std::string_view crcError = "CRC error";
  const bool badCrc =
      text.size() >= crcError.size() && text.substr(text.size() - crcError.size()) == crcError;
  SetReadFault(*context, context->imageStarted || badCrc, message);
  png_longjmp(png, 1);
}

void OnReadWarning(png_structp png, png_const_charp message) {
  auto* context = static_cast<ReadContext*>(png_get_error_ptr(png));
  if (!context->imageStarted) {
    context->lastWarning = message;
  }
}

// A palette image's PLTE and tRNS as the RGBA of each index; libpng has
// checked that tRNS holds no more entries than PLTE.
void LoadPalette(png_structp png, png_infop info, ReadContext& context) {
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &colours, &count);
  png_bytep alphas = nullptr;
  int alphaCount = 0;
  if (png_get_tRNS(png, info, &alphas, &alphaCount, nullptr) == 0) {
    alphaCount = 0;
  }
  for (int k = 0; k < count; ++k) {
    uint8_t* entry = context.palette.data() + 4 * k;
    entry[0] = colours[k].red;
    entry[1] = colours[k].green;
    entry[2] = colours[k].blue;
    entry[3] = k < alphaCount ? alphas[k] : 0xff;
  }
  context.paletteSize = count;
}

// At the first IDAT, every chunk before it read: the transformations that
// make any PNG 8-bit RGBA. No gamma is ever set, so samples stay as stored.
void OnInfo(png_structp png, png_infop info) {
  auto* context = static_cast<ReadContext*>(png_get_progressive_ptr(png));
  context->imageStarted = true;
  if (context->image == nullptr) {
    png_error(png, "image data where only the header was read");
  }
  const png_byte colourType = png_get_color_type(png, info);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    // The indices come a byte each and OnRow looks them up: libpng's own
    // expansion reads an index past the end of PLTE as black, without a
    // word, and its check of the indices is not made when reading row by
    // row.
    LoadPalette(png, info, *context);
    png_set_packing(png);
  } else {
    png_set_expand(png);  // grey to 8 bits, tRNS to alpha
    // Rounds v * 255 / 65535; png_set_strip_16 would drop the low byte.
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(png, info, PNG_INFO_tRNS) == 0) {
      png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    }
  }
  png_read_update_info(png, info);
  const png_byte channels = context->paletteSize > 0 ? 1 : 4;
  if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != channels) {
    png_error(png, "no 8-bit RGBA form");
  }
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  context->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  // libpng sends no row for a pass that holds no pixel.
  context->rowsExpected = 0;
  for (int p = 0; p < (context->interlaced ? 7 : 1); ++p) {
    const Pass& pass = context->interlaced ? kAdam7[p] : kNotInterlaced;
    if (PassExtent(width, pass.left, pass.xStep) > 0) {
      context->rowsExpected += PassExtent(height, pass.top, pass.yStep);
    }
  }
  context->image->width = static_cast<int>(width);
  context->image->height = static_cast<int>(height);
  context->image->pixels.assign(4 * static_cast<std::size_t>(width) * height, 0);
}

void OnRow(png_structp png, png_bytep row, png_uint_32 rowInPass, int passNumber) {
  auto* context = static_cast<ReadContext*>(png_get_progressive_ptr(png));
  if (row == nullptr || passNumber < 0 || passNumber > 6) {
    return;
  }
  const Pass& pass = context->interlaced ? kAdam7[passNumber] : kNotInterlaced;
  RgbaImage& image = *context->image;
  const auto width = static_cast<png_uint_32>(image.width);
  const png_uint_32 y = pass.top + rowInPass * pass.yStep;
  if (y >= static_cast<png_uint_32>(image.height)) {
    png_error(png, "a row below the image");
  }
  uint8_t* line = image.pixels.data() + 4 * static_cast<std::size_t>(y) * width;
  const png_uint_32 count = PassExtent(width, pass.left, pass.xStep);
  const int paletteSize = context->paletteSize;
  if (paletteSize == 0) {
    for (png_uint_32 i = 0; i < count; ++i) {
      std::memcpy(line + 4 * static_cast<std::size_t>(pass.left + i * pass.xStep), row + 4 * i, 4);
    }
  } else {
    for (png_uint_32 i = 0; i < count; ++i) {
      if (row[i] >= paletteSize) {
        char fact[96];
        std::snprintf(fact, sizeof fact,
                      "palette index %d is past the end of PLTE, which holds %d %s", row[i],
                      paletteSize, paletteSize == 1 ? "colour" : "colours");
        png_error(png, fact);
      }
      std::memcpy(line + 4 * static_cast<std::size_t>(pass.left + i * pass.xStep),
                  context->palette.data() + 4 * row[i], 4);
    }
  }
  ++context->rowsRead;
}

bool RowsDone(const ReadContext& context) {
  return context.imageStarted && context.rowsRead >= context.rowsExpected;
}

// Gives libpng the file in pieces, walking its chunks, the skipped ones left
// out. libpng copies a chunk that arrives in parts into a buffer that grows
// by each part, which costs the square of the chunk's size in small parts: a
// chunk other than IDAT goes whole, with the small ones before it gathered up
// to kPieceBytes. IDAT goes in pieces of kPieceBytes, and each IDAT chunk is
// all given before the next chunk is looked at: once the last row is in,
// nothing after it is inflated or even looked at (the old reader, too, took
// any file whose rows were all there). The one function here that calls
// setjmp: it holds nothing with a destructor.
bool Feed(png_structp png, png_infop info, const uint8_t* data, std::size_t size,
          ReadContext& context) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  // png_process_data only reads from its buffer.
  auto* bytes = const_cast<png_bytep>(data);
  png_process_data(png, info, bytes, std::min(size, kPngSignatureBytes));
  if (size < kPngSignatureBytes) {
    SetReadFault(context, false, "cut short");
    return false;
  }
  std::size_t at = kPngSignatureBytes;  // the next chunk
  uint32_t type = 0;
  std::size_t end = 0;
  if (context.image == nullptr) {
    const bool whole = NextPngChunk(data, size, at, type, end);
    if (whole) {
      png_process_data(png, info, bytes + at, end - at);
    } else {
      SetReadFault(context, true, "cut short");
    }
    return whole;
  }
  std::size_t fed = at;    // what is before this is libpng's, or skipped
  bool imageData = false;  // whether IDAT data waits in what is not
  for (;;) {
    const bool whole = NextPngChunk(data, size, at, type, end);
    const bool skipped = whole && !PngChunkForDecoder(type);
    if ((imageData || skipped) && at > fed) {
      png_process_data(png, info, bytes + fed, at - fed);
      fed = at;
    }
    imageData = false;
    if (RowsDone(context)) {
      return true;
    }
    if (!whole) {
      SetReadFault(context, true, "cut short");
      return false;
    }
    if (skipped) {
      fed = end;
    } else if (type == kPngIdat) {
      imageData = true;
      while (end - fed >= kPieceBytes) {
        png_process_data(png, info, bytes + fed, kPieceBytes);
        fed += kPieceBytes;
        if (RowsDone(context)) {
          return true;
        }
      }
    } else if (end - fed >= kPieceBytes || type == kPngIend) {
      png_process_data(png, info, bytes + fed, end - fed);
      fed = end;
      if (type == kPngIend) {
        SetReadFault(context, true, "its image data ends before its last row");
        return false;
      }
    }
    at = end;
  }
}

// The header alone when `image` is null, else the whole image.
bool ReadPng(const uint8_t* data, std::size_t size, RgbaImage* image, int& width, int& height,
             std::string& fault) {
  ReadContext context{&fault, image};
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnReadError, OnReadWarning);
  if (png == nullptr) {
    fault = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    fault = "out of memory";
    return false;
  }
  // The header alone is read under libpng's own limits, so that the check of
  // a set's size can say what is wrong with a larger image.
  if (image != nullptr) {
    png_set_user_limits(png, kMaxSidePixels, kMaxSidePixels);
  }
  png_set_chunk_malloc_max(png, kChunkMallocMaxBytes);
  png_set_chunk_cache_max(png, kChunkCacheMax);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);  // the unknown ones
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                              static_cast<int>(sizeof kSkippedChunks / 5));
  // An ancillary chunk that changes the pixels is held to the rule of the
  // critical ones: with a bad CRC, a tRNS would be dropped and the image
  // read as opaque.
  png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
  png_set_progressive_read_fn(png, &context, OnInfo, OnRow, nullptr);
  bool ok = Feed(png, info, data, size, context);
  if (ok && image == nullptr) {
    // Not png_get_IHDR, which checks what it returns and may longjmp.
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    ok = width > 0;
    if (!ok) {
      fault = "not a readable PNG image (IHDR is not its first chunk)";
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

}  // namespace

bool ReadPngSize(const uint8_t* data, std::size_t size, int& width, int& height,
                 std::string& fault) {
  return ReadPng(data, size, nullptr, width, height, fault);
}

bool DecodePng(const uint8_t* data, std::size_t size, RgbaImage& result, std::string& fault) {
  RgbaImage image;
  int width = 0;
  int height = 0;
  if (!ReadPng(data, size, &image, width, height, fault)) {
    return false;
  }
  result = std::move(image);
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
