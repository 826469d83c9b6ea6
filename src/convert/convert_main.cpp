// quarnel-convert: converts one set of 256 Game Boy tiles between the
// editor's files and the forms other tools take. The command line is checked
// whole before any file is touched, so a usage error (exit 2) never reads or
// writes anything; a bad file gives one line naming it and exit 1.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/message_text.h"
#include "convert/bounded_io.h"
#include "convert/convert.h"
#include "convert/formats.h"
#include "convert/summary.h"
#include "convert/temp_cleanup.h"

#ifndef QUARNEL_VERSION
// Used when the build does not define the macro itself. A build that does must give a string
// literal, because --version prints it through a %s.
#define QUARNEL_VERSION "unknown"
#endif

namespace {

// These three values are promised to callers in the last lines of kHelp, so the text and the
// constants change together.
constexpr int kExitDone = 0;
constexpr int kExitBadFile = 1;
constexpr int kExitUsage = 2;

constexpr const char* kProgram = "quarnel-convert";

// Printed with fputs, not as a printf format, so a percent sign needs no doubling. The lists of
// forms and column counts stand again in the messages of TakeValue, and a new choice has to be
// added in both places by hand.
constexpr const char* kHelp =
    "Usage: quarnel-convert IN OUT [options]\n"
    "       quarnel-convert --info IN [options]\n"
    "Converts one set of 256 Game Boy tiles (8x8 pixels, 2 bits a pixel).\n"
    "The form of each file is told by its ending:\n"
    "  .qnl              Quarnel set file (read and write)\n"
    "  .2bpp .chr .bin   raw tiles as video memory holds them, 16 bytes a tile\n"
    "                    (read and write)\n"
    "  .png              image of the tiles, 16 a row (read and write)\n"
    "  .inc              Quarnel's assembler include export (write only)\n"
    "  .c                C source for GBDK, with a header ending in .h beside it\n"
    "                    (write only)\n"
    "  .asm .z80         RGBDS source of db lines (write only)\n"
    "\n"
    "Options:\n"
    "  --from FORM       the form of IN, whatever its ending says\n"
    "  --to FORM         the form of OUT, whatever its ending says\n"
    "                    FORM: qnl, inc, 2bpp (or chr, bin, raw), png, c,\n"
    "                    asm (or z80)\n"
    "  --columns N       tiles a row in a PNG written: 1, 2, 4, 8, 16 (the default),\n"
    "                    32, 64, 128 or 256; with --order 8x16, pairs a row, 1 to 128\n"
    "  --label NAME      the C array or assembler label: a C name, not a C keyword,\n"
    "                    not starting with two underscores; for C neither\n"
    "                    starting with '_' nor a predefined macro (linux, unix);\n"
    "                    for assembler no RGBDS keyword (db, ld, a, SECTION...).\n"
    "                    Default: the C file's base name made one; charset for\n"
    "                    assembler\n"
    "  --palette PALETTE the four colours of a PNG read or written, for colours 0\n"
    "                    to 3: grey (rgbgfx's, FFFFFF,AAAAAA,555555,000000),\n"
    "                    gbstudio (e0f8cf,86c06c,306850,071821) or C0,C1,C2,C3 as\n"
    "                    RRGGBB in hex. A PNG read takes exactly those four; any\n"
    "                    other colour is refused. Without it, a PNG read takes at\n"
    "                    most four colours, lightest first, and one written is grey\n"
    "  --order ORDER     how tiles stand in a PNG read or written: 8x8 (rows, the\n"
    "                    default) or 8x16 (tile 2n above tile 2n + 1, as the Game\n"
    "                    Boy draws an 8x16 sprite; the pairs in rows)\n"
    "  --tiles FIRST-LAST\n"
    "                    write only these tiles, in order (decimal or 0x hex); for\n"
    "                    raw, PNG, C and assembler output\n"
    "  --into SET.QNL    place the tiles read in a copy of SET.QNL and write that\n"
    "  --at FIRST        where --into places them (default 0)\n"
    "  --info            print what IN holds: tiles used and unique, colours used\n"
    "  --help            show this text and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "File names are host paths, used as given. The output is written whole or not\n"
    "at all. Exit status: 0 done, 1 a file could not be read or written, 2 a usage\n"
    "error. See quarnel-convert(1).\n";

// What the command line said, before the options are checked against each other or against the
// forms. The optionals keep "not given" apart from "given with the default value": --columns 16
// with a C output is still refused, which a plain int of 16 could not show. An option given twice
// keeps its last value.
struct CommandLine {
  // In the order given: Run takes the first as IN and the second as OUT.
  std::vector<std::string> files;
  std::optional<Format> from;
  std::optional<Format> to;
  std::optional<int> columns;
  std::optional<std::string> label;
  // Kept as text; CheckPngOptions parses it once it is known that a PNG is involved, so a
  // misplaced --palette is reported as misplaced even if its colours are wrong too.
  std::optional<std::string> palette;
  std::optional<TileOrder> order;
  std::optional<TileRange> tiles;
  std::optional<std::string> into;
  // From 0 to 255 when set, as TakeValue checks; ReadInput takes 0 when it is not given.
  std::optional<int> at;
  bool info = false;
  bool help = false;
  bool version = false;
};

// Gives back the exit code, so that a caller can report and leave in one return statement.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s (see %s --help)\n", kProgram, message.c_str(), kProgram);
  return kExitUsage;
}

