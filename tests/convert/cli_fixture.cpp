// The program run through the shell, its two streams caught in files beside
// the scratch directory so that they never show among its entries.
#include "cli_fixture.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#ifndef QUARNEL_CONVERT_BIN
#error "QUARNEL_CONVERT_BIN must name the program under test"
#endif

// Single quotes keep the shell from expanding anything in the text, but a quote cannot stand
// inside them. So it closes the quoting, adds an escaped quote and opens it again: Bob's becomes
// 'Bob'\''s'.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char ch : text) {
    quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  }
  return quoted + "'";
}

void Cli::TearDown() {
  // Both files lie outside the directory, named after it, so they are removed by name while its
  // path is at hand.
  std::remove((dir->Path() + ".out").c_str());
  std::remove((dir->Path() + ".err").c_str());
  TempDirTest::TearDown();
}

Outcome Cli::Run(const std::vector<std::string>& args) {
  const std::string& at = dir->Path();
  std::string command = "cd " + ShellQuoted(at) + " && " + ShellQuoted(QUARNEL_CONVERT_BIN);
  for (const std::string& arg : args) {
    command += " " + ShellQuoted(arg);
  }
  command += " >" + ShellQuoted(at + ".out") + " 2>" + ShellQuoted(at + ".err") + " </dev/null";
  const int status = std::system(command.c_str());
  Outcome outcome;
  // A shell ended by a signal has no exit code: exitCode then stays -1, which no test expects.
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  ReadWholeFile(at + ".out", outcome.out);
  ReadWholeFile(at + ".err", outcome.err);
  return outcome;
}

void Cli::Put(const std::string& name, const std::string& bytes) {
  ASSERT_TRUE(WriteWholeFile(PathOf(name), bytes));
}
