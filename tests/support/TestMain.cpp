// Test main: the user's settings cleared, the program's start-up steps with glibc's
// malloc bound, then the tests.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/Startup.h"
#include "tests/support/OwnSettings.h"

int main(int argc, char** argv) {
  // A setting exported by the user (a small budget, no pauses) must not change what
  // the tests see; a test that needs one sets it.
  ClearQuillbarSettings();
  testing::InitGoogleTest(&argc, argv);
  const std::string failure = RunStartupSteps();
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 3;
  }
  return RUN_ALL_TESTS();
}
