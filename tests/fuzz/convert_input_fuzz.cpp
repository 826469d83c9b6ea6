// Fuzzes the converter's input side with any bytes as a file, read as each
// form it reads: a set file, raw tiles and a PNG image, through the bounded
// reader. None may crash, read out of bounds or take much memory (make fuzz
// runs it under a malloc limit, so an allocation bomb fails the run); the
// set file and raw tiles must be accepted exactly when their rules say so,
// with exactly the file's bytes, and a refusal must say why. A PNG is read
// also as 8x16 sprites in a palette.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "charset/charset.h"
#include "convert/convert.h"

namespace {

const std::string& FuzzFile() {
  static const std::string path = [] {
    char dir[] = "/tmp/quarnel-convert-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    return std::string(dir) + "/input";
  }();
  return path;
}

// The set file's header with its letters in either case, written out here
// rather than taken from the code under test.
bool HeaderMatches(const uint8_t* data, size_t size) {
  static const char kHeader[] = "GAME BOY 8X8 CHARACTER SET IMAGE FILE.\r\n\x1a";
  if (size < sizeof kHeader) return false;
  for (size_t i = 0; i < sizeof kHeader; ++i) {
    const unsigned char b = data[i];
    const unsigned char upper = (b >= 'a' && b <= 'z') ? b - 0x20 : b;
    if (upper != static_cast<unsigned char>(kHeader[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = FuzzFile();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();

  const ConvertOptions options;
  for (const Format format : {Format::kSet, Format::kRaw, Format::kPng}) {
    CharSet set;
    std::memset(set.bytes, 0xA5, sizeof set.bytes);
    int tileCount = -1;
    std::string fault;
    const bool ok = ReadSet(path, format, options, set, tileCount, fault);
    if (!ok && fault.empty()) std::abort();  // a refusal always says why
    if (ok && (tileCount < 1 || tileCount > kCharCount)) std::abort();
    if (format == Format::kSet) {
      const bool expected = HeaderMatches(data, size) && size >= 42 + kCharSetBytes;
      if (ok != expected) std::abort();
      if (ok && std::memcmp(set.bytes, data + 42, kCharSetBytes) != 0) std::abort();
    } else if (format == Format::kRaw) {
      const bool expected = size > 0 && size % kCharBytes == 0 && size <= kCharSetBytes;
      if (ok != expected) std::abort();
      if (ok) {
        if (tileCount != static_cast<int>(size / kCharBytes)) std::abort();
        if (std::memcmp(set.bytes, data, size) != 0) std::abort();
        for (size_t i = size; i < kCharSetBytes; ++i) {
          if (set.bytes[i] != 0) std::abort();  // tiles the file did not hold are blank
        }
      }
    }
  }
  // A PNG read as 8x16 pairs in a palette's colours: the same bounds, and a
  // refusal that says why.
  ConvertOptions sprites;
  sprites.order = TileOrder::kPairs;
  sprites.palette = kGbStudioPalette;
  CharSet set;
  int tileCount = -1;
  std::string fault;
  const bool ok = ReadSet(path, Format::kPng, sprites, set, tileCount, fault);
  if (!ok && fault.empty()) std::abort();
  if (ok && (tileCount < 2 || tileCount > kCharCount || tileCount % 2 != 0)) std::abort();
  return 0;
}
