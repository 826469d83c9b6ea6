// Fuzzes the set-file reader with any bytes as a file: it must never crash or
// read out of bounds, must succeed exactly when the header matches (letters
// compared without regard to case) and 4,096 bytes follow, and must leave the
// set untouched whenever it fails.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "charset/charset.h"
#include "files/set_file.h"

namespace {

std::string& FuzzFile() {
  static std::string path = [] {
    char dir[] = "/tmp/quarnel-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    return std::string(dir) + "/input.qnl";
  }();
  return path;
}

unsigned char Fold(unsigned char b) { return (b >= 'a' && b <= 'z') ? b - 0x20 : b; }

bool HeaderMatches(const uint8_t* data, size_t size) {
  if (size < kSetFileHeaderBytes) return false;
  for (size_t i = 0; i < kSetFileHeaderBytes; ++i) {
    if (Fold(data[i]) != Fold(static_cast<unsigned char>(SetFileHeader[i]))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = FuzzFile();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();

  CharSet set;
  for (size_t i = 0; i < kCharSetBytes; ++i) set.bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  const CharSet before = set;

  const bool loaded = ReadSetFile(path, set);
  const bool expected = HeaderMatches(data, size) && size >= kSetFileBytes;
  if (loaded != expected) std::abort();
  if (loaded) {
    if (std::memcmp(set.bytes, data + kSetFileHeaderBytes, kCharSetBytes) != 0) std::abort();
  } else if (std::memcmp(set.bytes, before.bytes, kCharSetBytes) != 0) {
    std::abort();
  }
  return 0;
}
