// Reading and writing the set file. The reader works on bytes, so the editor
// (which reads regular files only) and the converter (which also reads
// pipes) share one check of the header and one account of a refusal.
#include "files/set_file.h"

#include <cstring>

#include "base/ascii.h"
#include "files/host_file.h"

// Converts between a set in memory and its file image. Reads pass from a name through HostPath and
// ReadRegularFile into ParseSetFile, which touches the caller's set last; writes build the whole
// image first, then hand it to WriteFileAtomically in one call. The functions share no state.
SetFileFault ParseSetFile(const uint8_t* data, std::size_t size, CharSet& set) {
  if (size < kSetFileHeaderBytes) {
    return SetFileFault::kTooShort;
  }
  for (std::size_t i = 0; i < kSetFileHeaderBytes; ++i) {
    if (!AsciiEqualIgnoringCase(data[i], static_cast<uint8_t>(SetFileHeader[i]))) {
      return SetFileFault::kNotSetFile;
    }
  }
  // Checked after the header, so 100 bytes of some other file give kNotSetFile, not kCutShort.
  if (size < kSetFileBytes) {
    return SetFileFault::kCutShort;
  }
  std::memcpy(set.bytes, data + kSetFileHeaderBytes, kCharSetBytes);
  return SetFileFault::kNone;
}

std::string DescribeSetFileFault(SetFileFault fault, std::size_t size) {
  switch (fault) {
    case SetFileFault::kNone:
      break;
    case SetFileFault::kTooShort:
      return "is too short for a set file: " + std::to_string(size) +
             " bytes, and the header alone takes 42";
    case SetFileFault::kNotSetFile:
      return "is not a set file: its first 42 bytes are not the set file header";
    case SetFileFault::kCutShort:
      // The subtraction is unsigned and relies on kCutShort implying at least 42 bytes: 52 gives
      // 10, but 41 would wrap to a huge count.
      return "is cut short: " + std::to_string(size - kSetFileHeaderBytes) +
             " of the set's 4096 bytes follow the header";
  }
  return "holds a set";
}

std::string FormatSetFile(const CharSet& set) {
  // The explicit length keeps the header's final zero byte, which construction from the bare text
  // would drop.
  std::string image(SetFileHeader, kSetFileHeaderBytes);
  image.append(reinterpret_cast<const char*>(set.bytes), kCharSetBytes);
  return image;
}

bool WriteSetFile(std::string_view name, const CharSet& set) {
  const std::string image = FormatSetFile(set);
  return WriteFileAtomically(name, image.data(), image.size());
}

bool ReadSetFile(std::string_view name, CharSet& set) { return ReadSetFileAt(HostPath(name), set); }

bool ReadSetFileAt(const std::string& path, CharSet& set) {
  uint8_t image[kSetFileBytes];
  std::size_t size = 0;
  // Parsing runs only after a successful read, over the `size` bytes reported.
  return ReadRegularFile(path, image, sizeof image, size) &&
         ParseSetFile(image, size, set) == SetFileFault::kNone;
}
