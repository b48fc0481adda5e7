// Test main of the suites that run no start-up steps: the user's settings cleared,
// then the tests.
#include <gtest/gtest.h>

#include "tests/support/OwnSettings.h"

int main(int argc, char** argv) {
  ClearQuillbarSettings();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