// How a message names a file: "-" is a stream, and any other name is shown
// escaped so that the message stays one line.
std::string ShownName(const std::string& path, bool output) {
  // Only the exact name "-" means a stream; a file that is really called that can be given as
  // "./-".
  if (IsStandardStream(path)) return output ? "standard output" : "standard input";
  return PrintableText(path);
}

// `fault` follows the name and a colon, so it is worded without the name. ConvertFiles returns the
// exit code from here; ReadInput drops it and returns false instead.
int FileError(const std::string& path, bool output, const std::string& fault) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, ShownName(path, output).c_str(), fault.c_str());
  return kExitBadFile;
}

// Standard output is checked once everything is written to it: a full disk
// or a closed pipe must not pass for success.
int FinishOutput(int exitCode) {
  // The flush brings out errors of text still in the buffer, and ferror those of an earlier write
  // whose buffer is already gone. This covers the text printed through stdio; a set written to "-"
  // goes straight to the descriptor, and WriteSet reports its failure.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    // Taken before anything else is printed, as the message's own output may change errno. If it
    // is 0, EIO stands in so that the line does not give success as its reason.
    const int savedErrno = errno;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", kProgram,
                 std::strerror(savedErrno != 0 ? savedErrno : EIO));
    // Replaces whatever code came in, 0 included.
    return kExitBadFile;
  }
  return exitCode;
}

// Compares spellings instead of parsing a number, so "016", "+16" and "16 " are refused and no
// long run of digits can overflow.
bool ParseColumns(std::string_view text, int& columns) {
  for (const int choice : kColumnChoices) {
    if (text == std::to_string(choice)) {
      columns = choice;
      return true;
    }
  }
  return false;
}

// A tile number in decimal or 0x hex; more than three digits' worth is
// taken as far as 9999 so that a message can say it is past 255.
bool ParseTileNumber(std::string_view text, int& number) {
  int base = 10;
  // More than two characters are asked for, so a bare "0x" keeps its prefix and is then refused at
  // the 'x' as a decimal digit.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // Four digits at most, leading zeros counted, keep the int from overflowing: the largest results
  // are 9999 and 0xFFFF, 65535. Callers still have to check against 255. No sign is accepted, so a
  // result is never negative.
  if (text.empty() || text.size() > 4) return false;
  number = 0;
  for (const char ch : text) {
    const int digit = HexDigitValue(ch);
    // One digit table serves both bases: 'a' is worth 10, which is a digit in base 16 and refused
    // in base 10. For 0x1F the steps give 1, then 1 * 16 + 15 = 31. On a refusal `number` may hold
    // the digits so far.
    if (digit < 0 || digit >= base) return false;
    number = number * base + digit;
  }
  return true;
}

// Leaves `range` alone unless the whole text is good. "0x10-0x1F" gives 16 and 31, hence the range
// {16, 16}: first tile 16, sixteen tiles.
bool ParseTiles(std::string_view text, TileRange& range, std::string& error) {
  const std::string shown = "--tiles: '" + PrintableText(text) + "' ";
  // The first dash splits the text. A second one lands in the last number and makes it fail, so
  // "1-2-3" is refused.
  const std::size_t dash = text.find('-');
  int first = 0;
  int last = 0;
  if (dash == std::string_view::npos || !ParseTileNumber(text.substr(0, dash), first) ||
      !ParseTileNumber(text.substr(dash + 1), last)) {
    error = shown + "is not FIRST-LAST, two tile numbers in decimal or 0x hex";
    return false;
  }
  // Only the upper bound needs a test, since ParseTileNumber gives no negative numbers.
  if (first >= kCharCount || last >= kCharCount) {
    error = shown + "goes past tile 255";
    return false;
  }
  if (last < first) {
    error = shown + "ends before it starts";
    return false;
  }
  // Both ends are included, hence the + 1: "7-7" is one tile and "0-255" all 256. With the checks
  // above the count is at least 1.
  range = {first, last - first + 1};
  return true;
}

