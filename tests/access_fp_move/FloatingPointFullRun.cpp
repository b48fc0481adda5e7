// The whole run of a floating-point benchmark, and the value checks that the other
// tests of the family share.
#include <gtest/gtest.h>

#include "tests/access_fp_move/ArrayTraffic.h"
#include "tests/access_fp_move/FloatingPointRows.h"

namespace AccessTest {

// Reads array blocks captured as they were freed and compares them with the values of the table
// row. The full run drives one row to its end, checks its allocation traffic and sample positions,
// and then hands each freed array to the value check, which unpacks the elements one pair at a
// time. Pairs of singles are widened to double, so one comparison serves both element types.
std::pair<double, double> PairOf(const std::vector<unsigned char>& block, bool doublePairs, NativeInt i) {
  struct TDouble {
    double X, Y;
  };
  struct TSingle {
    float X, Y;
  };
  if (doublePairs) {
    const auto pair = ElementOf<TDouble>(block, i);
    return {pair.X, pair.Y};
  }
  const auto pair = ElementOf<TSingle>(block, i);
  return {pair.X, pair.Y};
}

std::string CheckValues(const TFloatingPointRow& row, const std::vector<unsigned char>& block, int k,
                        NativeInt length, bool (*exception)(int k, NativeInt i, double& x, double& y)) {
  // The size is checked first, so the loop below reads only elements that the block really holds.
  if (block.size() != row.BlockSize(length)) return "array " + std::to_string(k) + ": wrong block size";
  for (NativeInt i = 0; i < length; ++i) {
    double x = row.Values[k], y = row.Values[k];
    // The result is ignored: an exception that changes nothing leaves the row's values in force.
    if (exception) exception(k, i, x, y);
    const auto [actualX, actualY] = PairOf(block, row.DoublePairs, i);
    // Exact comparison works because the expected values are small whole numbers, which both float
    // types hold exactly.
    if (actualX != x || actualY != y)
      return "array " + std::to_string(k) + ", element " + std::to_string(i) + ": " + std::to_string(actualX) +
             ", " + std::to_string(actualY) + " instead of " + std::to_string(x) + ", " + std::to_string(y);
  }
  return "";
}

TEST_P(FloatingPointFullRun, TrafficSamplesAndValues) {
  const TFloatingPointRow& row = GetParam();
  const std::vector<NativeUInt> sizes = ArraySizes(row.PairSize(), row.First, row.End, row.Step);
  TAccessTraffic traffic;
  TFreedBlocks freed(traffic, {sizes.back()});
  const TRunOutcome outcome = row.Run(traffic);
  ASSERT_EQ(outcome.Message(), "");
  EXPECT_EQ(CheckGrowthTraffic(traffic.WorkerCalls(), row.Arrays, sizes), "");
  // One sample per step, after the step's resizes and before its kernels: the
  // kernels make no calls.
  std::vector<std::size_t> expected;
  // Each step resizes every array once, so with 18 arrays the samples fall after 18, 36, 54 calls.
  for (std::size_t step = 1; step <= sizes.size(); ++step) expected.push_back(step * row.Arrays);
  EXPECT_EQ(WorkerCallsAtSamples(traffic.Log(), outcome.Samples), expected);
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  ASSERT_EQ(freed.Blocks().size(), static_cast<std::size_t>(row.Arrays));
  // End itself is excluded: lengths from 1000 in steps of 1000 below 100000 give 99 sizes, and the
  // last is 1000 + 1000 * 98 = 99000.
  const NativeInt last = row.First + row.Step * static_cast<NativeInt>(sizes.size() - 1);
  for (int k = 0; k < row.Arrays; ++k) EXPECT_EQ(CheckValues(row, freed.Array(k), k, last), "");
}

}  // namespace AccessTest
