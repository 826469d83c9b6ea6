// The main of every test binary: GoogleTest's, with the scripted PC's faults
// (a key read past the end of a script) reported as test failures.
#include <gtest/gtest.h>

#include "support/scripted_pc.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gPc.reportFault = [](const char* what) { ADD_FAILURE() << what; };
  return RUN_ALL_TESTS();
}
