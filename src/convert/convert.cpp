// File-level conversion: each form read from a file or written to one. The
// set file and the include file are the editor's own formats and go through
// its code.
#include "convert/convert.h"

#include <cerrno>
#include <cstring>

#include "base/message_text.h"
#include "convert/bounded_io.h"
#include "convert/png_io.h"
#include "convert/temp_cleanup.h"
#include "convert/write_pair.h"
#include "files/export.h"
#include "files/host_file.h"
#include "files/set_file.h"

void (*gBeforeCommit)() = nullptr;

namespace {

// The set file's bytes go through the editor's own parser, which also says
// what is wrong with a file it refuses.
// Bytes after the set are ignored, as the editor ignores them, so only the
// first 4,138 are read.
bool ReadSetForm(const std::string& path, CharSet& set, std::string& fault) {
  std::string bytes;
  bool longer = false;
  if (!ReadInput(path, kSetFileBytes, LongerInput::kTakeTheFirst, bytes, longer, fault)) {
    return false;
  }
  const std::size_t size = bytes.size();
  const SetFileFault verdict =
      ParseSetFile(reinterpret_cast<const uint8_t*>(bytes.data()), size, set);
  if (verdict != SetFileFault::kNone) {
    fault = DescribeSetFileFault(verdict, size);
    return false;
  }
  return true;
}

bool ReadPngForm(const std::string& path, const ConvertOptions& options, CharSet& set,
                 int& tileCount, std::string& fault) {
  std::string bytes;
  bool longer = false;
  if (!ReadInput(path, kMaxPngFileBytes, LongerInput::kRefuse, bytes, longer, fault)) {
    return false;
  }
  if (longer) {
    fault = "is larger than 16 MiB, more than any PNG image of 256 tiles needs";
    return false;
  }
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  int width = 0;
  int height = 0;
  if (!ReadPngSize(data, bytes.size(), width, height, fault) ||
      !CheckImageSize(width, height, fault, options.order)) {
    return false;
  }
  RgbaImage image;
  return DecodePng(data, bytes.size(), image, fault) &&
         SetFromImage(image, options.palette, set, tileCount, fault, options.order);
}

// Without a palette, or with rgbgfx's greys, the PNG is 2-bit grey, as
// small as the image can be; any other palette takes 8-bit colour.
bool EncodePngForm(const CharSet& set, const ConvertOptions& options, std::string& png,
                   std::string& fault) {
  const GreyImage image = ImageFromTiles(set, {options.order, options.columns}, options.tiles);
  if (!options.palette || *options.palette == kGreyPalette) {
    return EncodeGreyPng(image, png, fault);
  }
  const std::vector<uint8_t> rgb = RgbFromImage(image, *options.palette);
  return EncodeRgbPng(image.width, image.height, rgb.data(), png, fault);
}

// Writes the bytes to a temporary beside the target, for a CommitWrite to
// come; the caller tracks `pending` for the signal handlers. `fault` is set
// on failure.
bool PrepareBytes(const std::string& path, const std::string& bytes, PendingWrite& pending,
                  std::string& fault) {
  errno = 0;
  if (!PrepareWrite(path, bytes.data(), bytes.size(), pending)) {
    fault = WriteFault(path, errno);
    return false;
  }
  return true;
}

// Writes through the editor's atomic write, or to standard output for "-",
// which cannot be atomic; `fault` is set on failure.
bool WriteBytes(const std::string& path, const std::string& bytes, std::string& fault) {
  if (IsStandardStream(path)) {
    return WriteStandardOutput(bytes, fault);
  }
  PendingWrite pending;
  const TrackedWriteScope tracked(pending);
  if (!PrepareBytes(path, bytes, pending, fault)) {
    return false;
  }
  if (gBeforeCommit != nullptr) gBeforeCommit();
  errno = 0;
  if (!CommitWrite(pending)) {
    fault = WriteFault(path, errno);
    return false;
  }
  return true;
}

// Both files are written whole before either is renamed; CommitPair has the
// order of the renames.
bool WriteCPair(const std::string& path, const std::string& label, const CharSet& set,
                const TileRange& tiles, std::string& faultPath, std::string& fault) {
  const std::string headerPath = HeaderPathFor(path);
  PendingWrite header;
  PendingWrite source;
  const TrackedWriteScope trackedHeader(header);
  const TrackedWriteScope trackedSource(source);

  faultPath = headerPath;
  if (!PrepareBytes(headerPath, FormatCHeader(label, tiles.count), header, fault)) {
    return false;
  }
  faultPath = path;
  if (!PrepareBytes(path, FormatCSource(set, label, HeaderNameFor(path), tiles), source, fault)) {
    AbandonWrite(header);
    return false;
  }
  // Through a link either way, or as two names of one file, the source
  // would replace its header and include itself.
  if (SameTarget(header, source)) {
    AbandonWrite(header);
    AbandonWrite(source);
    faultPath = headerPath;
    fault = "is the same file as " + PrintableText(path) +
            "; a C source and its header must be two files";
    return false;
  }
  if (gBeforeCommit != nullptr) gBeforeCommit();
  errno = 0;
  switch (CommitPair(header, source)) {
    case PairCommit::kDone:
      return true;
    case PairCommit::kFirstFailed:
      faultPath = headerPath;
      break;
    case PairCommit::kSecondFailed:
      faultPath = path;
      break;
  }
  fault = WriteFault(faultPath, errno);
  return false;
}

}  // namespace

std::string DefaultLabel(const std::string& path, Format format) {
  return format == Format::kC ? CIdentifierFromPath(path) : std::string(kDefaultAsmLabel);
}

bool ReadSet(const std::string& path, Format format, const ConvertOptions& options, CharSet& set,
             int& tileCount, std::string& fault) {
  switch (format) {
    case Format::kSet:
      tileCount = kCharCount;
      return ReadSetForm(path, set, fault);
    case Format::kRaw: {
      std::string bytes;
      bool longer = false;
      if (!ReadInput(path, kCharSetBytes, LongerInput::kRefuse, bytes, longer, fault)) {
        return false;
      }
      if (longer) {
        fault = kRawLongerThanSet;
        return false;
      }
      return ParseRawTiles(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), set,
                           tileCount, fault);
    }
    case Format::kPng:
      return ReadPngForm(path, options, set, tileCount, fault);
    case Format::kInclude:
    case Format::kC:
    case Format::kAsm:
      break;
  }
  fault = WrittenOnlyFault(format);
  return false;
}

bool WriteSet(const std::string& path, Format format, const ConvertOptions& options,
              const CharSet& set, std::string& faultPath, std::string& fault) {
  faultPath = path;
  const std::string label = options.label.empty() ? DefaultLabel(path, format) : options.label;
  switch (format) {
    case Format::kSet:
      return WriteBytes(path, FormatSetFile(set), fault);
    case Format::kInclude:
      return WriteBytes(path, FormatIncludeFile(set), fault);
    case Format::kRaw:
      return WriteBytes(path, FormatRawTiles(set, options.tiles), fault);
    case Format::kPng: {
      std::string png;
      return EncodePngForm(set, options, png, fault) && WriteBytes(path, png, fault);
    }
    case Format::kC:
      return WriteCPair(path, label, set, options.tiles, faultPath, fault);
    case Format::kAsm:
      return WriteBytes(path, FormatAsmSource(set, label, options.tiles), fault);
  }
  return false;
}