// One option's value into `line`; `name` is one of kValueOptions.
bool TakeValue(std::string_view name, std::string_view value, CommandLine& line,
               std::string& error) {
  const std::string shown = std::string(name) + ": '" + PrintableText(value) + "' ";
  if (name == "--from" || name == "--to") {
    const std::optional<Format> format = FormatFromWord(value);
    if (!format) {
      error = shown + "is not a form (qnl, inc, 2bpp, chr, bin, raw, png, c, asm, z80)";
      return false;
    }
    (name == "--from" ? line.from : line.to) = format;
  } else if (name == "--columns") {
    int columns = 0;
    if (!ParseColumns(value, columns)) {
      error = shown + "is not one of 1, 2, 4, 8, 16, 32, 64, 128, 256";
      return false;
    }
    line.columns = columns;
  } else if (name == "--label") {
    // Not checked yet: what a label may be depends on the output's form, which a later argument
    // may still settle. CheckOptions does it.
    line.label = std::string(value);
  } else if (name == "--palette") {
    line.palette = std::string(value);
  } else if (name == "--order") {
    if (value != "8x8" && value != "8x16") {
      error = shown + "is not an order (8x8 or 8x16)";
      return false;
    }
    line.order = value == "8x8" ? TileOrder::kRows : TileOrder::kPairs;
  } else if (name == "--tiles") {
    TileRange range;
    if (!ParseTiles(value, range, error)) return false;
    line.tiles = range;
  } else if (name == "--into") {
    line.into = std::string(value);
  } else {
    // This last branch serves --at without testing the name. A name added to kValueOptions needs a
    // branch of its own above, or its value would be read as a tile number and stored in `at`.
    int at = 0;
    if (!ParseTileNumber(value, at) || at >= kCharCount) {
      error = shown + "is not a tile number from 0 to 255 (decimal or 0x hex)";
      return false;
    }
    line.at = at;
  }
  return true;
}

// ParseCommandLine accepts a value only for the names listed here; --info, --help and --version
// are matched before this list is consulted.
constexpr std::string_view kValueOptions[] = {
    "--from", "--to", "--columns", "--label", "--palette", "--order", "--tiles", "--into", "--at"};

// Fills `line`; on a usage error returns false with the message in `error`.
bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& error) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" is shorter than two characters and so counts as a file name, the one for a
    // stream. After "--", names that begin with a dash are files too.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      line.files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help" || arg == "-h") {
      // Only noted here, and acted on in Run after the whole line has parsed, so "--help --bogus"
      // is still a usage error.
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--info") {
      line.info = true;
    } else {
      // The options that take a value, as "--name value" or "--name=value".
      std::string_view name = arg;
      // Stays empty when there is no '=', which tells "--label" (the value is the next argument)
      // from "--label=" (the value is given and is empty).
      std::optional<std::string_view> value;
      // Splits at the first '=', so a value may hold more of them: "--into=a=b.qnl" names the file
      // "a=b.qnl".
      if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
        name = arg.substr(0, equals);
        value = arg.substr(equals + 1);
      }
      // Looked up before a value is fetched, so an unknown option is reported as such even when it
      // is the last argument.
      if (std::find(std::begin(kValueOptions), std::end(kValueOptions), name) ==
          std::end(kValueOptions)) {
        error = "unknown option '" + PrintableText(arg) + "'";
        return false;
      }
      if (!value) {
        if (i + 1 >= argc) {
          error = std::string(name) + " needs a value";
          return false;
        }
        // The next argument is taken whatever it looks like, so "--into -" reads the set from
        // standard input. Advancing `i` keeps the loop from seeing the value again as a file or an
        // option.
        value = argv[++i];
      }
      if (!TakeValue(name, *value, line, error)) return false;
    }
  }
  return true;
}

