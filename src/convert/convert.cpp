// File-level conversion: each form read from a file or written to one. The
// set file and the include file are the editor's own formats and go through
// its code.
#include "convert/convert.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "convert/host_names.h"
#include "convert/png_io.h"
#include "convert/temp_cleanup.h"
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
      !CheckImageSize(width, height, fault)) {
    return false;
  }
  RgbaImage image;
  return DecodePng(data, bytes.size(), image, fault) &&
         SetFromImage(image, options.palette, set, tileCount, fault);
}

// Writes through the editor's atomic write, or to standard output for "-",
// which cannot be atomic; `fault` is set on failure.
bool WriteBytes(const std::string& path, const std::string& bytes, std::string& fault) {
  if (IsStandardStream(path)) {
    return WriteStandardOutput(bytes, fault);
  }
  PendingWrite pending;
  TrackPendingWrite(&pending);
  errno = 0;
  bool ok = PrepareWrite(path, bytes.data(), bytes.size(), pending);
  if (ok && gBeforeCommit != nullptr) gBeforeCommit();
  ok = ok && CommitWrite(pending);
  const int savedErrno = errno;
  UntrackPendingWrite(&pending);
  if (!ok) {
    fault = WriteFault(path, savedErrno);
  }
  return ok;
}

// The header first: if the source then fails, the header is put back as it
// was, or removed when there was none.
bool WriteCPair(const std::string& path, const std::string& label, const CharSet& set,
                std::string& faultPath, std::string& fault) {
  const std::string headerPath = HeaderPathFor(path);
  const std::size_t slash = headerPath.rfind('/');
  const std::string headerName =
      slash == std::string::npos ? headerPath : headerPath.substr(slash + 1);

  struct stat info {};
  const bool hadHeader = stat(headerPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  std::string oldHeader;
  bool longer = false;
  if (hadHeader && !ReadInput(headerPath, kMaxPngFileBytes, LongerInput::kTakeTheFirst, oldHeader,
                              longer, fault)) {
    faultPath = headerPath;
    fault += " (it would be replaced)";
    return false;
  }

  faultPath = headerPath;
  if (!WriteBytes(headerPath, FormatCHeader(label), fault)) {
    return false;
  }
  faultPath = path;
  if (!WriteBytes(path, FormatCSource(set, label, headerName), fault)) {
    std::string ignored;
    if (hadHeader) {
      WriteBytes(headerPath, oldHeader, ignored);
    } else {
      unlink(headerPath.c_str());
    }
    return false;
  }
  return true;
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
        fault = "holds more than 256 tiles (4096 bytes)";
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
  fault = std::string(FormatTitle(format)) + " can only be written";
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
      return WriteBytes(path, FormatRawTiles(set), fault);
    case Format::kPng: {
      std::string png;
      return EncodeGreyPng(ImageFromSet(set, options.columns), png, fault) &&
             WriteBytes(path, png, fault);
    }
    case Format::kC:
      return WriteCPair(path, label, set, faultPath, fault);
    case Format::kAsm:
      return WriteBytes(path, FormatAsmSource(set, label), fault);
  }
  return false;
}
