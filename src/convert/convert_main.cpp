// quarnel-convert: converts one set of 256 Game Boy tiles between the
// editor's files and the forms other tools take. The command line is checked
// whole before any file is touched, so a usage error (exit 2) never reads or
// writes anything; a bad file gives one line naming it and exit 1.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/message_text.h"
#include "convert/bounded_io.h"
#include "convert/convert.h"
#include "convert/formats.h"
#include "convert/temp_cleanup.h"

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
    "  --label NAME      the C array or assembler label: a C name, not a C keyword,\n"
    "                    not starting with two underscores; for C neither\n"
    "                    starting with '_' nor a predefined macro (linux, unix);\n"
    "                    for assembler no RGBDS keyword (db, ld, a, SECTION...).\n"
    "                    Default: the C file's base name made one; charset for\n"
    "                    assembler\n"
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

// How a message names a file: "-" is a stream, and any other name is shown
// escaped so that the message stays one line.
std::string ShownName(const std::string& path, bool output) {
  if (IsStandardStream(path)) return output ? "standard output" : "standard input";
  return PrintableText(path);
}

int FileError(const std::string& path, bool output, const std::string& fault) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, ShownName(path, output).c_str(), fault.c_str());
  return kExitBadFile;
}

// Standard output is checked once everything is written to it: a full disk
// or a closed pipe must not pass for success.
int FinishOutput(int exitCode) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int savedErrno = errno;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", kProgram,
                 std::strerror(savedErrno != 0 ? savedErrno : EIO));
    return kExitBadFile;
  }
  return exitCode;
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
      error = "unknown option '" + PrintableText(arg) + "'";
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
        error = std::string(name) + ": '" + PrintableText(*value) +
                "' is not a form (qnl, inc, 2bpp, chr, bin, raw, png, c, asm, z80)";
        return false;
      }
      (name == "--from" ? line.from : line.to) = format;
    } else if (name == "--columns") {
      int columns = 0;
      if (!ParseColumns(*value, columns)) {
        error = "--columns: '" + PrintableText(*value) +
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

// The options checked against the two forms and turned into `options`.
bool CheckOptions(const CommandLine& line, Format from, Format to, ConvertOptions& options,
                  std::string& error) {
  if (line.columns) {
    if (to != Format::kPng) {
      error = "--columns is only for a PNG output";
      return false;
    }
    options.columns = *line.columns;
  }
  if (line.label) {
    if (to != Format::kC && to != Format::kAsm) {
      error = "--label is only for a C or assembler output";
      return false;
    }
    error = LabelError(*line.label, to);
    if (!error.empty()) return false;
    options.label = *line.label;
  }
  if (line.palette) {
    if (from != Format::kPng) {
      error = "--palette is only for a PNG input";
      return false;
    }
    std::array<Rgb, 4> palette;
    if (!ParsePalette(*line.palette, palette)) {
      error = "--palette: '" + PrintableText(*line.palette) +
              "' is not four colours RRGGBB in hex, separated by commas";
      return false;
    }
    if (!CheckPaletteColoursDiffer(palette, error)) {
      error = "--palette: '" + PrintableText(*line.palette) + "' " + error;
      return false;
    }
    options.palette = palette;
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
  if (HeaderPathFor(out) == out) {
    error = "'" + PrintableText(out) + "': a C source cannot take the name of its own header";
    return false;
  }
  if (!IsIncludeName(HeaderNameFor(out))) {
    error = "'" + PrintableText(out) + "': the header's name '" +
            PrintableText(HeaderNameFor(out)) +
            "' cannot stand in #include \"...\": a header's name may hold no \", ', "
            "\\, control character or trigraph";
    return false;
  }
  return true;
}

// Reads IN, writes OUT and tells how many tiles were read.
int ConvertFiles(const std::string& in, const std::string& out, Format from, Format to,
                 const ConvertOptions& options) {
  CharSet set;
  int tileCount = 0;
  std::string fault;
  const std::string inShown = ShownName(in, false);
  SetOutOfMemoryName(inShown.c_str());
  if (!ReadSet(in, from, options, set, tileCount, fault)) {
    return FileError(in, false, fault);
  }
  const std::string outShown = ShownName(out, true);
  SetOutOfMemoryName(outShown.c_str());
  std::string faultPath;
  if (!WriteSet(out, to, options, set, faultPath, fault)) {
    return FileError(faultPath, true, fault);
  }
  SetOutOfMemoryName(nullptr);
  if (from != Format::kSet) {
    // The report goes where it cannot mix with the set written to standard
    // output.
    std::FILE* report = IsStandardStream(out) ? stderr : stdout;
    if (tileCount < kCharCount) {
      std::fprintf(report, "%s: read %d tile%s; tiles %d to 255 are blank\n", inShown.c_str(),
                   tileCount, tileCount == 1 ? "" : "s", tileCount);
    } else {
      std::fprintf(report, "%s: read 256 tiles\n", inShown.c_str());
    }
  }
  return kExitDone;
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
    return UsageError(std::string("'") + PrintableText(in) + "': " + FormatTitle(from) +
                      " can only be written, not read");
  }
  ConvertOptions options;
  if (!CheckOptions(line, from, to, options, error) ||
      (to == Format::kC && !CheckCOutputNames(out, error))) {
    return UsageError(error);
  }
  return ConvertFiles(in, out, from, to, options);
}

}  // namespace

int main(int argc, char** argv) {
  // Standard output closed by its reader (`| head`) is a failure to write it,
  // told in one line with exit code 1, as a full disk is; by default the
  // signal would end the program silently, with no status it documents.
  std::signal(SIGPIPE, SIG_IGN);
  InstallOutOfMemoryExit();
  InstallTempCleanup();
  return FinishOutput(Run(argc, argv));
}
