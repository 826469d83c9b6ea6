// PNG files built byte by byte, for the converter's tests and benchmarks:
// chunks, and the crafted files that once cost the PNG reader minutes or
// gigabytes though each is small. Needs only zlib.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

std::string PngSignature();
std::string PngChunk(const std::string& type, const std::string& data);
std::string IhdrChunk(int width, int height, int bitDepth, int colourType, int interlace = 0);
// Each value as four bytes, most significant first, as PNG stores numbers.
std::string BigEndian(std::initializer_list<uint32_t> values);
// A zlib stream of `bytes`, as IDAT, zTXt and iCCP hold; "" if zlib fails.
std::string Deflated(const std::string& bytes);

// An 8x8 black-and-white checkerboard, 8-bit grey, black at the top left:
// its rows as IDAT holds them (each after its filter byte), and the PNG of
// them with `chunksBeforeIdat` and the zlib stream given.
std::string CheckerRows();
std::string CheckerPng(const std::string& chunksBeforeIdat, const std::string& zlibStream);

// The checkerboard as a palette image of `bitDepth` bits a pixel: its black
// squares are index 0 and its white ones `whiteIndex`, in a PLTE of
// `paletteSize` colours, black and then white for every further one;
// `chunksAfterPlte` (a tRNS) go between PLTE and IDAT.
std::string PaletteCheckerPng(int bitDepth, int paletteSize, int whiteIndex,
                              const std::string& chunksAfterPlte = "");
// A chunk made by PngChunk with one bit of its CRC flipped.
std::string WithBadCrc(std::string chunk);

// The checkerboard's IHDR followed by a chunk header that claims the most a
// chunk may hold, 2^31 - 1 bytes, with none of them there: under 60 bytes.
std::string ClaimsTwoGigabytes(const char* type);
// The checkerboard after `count` zTXt or iTXt chunks, each inflating to
// almost 8 MB.
std::string TextBomb(const char* type, int count);
// The checkerboard with `zeroMiB` MiB of zeros after its rows in the same
// zlib stream.
std::string ZerosAfterTheImage(int zeroMiB);
// The checkerboard after a tEXt chunk of `textBytes`, really there.
std::string LargeText(std::size_t textBytes);

struct CraftedPng {
  const char* name;  // also a file name
  std::string bytes;
  bool readable;  // reads as the checkerboard; else it is cut short
};
// The crafted files the reader must read in little time and memory.
std::vector<CraftedPng> CraftedPngs();