// The form of one file: the option if given, else the ending.
bool ResolveFormat(const std::string& path, const std::optional<Format>& given,
                   const char* optionName, Format& format, std::string& error) {
  if (given) {
    format = *given;
    return true;
  }
  // A stream has no ending to go by, so "-" needs --from or --to.
  const std::optional<Format> byEnding =
      IsStandardStream(path) ? std::nullopt : FormatFromFileName(path);
  if (!byEnding) {
    error = IsStandardStream(path)
                ? std::string("'-' has no ending to tell its form by; give ") + optionName
                : "cannot tell the form of '" + PrintableText(path) + "' from its ending; give " +
                      optionName;
    return false;
  }
  format = *byEnding;
  return true;
}

// The form of IN, which must be one the converter reads.
bool ResolveInputFormat(const std::string& in, const std::optional<Format>& given, Format& from,
                        std::string& error) {
  if (!ResolveFormat(in, given, "--from", from, error)) return false;
  // ReadSet refuses these forms as well, but only as a bad file with exit 1; tested here, it is a
  // usage error found before any file is opened.
  if (!CanRead(from)) {
    error = "'" + PrintableText(in) + "': " + WrittenOnlyFault(from);
    return false;
  }
  return true;
}

// The message for a label the output cannot take; empty when it can.
std::string LabelError(const std::string& label, Format to) {
  const std::string shown = "--label: '" + PrintableText(label) + "' ";
  switch (CheckLabel(label, to)) {
    case LabelFault::kNone:
      break;
    case LabelFault::kNotAName:
      return shown + "is not a name (letters, digits and '_', not starting with a digit)";
    case LabelFault::kKeyword:
      return shown + "is a C keyword";
    case LabelFault::kCompilersOwn:
      return shown + "starts with two underscores, which C leaves to the compiler";
    case LabelFault::kReservedInC:
      return shown + "starts with '_', which C reserves for names at file scope";
    case LabelFault::kCMacro:
      return shown + "is a macro that the C compiler predefines";
    case LabelFault::kAsmKeyword:
      return shown + "is a keyword of the RGBDS assembler, in any letter case";
  }
  return "";
}

// --palette and --order, for a PNG read or written; and --columns, which
// with 8x16 pairs counts pairs.
bool CheckPngOptions(const CommandLine& line, bool pngRead, bool pngWritten,
                     ConvertOptions& options, std::string& error) {
  // Comes before --columns, whose limit depends on the order stored here.
  if (line.order) {
    if (!pngRead && !pngWritten) {
      error = "--order is only for a PNG input or output";
      return false;
    }
    options.order = *line.order;
  }
  if (line.columns) {
    if (!pngWritten) {
      error = "--columns is only for a PNG output";
      return false;
    }
    // A set of 256 tiles makes 128 pairs. 256 passes ParseColumns because it is a valid count of
    // single tiles, so it has to be refused here.
    if (options.order == TileOrder::kPairs && *line.columns > kCharCount / 2) {
      error = "--columns: 8x16 pairs stand 1 to 128 a row; a set has 128 of them";
      return false;
    }
    options.columns = *line.columns;
  }
  if (line.palette) {
    if (!pngRead && !pngWritten) {
      error = "--palette is only for a PNG input or output";
      return false;
    }
    std::array<Rgb, 4> palette;
    if (!ParsePalette(*line.palette, palette)) {
      error = "--palette: '" + PrintableText(*line.palette) +
              "' is not grey, gbstudio or four colours RRGGBB in hex, separated by commas";
      return false;
    }
    // On failure `error` comes back holding the end of the sentence, and the next line puts the
    // option and its value in front of it.
    if (!CheckPaletteColoursDiffer(palette, error)) {
      error = "--palette: '" + PrintableText(*line.palette) + "' " + error;
      return false;
    }
    options.palette = palette;
  }
  return true;
}

// The options checked against the two forms and turned into `options`.
bool CheckOptions(const CommandLine& line, Format from, Format to, ConvertOptions& options,
                  std::string& error) {
  // May leave `options` partly filled when it fails; the callers stop at the error and do not use
  // them.
  if (!CheckPngOptions(line, from == Format::kPng, to == Format::kPng, options, error)) {
    return false;
  }
  if (line.label) {
    if (to != Format::kC && to != Format::kAsm) {
      error = "--label is only for a C or assembler output";
      return false;
    }
    // An empty string means the label is fine, so `error` is empty again when the checks go on.
    error = LabelError(*line.label, to);
    if (!error.empty()) return false;
    options.label = *line.label;
  }
  if (line.tiles) {
    if (to == Format::kSet || to == Format::kInclude) {
      error = std::string("--tiles is not for ") + FormatTitle(to) + ", which holds the whole set";
      return false;
    }
    options.tiles = *line.tiles;
  }
  // The other way round is allowed: --into alone places the tiles from 0 on. Even "--at 0" is
  // refused without --into.
  if (line.at && !line.into) {
    error = "--at is only for placing tiles read --into a set";
    return false;
  }
  return true;
}

