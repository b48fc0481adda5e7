// Test main: the program's start-up steps with glibc's malloc bound, then the tests.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/Startup.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const std::string failure = RunStartupSteps();
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 3;
  }
  return RUN_ALL_TESTS();
}
