// The heavy procedures pass in this process with a correct entry-point table.
#include <gtest/gtest.h>

#include "tests/support/RecordingMemoryManager.h"
#include "validation/MMValidation.h"

namespace {

bool RunNamed(const char* name) {
  TMMValidation validation;
  return RunValidationProcedure(validation, FindValidationProcedure(name));
}

class HeavyValidation : public testing::TestWithParam<const char*> {};

TEST_P(HeavyValidation, PassesWithTheBoundManager) { EXPECT_TRUE(RunNamed(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Bound, HeavyValidation,
                         testing::Values("Validate9", "Validate11", "Validate12", "Validate19", "Validate21",
                                         "Validate25", "Validate32"));

// Blocks that move on every resize but keep their content are no fault of these.
TEST(HeavyValidation, ContentChecksPassWhenEveryResizeMoves) {
  TMovingResizeMemoryManager table;
  table.SetRecording(false);
  EXPECT_TRUE(RunNamed("Validate21"));
  EXPECT_TRUE(RunNamed("Validate12"));
}

}  // namespace
