// A PNG file's chunks walked without libpng: where each chunk ends, which
// ones a decoder must be given, and a check of the whole file (signature,
// checksums, header, the chunks allowed) for a reader that leaves the
// decoding to someone else, as the page leaves it to the browser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t kPngSignatureBytes = 8;
constexpr std::size_t kPngChunkHeaderBytes = 8;  // length and type
constexpr std::size_t kPngChunkCrcBytes = 4;
constexpr uint32_t kPngIhdr = 0x49484452;
constexpr uint32_t kPngPlte = 0x504c5445;
constexpr uint32_t kPngIdat = 0x49444154;
constexpr uint32_t kPngIend = 0x49454e44;
constexpr uint32_t kPngTrns = 0x74524e53;

uint32_t PngBigEndian32(const uint8_t* bytes);

// The chunk at `at`: its type and where it ends. False when the file ends
// inside it.
bool NextPngChunk(const uint8_t* data, std::size_t size, std::size_t at, uint32_t& type,
                  std::size_t& end);

// Whether a decoder is given the chunk: it is one the image needs, or one
// the decoder must refuse (a critical chunk it does not know, a name that is
// no chunk name). Any other is skipped unread, its checksum unchecked.
bool PngChunkForDecoder(uint32_t type);

// What IHDR says, and whether a tRNS chunk came.
struct PngHeader {
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colourType = 0;
  bool interlaced = false;
  bool hasTrns = false;
};

// The whole file's chunks checked: the signature, IHDR first and sound, at
// most 2048 pixels a side, the checksum of every chunk a decoder is given,
// no critical chunk but IHDR, PLTE, IDAT and IEND, PLTE where a palette image
// needs it, image data, and IEND. `fault` is worded as the converter's
// reader words its faults.
bool CheckPngChunks(const uint8_t* data, std::size_t size, PngHeader& header, std::string& fault);
