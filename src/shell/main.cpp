// The editor's entry point: it takes no arguments and reads no configuration.
#include <csignal>

#include "shell/editor.h"

int main() {
  // A write the kernel refuses, past the file-size limit (ulimit -f) or to a
  // pipe nobody reads any more (stderr), would otherwise end the program by
  // signal, with a temporary left behind and the work lost. Ignored, the
  // write fails with EFBIG or EPIPE instead: the save fails as on a full disk,
  // the recovery copy reports its failure, and a lost stderr line is only
  // lost.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  return RunEditor();
}
