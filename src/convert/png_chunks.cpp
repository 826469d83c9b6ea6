// The chunk walk, with PNG's CRC-32 computed here, so that a file is checked
// the same way where no libpng is linked.
#include "convert/png_chunks.h"

#include <array>

namespace {

constexpr uint8_t kSignature[kPngSignatureBytes] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr int kMaxSidePixels = 2048;
constexpr std::size_t kIhdrBytes = 13;

// Entry n is the remainder of the single byte n after eight shifts through the bit-reversed CRC-32
// polynomial. For n = 128, seven plain shifts bring the set bit down to 1, and the eighth gives
// 0xedb88320.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table = {};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// The register starts as all ones and is inverted at the end, as PNG requires; an empty range
// therefore gives 0.
uint32_t Crc(const uint8_t* data, std::size_t size) {
  uint32_t c = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

// The result is false in every case, so a check can set its fault and fail in one return
// statement.
bool Fault(std::string& fault, bool damaged, const std::string& fact) {
  fault =
      std::string(damaged ? "a damaged PNG image (" : "not a readable PNG image (") + fact + ")";
  return false;
}

// Reads the type from its highest byte down, so 0x49484452 gives "IHDR". A byte outside printable
// ASCII becomes '?', which keeps control characters out of the fault text.
std::string ChunkName(uint32_t type) {
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<char>((type >> shift) & 0xff);
    name += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  return name;
}

// The bit depths PNG allows for each colour type.
bool DepthFits(int colourType, int bitDepth) {
  switch (colourType) {
    case 0:
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 3:
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case 2:
    case 4:
    case 6:
      return bitDepth == 8 || bitDepth == 16;
    default:
      return false;
  }
}

// Fills `header` as it goes, so after a failure some fields may already be set.
bool ReadIhdr(const uint8_t* body, std::size_t length, PngHeader& header, std::string& fault) {
  if (length != kIhdrBytes) return Fault(fault, false, "IHDR is not 13 bytes");
  const uint32_t width = PngBigEndian32(body);
  const uint32_t height = PngBigEndian32(body + 4);
  if (width == 0 || height == 0)
    return Fault(fault, false, "Image width or height is zero in IHDR");
  // Compared while still unsigned: a side of 0x80000000 is refused here instead of turning
  // negative in the casts to int below.
  if (width > kMaxSidePixels || height > kMaxSidePixels) {
    return Fault(fault, false, "the image is wider or taller than 2048 pixels");
  }
  header.width = static_cast<int>(width);
  header.height = static_cast<int>(height);
  header.bitDepth = body[8];
  header.colourType = body[9];
  if (!DepthFits(header.colourType, header.bitDepth)) {
    return Fault(fault, false, "Invalid color type/bit depth combination in IHDR");
  }
  if (body[10] != 0) return Fault(fault, false, "Unknown compression method in IHDR");
  if (body[11] != 0) return Fault(fault, false, "Unknown filter method in IHDR");
  if (body[12] > 1) return Fault(fault, false, "Unknown interlace method in IHDR");
  header.interlaced = body[12] == 1;
  return true;
}

}  // namespace

uint32_t PngBigEndian32(const uint8_t* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         bytes[3];
}

bool NextPngChunk(const uint8_t* data, std::size_t size, std::size_t at, uint32_t& type,
                  std::size_t& end) {
  // `at` must not be past `size`, or this unsigned subtraction wraps round. CheckPngChunks keeps
  // to that, since `end` never lies beyond the file.
  if (size - at < kPngChunkHeaderBytes) {
    return false;
  }
  const uint64_t length = PngBigEndian32(data + at);
  type = PngBigEndian32(data + at + 4);
  // Subtracting from what is left, rather than adding to `length`, cannot overflow. With 20 bytes
  // left, 12 follow the chunk header: a length of 8 just leaves room for the checksum, 9 does not.
  if (length > size - at - kPngChunkHeaderBytes ||
      size - at - kPngChunkHeaderBytes - length < kPngChunkCrcBytes) {
    return false;
  }
  end = at + kPngChunkHeaderBytes + static_cast<std::size_t>(length) + kPngChunkCrcBytes;
  return true;
}

bool PngChunkForDecoder(uint32_t type) {
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t c = (type >> shift) & 0xff;
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
      return true;
    }
  }
  const bool ancillary = (type & 0x20000000) != 0;  // the first letter in lower case
  return !ancillary || type == kPngTrns;
}

bool CheckPngChunks(const uint8_t* data, std::size_t size, PngHeader& header, std::string& fault) {
  // Clears what an earlier file left, `hasTrns` above all, which is only ever set to true below.
  header = {};
  for (std::size_t i = 0; i < kPngSignatureBytes; ++i) {
    if (i >= size) return Fault(fault, false, "cut short");
    if (data[i] != kSignature[i]) return Fault(fault, false, "Not a PNG file");
  }
  std::size_t at = kPngSignatureBytes;
  bool sawHeader = false;
  bool sawPalette = false;
  bool sawData = false;
  for (;;) {
    uint32_t type = 0;
    std::size_t end = 0;
    // Until IHDR has been accepted the file is called unreadable; after that, the same shortage
    // counts as damage.
    if (!NextPngChunk(data, size, at, type, end)) return Fault(fault, sawHeader, "cut short");
    const uint8_t* body = data + at + kPngChunkHeaderBytes;
    const std::size_t length = end - at - kPngChunkHeaderBytes - kPngChunkCrcBytes;
    // The checksum covers the type and the data but not the length field, hence the start at `at +
    // 4` and the 4 extra bytes. It is stored right behind the data.
    if (PngChunkForDecoder(type) &&
        Crc(data + at + 4, length + 4) != PngBigEndian32(body + length)) {
      return Fault(fault, true, ChunkName(type) + ": CRC error");
    }
    if (!sawHeader) {
      if (type != kPngIhdr) return Fault(fault, false, "IHDR is not its first chunk");
      if (!ReadIhdr(body, length, header, fault)) return false;
      sawHeader = true;
    } else if (type == kPngIhdr) {
      return Fault(fault, true, "IHDR: out of place");
    } else if (type == kPngPlte) {
      sawPalette = true;
    } else if (type == kPngTrns) {
      header.hasTrns = true;
    } else if (type == kPngIdat) {
      // Checked at each IDAT, so a PLTE that comes only after the image data does not satisfy it.
      if (header.colourType == 3 && !sawPalette)
        return Fault(fault, true, "Missing PLTE before IDAT");
      sawData = true;
    } else if (type == kPngIend) {
      if (!sawData) return Fault(fault, true, "its image data ends before its last row");
      // The walk stops at IEND; bytes behind it are not looked at.
      return true;
    } else if ((type & 0x20000000) == 0 || PngChunkForDecoder(type)) {
      return Fault(fault, true, ChunkName(type) + ": unknown critical chunk");
    }
    // `end` is at least 12 bytes past `at`, even for an empty chunk, so the loop always advances
    // and must finish.
    at = end;
  }
}
