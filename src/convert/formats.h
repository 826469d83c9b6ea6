// The forms a set of 256 tiles takes outside the editor, as plain functions
// from and to bytes in memory: raw video-memory tiles, C and assembler
// sources; the set as an image is in images.h. The editor's own set file and
// include file are not here: the converter uses the editor's code for them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charset/charset.h"
#include "convert/images.h"

enum class Format {
  kSet,      // .qnl, the editor's set file
  kInclude,  // .inc, the editor's export; written only
  kRaw,      // .2bpp .chr .bin, tiles as video memory holds them
  kPng,      // .png
  kC,        // .c, with a header beside it
  kAsm,      // .asm .z80, for RGBDS
};

// The form a file's ending names, letter case ignored; none for an ending the
// converter does not know.
std::optional<Format> FormatFromFileName(std::string_view path);
// The form a --from or --to word names: qnl, inc, 2bpp, chr, bin, raw, png,
// c, asm, z80.
std::optional<Format> FormatFromWord(std::string_view word);
// A short name for messages, with its article: "a set file", "an include
// file" and so on.
const char* FormatTitle(Format format);
bool CanRead(Format format);
// The refusal of an input in a form the converter only writes, for a
// message after the file's name: "an include file can only be written, not
// read".
std::string WrittenOnlyFault(Format format);

// --- Raw tiles ------------------------------------------------------------

// A whole number of 16-byte tiles, at most 256, becomes the first tiles of
// `set`; every other tile is blank. On a refusal `fault` says why and `set`
// is left alone.
bool ParseRawTiles(const uint8_t* data, std::size_t size, CharSet& set, int& tileCount,
                   std::string& fault);
// The refusal of a raw file longer than a set, told before more of it is read.
constexpr const char* kRawLongerThanSet = "holds more than 256 tiles (4096 bytes)";
// The tiles of `range`, 16 bytes each: all 256 (4,096 bytes) by default.
std::string FormatRawTiles(const CharSet& set, const TileRange& range = {});

// --- Sources ------------------------------------------------------------

constexpr const char* kDefaultAsmLabel = "charset";

// Why a name cannot be the label of the C array or the assembler source.
// The C rules hold for both forms; each form adds its own words.
enum class LabelFault {
  kNone,
  kNotAName,      // not letters, digits and '_', or a digit first
  kKeyword,       // a C keyword, from C89 to C23
  kCompilersOwn,  // two underscores first, which C leaves to the compiler
  kReservedInC,   // C output: '_' first, which C reserves at file scope
  kCMacro,        // C output: a macro the C compiler predefines, as linux
  kAsmKeyword,    // assembler output: a word RGBDS reads as its own, any case
};
LabelFault CheckLabel(std::string_view text, Format format);
// A file's base name (no directory, no last ending) made into a label that
// CheckLabel takes for a C output: other characters become '_', leading
// underscores are dropped, a leading digit gets "tiles_" before it, and a C
// keyword or predefined macro gets a '_' after it; a name of underscores
// alone, or none, is "tiles".
std::string CIdentifierFromPath(std::string_view path);

// `headerName` is the file name the source includes its header by. The
// array holds the tiles of `range`; each tile's comment gives its number in
// the set.
std::string FormatCSource(const CharSet& set, std::string_view label, std::string_view headerName,
                          const TileRange& range = {});
// `tileCount` is the number of tiles the source holds.
std::string FormatCHeader(std::string_view label, int tileCount = kCharCount);
// Where the header of a C source goes: the source's path with its ending
// replaced by ".h" (or ".h" added when it has none).
std::string HeaderPathFor(std::string_view sourcePath);
// The header's base name, as the source includes it.
std::string HeaderNameFor(std::string_view sourcePath);
// Whether a name can stand between the quotes of #include "..." for every C
// compiler: no '"', '\'', backslash, control character or trigraph. Spaces
// and bytes beyond ASCII are taken.
bool IsIncludeName(std::string_view name);

// The tiles of `range`, each tile's comment giving its number in the set.
std::string FormatAsmSource(const CharSet& set, std::string_view label,
                            const TileRange& range = {});
