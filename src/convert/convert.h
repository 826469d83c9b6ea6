// Reading a set from a file and writing it to one, in any of the converter's
// forms. The editor's set file and include file go through the editor's own
// code; every file is written atomically.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "charset/charset.h"
#include "convert/formats.h"

struct ConvertOptions {
  int columns = kDefaultColumns;              // PNG output: tiles, or 8x16 pairs, a row
  std::string label;                          // C and assembler output; empty: the form's default
  std::optional<std::array<Rgb, 4>> palette;  // PNG input and output; none: the usual rules
  TileOrder order = TileOrder::kRows;         // PNG input and output
  TileRange tiles;                            // raw, PNG, C and assembler output
};

// A PNG of 256 tiles needs a few kilobytes; this leaves room for any
// honest file and keeps a hostile one cheap to refuse.
constexpr std::size_t kMaxPngFileBytes = 16u << 20;

// Called between the two halves of every file write, when the temporary is
// complete and the target not yet replaced: the tests make a signal arrive
// there. Null in the program.
extern void (*gBeforeCommit)();

// `tileCount` is how many tiles the file held (256 for a set file). On
// failure `fault` says what is wrong with the file, without its name.
bool ReadSet(const std::string& path, Format format, const ConvertOptions& options, CharSet& set,
             int& tileCount, std::string& fault);

// On failure `faultPath` is the file that could not be written (for a C
// source, perhaps its header) and `fault` says why. A C source and its header
// are both written or, as far as the file system lets, neither is.
bool WriteSet(const std::string& path, Format format, const ConvertOptions& options,
              const CharSet& set, std::string& faultPath, std::string& fault);

// The label a C or assembler output gets without --label.
std::string DefaultLabel(const std::string& path, Format format);
