// quarnel-convert: converts one set of 256 Game Boy tiles between the
// editor's files and the forms other tools take. The command line is checked
// whole before any file is touched, so a usage error (exit 2) never reads or
// writes anything; a bad file gives one line naming it and exit 1.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert.h"
#include "convert/formats.h"
#include "convert/host_names.h"

#ifndef QUARNEL_VERSION
#define QUARNEL_VERSION "unknown"
#endif

namespace {

constexpr int kExitDone = 0;
constexpr int kExitBadFile = 1;
constexpr int kExitUsage = 2;

constexpr const char* kProgram = "quarnel-convert";

constexpr const char* kHelp =
    "Usage: quarnel-convert IN OUT [options]\n"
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
    "                    32, 64, 128 or 256\n"
    "  --label NAME      the C array or assembler label (default: the C file's base\n"
    "                    name; charset for assembler)\n"
    "  --palette C0,C1,C2,C3\n"
    "                    the four colours of a PNG read, as RRGGBB in hex, for\n"
    "                    colours 0 (lightest) to 3\n"
    "  --help            show this text and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "File names are host paths, used as given. The output is written whole or not\n"
    "at all. Exit status: 0 done, 1 a file could not be read or written, 2 a usage\n"
    "error. See quarnel-convert(1).\n";

struct CommandLine {
  std::vector<std::string> files;
  std::optional<Format> from;
  std::optional<Format> to;
  std::optional<int> columns;
  std::optional<std::string> label;
  std::optional<std::string> palette;
  bool help = false;
  bool version = false;
};

int UsageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s (see %s --help)\n", kProgram, message.c_str(), kProgram);
  return kExitUsage;
}

int FileError(const std::string& path, const std::string& fault) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(), fault.c_str());
  return kExitBadFile;
}

bool ParseColumns(std::string_view text, int& columns) {
  for (const int choice : kColumnChoices) {
    if (text == std::to_string(choice)) {
      columns = choice;
      return true;
    }
  }
  return false;
}

// Fills `line`; on a usage error returns false with the message in `error`.
bool ParseCommandLine(int argc, char** argv, CommandLine& line, std::string& error) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      line.files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      line.help = true;
      continue;
    }
    if (arg == "--version") {
      line.version = true;
      continue;
    }
    // The options that take a value, as "--name value" or "--name=value".
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    if (name != "--from" && name != "--to" && name != "--columns" && name != "--label" &&
        name != "--palette") {
      error = "unknown option '" + std::string(arg) + "'";
      return false;
    }
    if (!value) {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    if (name == "--from" || name == "--to") {
      const std::optional<Format> format = FormatFromWord(*value);
      if (!format) {
        error = std::string(name) + ": '" + std::string(*value) +
                "' is not a form (qnl, inc, 2bpp, chr, bin, raw, png, c, asm, z80)";
        return false;
      }
      (name == "--from" ? line.from : line.to) = format;
    } else if (name == "--columns") {
      int columns = 0;
      if (!ParseColumns(*value, columns)) {
        error = "--columns: '" + std::string(*value) +
                "' is not one of 1, 2, 4, 8, 16, 32, 64, 128, 256";
        return false;
      }
      line.columns = columns;
    } else if (name == "--label") {
      line.label = std::string(*value);
    } else {
      line.palette = std::string(*value);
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
  const std::optional<Format> byEnding = FormatFromFileName(path);
  if (!byEnding) {
    error = "cannot tell the form of '" + path + "' from its ending; give " + optionName;
    return false;
  }
  format = *byEnding;
  return true;
}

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
  if (line.files.size() != 2) {
    return UsageError(line.files.size() < 2 ? "needs two file names, IN and OUT"
                                            : "takes two file names, IN and OUT, and no more");
  }
  const std::string& in = line.files[0];
  const std::string& out = line.files[1];

  Format from = Format::kSet;
  Format to = Format::kSet;
  if (!ResolveFormat(in, line.from, "--from", from, error) ||
      !ResolveFormat(out, line.to, "--to", to, error)) {
    return UsageError(error);
  }
  if (!CanRead(from)) {
    return UsageError(std::string("'") + in + "': " + FormatTitle(from) +
                      " can only be written, not read");
  }

  ConvertOptions options;
  if (line.columns) {
    if (to != Format::kPng) return UsageError("--columns is only for a PNG output");
    options.columns = *line.columns;
  }
  if (line.label) {
    if (to != Format::kC && to != Format::kAsm) {
      return UsageError("--label is only for a C or assembler output");
    }
    if (!IsCIdentifier(*line.label)) {
      return UsageError("--label: '" + *line.label +
                        "' is not a name (letters, digits and '_', not starting with a digit)");
    }
    options.label = *line.label;
  }
  if (line.palette) {
    if (from != Format::kPng) return UsageError("--palette is only for a PNG input");
    std::array<Rgb, 4> palette;
    if (!ParsePalette(*line.palette, palette)) {
      return UsageError("--palette: '" + *line.palette +
                        "' is not four colours RRGGBB in hex, separated by commas");
    }
    if (!CheckPaletteColoursDiffer(palette, error)) {
      return UsageError("--palette: '" + *line.palette + "' " + error);
    }
    options.palette = palette;
  }

  if (to == Format::kC) {
    if (HeaderPathFor(out) == out) {
      return UsageError("'" + out + "': a C source cannot take the name of its own header");
    }
  }

  CharSet set;
  int tileCount = 0;
  std::string fault;
  if (!ReadSet(in, from, options, set, tileCount, fault)) {
    return FileError(in, fault);
  }
  std::string faultPath;
  if (!WriteSet(out, to, options, set, faultPath, fault)) {
    return FileError(faultPath, fault);
  }
  if (from != Format::kSet) {
    if (tileCount < kCharCount) {
      std::printf("%s: read %d tile%s; tiles %d to 255 are blank\n", in.c_str(), tileCount,
                  tileCount == 1 ? "" : "s", tileCount);
    } else {
      std::printf("%s: read 256 tiles\n", in.c_str());
    }
  }
  return kExitDone;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