// A C output's two names, decided by the names alone, as every usage error
// is; whether the two names are one file is a fact of the file system, and a
// file error.
bool CheckCOutputNames(const std::string& out, std::string& error) {
  if (IsStandardStream(out)) {
    error = "a C source and its header are two files; '-' cannot be both";
    return false;
  }
  // Compares the names as text only. Two names that reach one file through a link are found in
  // WriteCPair, before either file is replaced.
  if (HeaderPathFor(out) == out) {
    error = "'" + PrintableText(out) + "': a C source cannot take the name of its own header";
    return false;
  }
  // The generated source includes its header by this name, so a name that would break the
  // directive is refused before anything is written.
  if (!IsIncludeName(HeaderNameFor(out))) {
    error = "'" + PrintableText(out) + "': the header's name '" +
            PrintableText(HeaderNameFor(out)) +
            "' cannot stand in #include \"...\": a header's name may hold no \", ', "
            "\\, control character or trigraph";
    return false;
  }
  return true;
}

// Reads IN, and with --into places its tiles in a copy of that set; the
// report of what was read is left to the caller.
bool ReadInput(const std::string& in, Format from, const ConvertOptions& options,
               const CommandLine& line, CharSet& set, int& tileCount) {
  std::string fault;
  const std::string inShown = ShownName(in, false);
  // The scope is handed a bare pointer into `inShown`, so the string is a named variable declared
  // first: it is then destroyed after the scope that uses it.
  const OutOfMemoryNameScope naming(inShown.c_str());
  if (!ReadSet(in, from, options, set, tileCount, fault)) {
    FileError(in, false, fault);
    return false;
  }
  if (!line.into) return true;
  const int at = line.at.value_or(0);
  // Checked before SET.QNL is read. At 200 there are 256 - 200 = 56 places, so 56 tiles fill 200
  // to 255 and 57 are refused. The copy below relies on this to stay inside the set.
  if (tileCount > kCharCount - at) {
    FileError(in, false,
              "holds " + std::to_string(tileCount) + " tiles, and from tile " + std::to_string(at) +
                  " on the set has " + std::to_string(kCharCount - at) + " places left");
    return false;
  }
  CharSet whole;
  int wholeCount = 0;
  const std::string intoShown = ShownName(*line.into, false);
  const OutOfMemoryNameScope namingInto(intoShown.c_str());
  // Read as a set file whatever its ending; --from speaks of IN alone.
  if (!ReadSet(*line.into, Format::kSet, options, whole, wholeCount, fault)) {
    FileError(*line.into, false, fault);
    return false;
  }
  // Copies only the tiles that were read, leaving the others of `whole` as they were. At 16 bytes
  // a tile, 3 tiles placed at 10 are 48 bytes copied to offset 160.
  std::copy(set.bytes, set.bytes + kCharBytes * tileCount, whole.bytes + kCharBytes * at);
  // `tileCount` keeps the number read from IN, not 256, because ReportRead works out the places
  // from it.
  set = whole;
  return true;
}

void ReportRead(const std::string& inShown, const CommandLine& line, int tileCount,
                std::FILE* report) {
  if (line.into) {
    // Three tiles placed at 10 are reported as tiles 10 to 12.
    const int at = line.at.value_or(0);
    std::fprintf(report, "%s: read %d tile%s, placed as tiles %d to %d of %s\n", inShown.c_str(),
                 tileCount, tileCount == 1 ? "" : "s", at, at + tileCount - 1,
                 ShownName(*line.into, false).c_str());
  } else if (tileCount < kCharCount) {
    // Tiles are numbered from 0, so the count is also the number of the first tile not read: after
    // 40 tiles the blank ones start at 40.
    std::fprintf(report, "%s: read %d tile%s; tiles %d to 255 are blank\n", inShown.c_str(),
                 tileCount, tileCount == 1 ? "" : "s", tileCount);
  } else {
    std::fprintf(report, "%s: read 256 tiles\n", inShown.c_str());
  }
}

