/*
 * Checks the generator's fixed sequence, its range and its seed handling. Most tests call
 * ResetRandom first, because the shared RandSeed carries over from one draw, and one test, to the
 * next.
 */
#include <gtest/gtest.h>

#include "framework/Random.h"

TEST(Random, FirstDrawAfterResetIsZero) {
  ResetRandom();
  EXPECT_EQ(Random(10), 0);
  EXPECT_EQ(RandSeed.load(), 1u);
}

TEST(Random, KnownSequenceAfterReset) {
  ResetRandom();
  const std::int32_t expected[] = {0, 31, 861, 202, 272, 671};
  for (std::int32_t value : expected) EXPECT_EQ(Random(1000), value);
}

TEST(Random, ResultsStayInRange) {
  ResetRandom();
  for (int range : {1, 2, 7, 65536, 0x7fffffff})
    for (int i = 0; i < 1000; ++i) {
      const std::int32_t r = Random(range);
      ASSERT_GE(r, 0);
      ASSERT_LT(r, range);
    }
}

TEST(Random, AnOwnSeedStepsLikeTheSharedOneAndLeavesItAlone) {
  ResetRandom();
  RandSeed.store(77);
  // A private seed of 0 must give the same draws as a reset shared one.
  std::uint32_t own = 0;
  const std::int32_t expected[] = {0, 31, 861, 202, 272, 671};
  for (std::int32_t value : expected) EXPECT_EQ(RandomFrom(own, 1000), value);
  EXPECT_EQ(RandSeed.load(), 77u);
  ResetRandom();
  for (int i = 0; i < 6; ++i) Random(1000);
  EXPECT_EQ(own, RandSeed.load());
}
