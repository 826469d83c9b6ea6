// The crafted PNG files; see crafted_png.h.
#include "support/crafted_png.h"

#include <zlib.h>

namespace {

constexpr int kGrey = 0;  // PNG's colour types
constexpr int kPalette = 3;

}  // namespace

std::string PngSignature() { return std::string("\x89PNG\r\n\x1a\n", 8); }

std::string BigEndian(std::initializer_list<uint32_t> values) {
  std::string bytes;
  for (const uint32_t v : values) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(v >> shift);
  }
  return bytes;
}

std::string PngChunk(const std::string& type, const std::string& data) {
  const std::string typed = type + data;
  const uLong crc =
      crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
  return BigEndian({static_cast<uint32_t>(data.size())}) + typed +
         BigEndian({static_cast<uint32_t>(crc)});
}

std::string IhdrChunk(int width, int height, int bitDepth, int colourType, int interlace) {
  std::string data = BigEndian({static_cast<uint32_t>(width), static_cast<uint32_t>(height)});
  data += {static_cast<char>(bitDepth), static_cast<char>(colourType), 0, 0,
           static_cast<char>(interlace)};
  return PngChunk("IHDR", data);
}

std::string Deflated(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                9) != Z_OK) {
    return "";
  }
  out.resize(size);
  return out;
}

std::string CheckerRows() {
  std::string rows;
  for (int y = 0; y < 8; ++y) {
    rows += '\0';  // filter: none
    for (int x = 0; x < 8; ++x) rows += static_cast<char>((x + y) % 2 ? 255 : 0);
  }
  return rows;
}

std::string CheckerPng(const std::string& chunksBeforeIdat, const std::string& zlibStream) {
  return PngSignature() + IhdrChunk(8, 8, 8, kGrey) + chunksBeforeIdat +
         PngChunk("IDAT", zlibStream) + PngChunk("IEND", "");
}

std::string PaletteCheckerPng(int bitDepth, int paletteSize, int whiteIndex,
                              const std::string& chunksAfterPlte) {
  std::string plte(3, '\0');
  for (int k = 1; k < paletteSize; ++k) plte += "\xff\xff\xff";
  // Samples packed leftmost in the highest bits; 8 pixels fill whole bytes
  // at every depth.
  std::string rows;
  for (int y = 0; y < 8; ++y) {
    rows += '\0';  // filter: none
    unsigned byte = 0;
    int bits = 0;
    for (int x = 0; x < 8; ++x) {
      byte = (byte << bitDepth) | static_cast<unsigned>((x + y) % 2 ? whiteIndex : 0);
      bits += bitDepth;
      if (bits == 8) {
        rows += static_cast<char>(byte);
        byte = 0;
        bits = 0;
      }
    }
  }
  return PngSignature() + IhdrChunk(8, 8, bitDepth, kPalette) + PngChunk("PLTE", plte) +
         chunksAfterPlte + PngChunk("IDAT", Deflated(rows)) + PngChunk("IEND", "");
}

std::string WithBadCrc(std::string chunk) {
  chunk.back() ^= 1;
  return chunk;
}

std::string ClaimsTwoGigabytes(const char* type) {
  return PngSignature() + IhdrChunk(8, 8, 8, kGrey) + BigEndian({0x7fffffff}) + type;
}

std::string TextBomb(const char* type, int count) {
  // Keyword, then for iTXt the compression flag and method, language and
  // translated keyword; for zTXt the method.
  const std::string prefix = std::string(type) == "iTXt" ? std::string("Comment\0\1\0\0\0", 12)
                                                         : std::string("Comment\0\0", 9);
  const std::string chunk = PngChunk(type, prefix + Deflated(std::string(7900000, ' ')));
  std::string chunks;
  chunks.reserve(chunk.size() * count);
  for (int k = 0; k < count; ++k) chunks += chunk;
  return CheckerPng(chunks, Deflated(CheckerRows()));
}

// Each MiB of zeros is one flushed piece of deflate that refers to nothing
// before it, so one piece repeated makes the whole stream. Its check value
// covers only the rows and one MiB: a reader that gets that far has lost.
std::string ZerosAfterTheImage(int zeroMiB) {
  z_stream stream{};
  deflateInit(&stream, 9);
  std::string out(2 << 20, '\0');
  const auto deflateSome = [&stream, &out](const std::string& in, int flush) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, flush);
    return out.substr(0, out.size() - stream.avail_out);
  };
  std::string zlib = deflateSome(CheckerRows(), Z_FULL_FLUSH);
  const std::string piece = deflateSome(std::string(1 << 20, '\0'), Z_FULL_FLUSH);
  zlib.reserve(zlib.size() + piece.size() * zeroMiB + 16);
  for (int k = 0; k < zeroMiB; ++k) zlib += piece;
  zlib += deflateSome("", Z_FINISH);
  deflateEnd(&stream);
  return CheckerPng("", zlib);
}

std::string LargeText(std::size_t textBytes) {
  return CheckerPng(PngChunk("tEXt", std::string("Comment\0", 8) + std::string(textBytes, 'x')),
                    Deflated(CheckerRows()));
}

std::vector<CraftedPng> CraftedPngs() {
  std::vector<CraftedPng> files;
  files.push_back({"text-claims-2gb.png", ClaimsTwoGigabytes("tEXt"), false});
  files.push_back({"ztxt-claims-2gb.png", ClaimsTwoGigabytes("zTXt"), false});
  files.push_back({"itxt-claims-2gb.png", ClaimsTwoGigabytes("iTXt"), false});
  files.push_back({"splt-claims-2gb.png", ClaimsTwoGigabytes("sPLT"), false});
  files.push_back({"1000-ztxt-of-8mb.png", TextBomb("zTXt", 1000), true});
  files.push_back({"1000-itxt-of-8mb.png", TextBomb("iTXt", 1000), true});
  files.push_back({"8gib-of-zeros-after-the-image.png", ZerosAfterTheImage(8192), true});
  // libpng keeps a copy of a chunk given to it in parts, growing by each
  // part: given in small pieces, this one would cost seconds.
  files.push_back({"15mb-text.png", LargeText(15000000), true});
  return files;
}
