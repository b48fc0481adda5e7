// The floating-point array benchmarks: the traffic of their first steps, the values
// their kernels leave, which elements each step initialises, the release of the
// arrays when a resize fails, and whole runs of the quicker four.
#include <gtest/gtest.h>

#include "benchmarks/access/DoubleFPBenchmark1Unit.h"
#include "benchmarks/access/DoubleFPBenchmark2Unit.h"
#include "benchmarks/access/DoubleFPBenchmark3Unit.h"
#include "benchmarks/access/SingleFPBenchmark1Unit.h"
#include "benchmarks/access/SingleFPBenchmark2Unit.h"
#include "tests/access_fp_move/ArrayTraffic.h"
#include "tests/access_fp_move/FloatingPointRows.h"

using namespace AccessTest;

namespace {

// D3 from D1 and D2 is the only triple with sources set, so the other results are 0.
const std::vector<double> FirstTripleSet = {1, 1, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::vector<double> EveryTripleSet = {1, 1, 10, 1, 1, 10, 1, 1, 10, 1, 1, 10, 1, 1, 10, 1, 1, 10};

const TFloatingPointRow Double1{"Double1",    &RunSampled<TDoubleFPThreads1>, true, 18, 9500, 10001, 1,
                                FirstTripleSet};
const TFloatingPointRow Double2{"Double2",    &RunSampled<TDoubleFPThreads2>, true, 18, 9500, 10001, 1,
                                FirstTripleSet};
const TFloatingPointRow Double3{"Double3",    &RunSampled<TDoubleFPThreads3>, true, 18, 9500, 10001, 1,
                                EveryTripleSet};
const TFloatingPointRow Single1{"Single1", &RunSampled<TSingleFPThreads>, false, 6, 1000, 6000, 53,
                                {1, 1, 14, 1, 1, 14}};
const TFloatingPointRow Single2{"Single2", &RunSampled<TSingleFPThreads2>, false, 3, 1000, 100000, 1000, {1, 1, 14}};

class FloatingPointSteps : public testing::TestWithParam<TFloatingPointRow> {};

// A single benchmark initialises only the elements that its step added: element 0 of
// S1, marked 2.0 in X before the second step, keeps the mark, and so does the result
// computed from it (7 terms of 2 and 7 of 1).
bool MarkedElement(int k, NativeInt i, double& x, double&) {
  if (i != 0) return false;
  if (k == 0) x = 2;
  if (k == 2) x = 21;
  return k == 0 || k == 2;
}

}  // namespace

TEST_P(FloatingPointSteps, TwoStepsThenAFailedResizeReleasesEveryArray) {
  const TFloatingPointRow& row = GetParam();
  TAccessTraffic traffic;
  int resizes = 0;
  // The first resize of the third step fails.
  traffic.Refuse = [&](const TCountingTraffic::TRequest& call) {
    return call.Thread != 0 && call.Kind == TMMCallKind::Resize && ++resizes == row.Arrays + 1;
  };
  bool marked = false;
  traffic.BeforeResize = [&](const void* block, NativeUInt) {
    if (marked) return;
    marked = true;  // the first array, before the second step: X of element 0
    if (row.DoublePairs) {
      const double mark = 2;
      std::memcpy(static_cast<unsigned char*>(const_cast<void*>(block)) + 8, &mark, sizeof mark);
    } else {
      const float mark = 2;
      std::memcpy(static_cast<unsigned char*>(const_cast<void*>(block)) + 8, &mark, sizeof mark);
    }
  };
  const NativeInt second = row.First + row.Step;
  TFreedBlocks freed(traffic, {row.BlockSize(second)});
  const TRunOutcome outcome = row.Run(traffic);

  // The worker's error ends the run once the worker has been freed.
  EXPECT_EQ(outcome.Message(), "Out of memory");
  EXPECT_EQ(CheckGrowthTraffic(traffic.WorkerCalls(), row.Arrays, {row.BlockSize(row.First), row.BlockSize(second)},
                               row.BlockSize(second + row.Step)),
            "");
  EXPECT_EQ(WorkerCallsAtSamples(traffic.Log(), outcome.Samples),
            (std::vector<std::size_t>{static_cast<std::size_t>(row.Arrays), 2u * row.Arrays}));
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  ASSERT_EQ(freed.Blocks().size(), static_cast<std::size_t>(row.Arrays));
  // A double benchmark sets every element of its sources in every step.
  for (int k = 0; k < row.Arrays; ++k)
    EXPECT_EQ(CheckValues(row, freed.Array(k), k, second, row.DoublePairs ? nullptr : &MarkedElement), "");
}

INSTANTIATE_TEST_SUITE_P(All, FloatingPointSteps, testing::Values(Double1, Double2, Double3, Single1, Single2),
                         [](const auto& info) { return std::string(info.param.Label); });

// The single benchmark of 6 arrays takes seconds: its whole run is a long test.
INSTANTIATE_TEST_SUITE_P(Quick, FloatingPointFullRun, testing::Values(Double1, Double2, Double3, Single2),
                         [](const auto& info) { return std::string(info.param.Label); });
