// The converter run as a user runs it, in a scratch directory of its own:
// the fixture of the tests that drive the program itself.
#pragma once

#include <string>
#include <vector>

#include "support/file_test_support.h"

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ShellQuoted(const std::string& text);

class Cli : public TempDirTest {
 protected:
  void TearDown() override;
  // Runs the program in the scratch directory, standard input empty.
  Outcome Run(const std::vector<std::string>& args);
  void Put(const std::string& name, const std::string& bytes);
};