// Reads IN, writes OUT and tells how many tiles were read.
int ConvertFiles(const std::string& in, const std::string& out, Format from, Format to,
                 const ConvertOptions& options, const CommandLine& line) {
  CharSet set;
  int tileCount = 0;
  // IN, and SET.QNL with it, are read completely before OUT is opened, so OUT may name one of
  // them. A failure has already been reported by then.
  if (!ReadInput(in, from, options, line, set, tileCount)) {
    return kExitBadFile;
  }
  {
    const std::string outShown = ShownName(out, true);
    const OutOfMemoryNameScope naming(outShown.c_str());
    std::string faultPath;
    std::string fault;
    // The message names `faultPath` rather than `out`, since for a C output it may be the header
    // that failed.
    if (!WriteSet(out, to, options, set, faultPath, fault)) {
      return FileError(faultPath, true, fault);
    }
  }
  // A set file converted as it is holds all 256 tiles, so there is no count worth telling. The
  // report follows the write, and a failed conversion does not print one.
  if (from != Format::kSet || line.into) {
    // The report goes where it cannot mix with the set written to standard
    // output.
    ReportRead(ShownName(in, false), line, tileCount, IsStandardStream(out) ? stderr : stdout);
  }
  return kExitDone;
}

// --info: what IN holds, in the lines DescribeSet gives.
int DescribeFile(const CommandLine& line) {
  // The two arrays run in parallel: given[k] belongs to conversionOnly[k], so an option is added
  // to both at the same place. --from, --palette and --order are left out because they bear on how
  // IN is read.
  const char* conversionOnly[] = {"--to", "--columns", "--label", "--tiles", "--into", "--at"};
  const bool given[] = {line.to.has_value(),    line.columns.has_value(), line.label.has_value(),
                        line.tiles.has_value(), line.into.has_value(),    line.at.has_value()};
  for (std::size_t k = 0; k < std::size(given); ++k) {
    if (given[k]) return UsageError(std::string(conversionOnly[k]) + " is not for --info");
  }
  if (line.files.size() != 1) {
    return UsageError("--info takes one file name, IN");
  }
  const std::string& in = line.files[0];
  Format from = Format::kSet;
  std::string error;
  if (!ResolveInputFormat(in, line.from, from, error)) return UsageError(error);
  ConvertOptions options;
  // Nothing is written, so the palette and the order are accepted only if IN itself is a PNG.
  if (!CheckPngOptions(line, from == Format::kPng, false, options, error)) {
    return UsageError(error);
  }
  CharSet set;
  int tileCount = 0;
  // --into was refused above, so this gives the set just as IN holds it.
  if (!ReadInput(in, from, options, line, set, tileCount)) {
    return kExitBadFile;
  }
  std::fputs(DescribeSet(set).c_str(), stdout);
  return kExitDone;
}

// The order of the steps decides what wins: a parse error comes before --help, --help before
// --version, and both before --info and the count of files. No file is opened until DescribeFile
// or ConvertFiles has its options checked.
int Run(int argc, char** argv) {
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(argc, argv, line, error)) {
    return UsageError(error);
  }
  if (line.help) {
    std::fputs(kHelp, stdout);
    return kExitDone;
  }
  if (line.version) {
    std::printf("%s (Quarnel) %s\n", kProgram, QUARNEL_VERSION);
    return kExitDone;
  }
  if (line.info) {
    return DescribeFile(line);
  }
  if (line.files.size() != 2) {
    return UsageError(line.files.size() < 2 ? "needs two file names, IN and OUT"
                                            : "takes two file names, IN and OUT, and no more");
  }
  const std::string& in = line.files[0];
  const std::string& out = line.files[1];

  Format from = Format::kSet;
  Format to = Format::kSet;
  // IN is settled first, so when both forms are in doubt the message is about IN.
  if (!ResolveInputFormat(in, line.from, from, error) ||
      !ResolveFormat(out, line.to, "--to", to, error)) {
    return UsageError(error);
  }
  ConvertOptions options;
  if (!CheckOptions(line, from, to, options, error) ||
      (to == Format::kC && !CheckCOutputNames(out, error))) {
    return UsageError(error);
  }
  return ConvertFiles(in, out, from, to, options, line);
}

}  // namespace

int main(int argc, char** argv) {
  // Standard output closed by its reader (`| head`) is a failure to write it,
  // told in one line with exit code 1, as a full disk is; by default the
  // signal would end the program silently, with no status it documents.
  std::signal(SIGPIPE, SIG_IGN);
  InstallOutOfMemoryExit();
  InstallTempCleanup();
  // Run returns its status instead of exiting, so help, reports and usage errors alike pass
  // through the final check of standard output.
  return FinishOutput(Run(argc, argv));
}
