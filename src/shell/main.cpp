// The editor's entry point: the command line (one set file to open, or
// --help, --version), then the editor. It reads no configuration.
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/message_text.h"
#include "shell/editor.h"

#ifndef QUARNEL_VERSION
#define QUARNEL_VERSION "unknown"
#endif

namespace {

constexpr int kExitUsage = 2;

constexpr const char* kHelp =
    "Usage: quarnel [FILE]\n"
    "Edits one set of 256 Game Boy tiles (8x8 pixels, 2 bits a pixel) in a window.\n"
    "With FILE, its folder becomes the working directory and the set in it is\n"
    "loaded as the L command loads a typed name; a FILE that does not exist yet\n"
    "is the name S offers.\n"
    "\n"
    "Options:\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of options: the next argument is FILE, whatever it starts with\n"
    "\n"
    "\"-\" is a file name like any other. Exit status: 0 done, 1 no window could be\n"
    "opened or FILE's folder entered, 2 a usage error. See quarnel(1).\n";

int UsageError(const std::string& message) {
  std::fprintf(stderr, "quarnel: %s (see quarnel --help)\nUsage: quarnel [FILE]\n",
               message.c_str());
  return kExitUsage;
}

// Text for stdout, checked: a closed pipe or a full disk is no success.
int PrintAndExit(const char* text) {
  std::fputs(text, stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  bool help = false;
  bool version = false;
  bool optionsEnded = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        optionsEnded = true;
      } else if (arg == "--help" || arg == "-h") {
        help = true;
      } else if (arg == "--version") {
        version = true;
      } else {
        return UsageError("unknown option '" + PrintableText(arg) + "'");
      }
      continue;
    }
    if (file != nullptr) return UsageError("takes one file name, FILE, and no more");
    if (arg.empty()) return UsageError("an empty name is no file");
    if (arg.back() == '/') {
      return UsageError("'" + PrintableText(arg) + "' names a folder, not a set file");
    }
    file = argv[i];
  }
  if (help) return PrintAndExit(kHelp);
  if (version) return PrintAndExit("quarnel (Quarnel) " QUARNEL_VERSION "\n");

  // A write the kernel refuses, past the file-size limit (ulimit -f) or to a
  // pipe nobody reads any more (stderr), would otherwise end the program by
  // signal, with a temporary left behind and the work lost. Ignored, the
  // write fails with EFBIG or EPIPE instead: the save fails as on a full disk,
  // the recovery copy reports its failure, and a lost stderr line is only
  // lost.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  return RunEditor(file);
}
