// The Move and FillChar benchmarks: the traffic and samples of whole runs, the pairs
// that the Move workers copy and what they copy, the bytes the FillChar workers write,
// and the release of every block when an allocation fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "benchmarks/access/FillCharMultiThreadBenchmark1Unit.h"
#include "benchmarks/access/MoveBenchmark1Unit.h"
#include "benchmarks/access/MoveBenchmark2Unit.h"
#include "tests/access_fp_move/ArrayTraffic.h"

using namespace AccessTest;

namespace {

// ---- Move ----

constexpr int MoveArrays = 16;

// 2000 + 16 bytes doubling to 1024000 + 16, twice over.
std::vector<NativeUInt> MoveSizes() {
  std::vector<NativeUInt> sizes;
  for (int repetition = 0; repetition < 2; ++repetition)
    for (NativeUInt s = 2000; s <= 2000000; s *= 2) sizes.push_back(s + 16);
  return sizes;
}

struct TMoveRow {
  const char* Label;
  TRunOutcome (*Run)(const TAccessTraffic&);
};

void PrintTo(const TMoveRow& row, std::ostream* os) { *os << row.Label; }

class MoveBenchmark : public testing::TestWithParam<TMoveRow> {};

// B1 .. B16 as 0 .. 15: the source and destination of each pair.
const std::pair<int, int> MovePairs[] = {{0, 1},   {3, 2},   {4, 5},   {7, 6},
                                         {8, 9},   {11, 10}, {12, 13}, {15, 14}};

unsigned char MarkOf(int array) { return static_cast<unsigned char>(0x10 + array); }

}  // namespace

TEST_P(MoveBenchmark, WholeRunTrafficAndSamples) {
  TAccessTraffic traffic;
  const std::vector<NativeUInt> sizes = MoveSizes();
  TFreedBlocks freed(traffic, {sizes.back()});
  const TRunOutcome outcome = GetParam().Run(traffic);
  ASSERT_EQ(outcome.Message(), "");
  EXPECT_EQ(sizes.front(), 2016u);
  EXPECT_EQ(CheckGrowthTraffic(traffic.WorkerCalls(), MoveArrays, sizes), "");
  // One sample after the copies of each of the 20 sizes.
  std::vector<std::size_t> expected;
  for (std::size_t step = 1; step <= sizes.size(); ++step) expected.push_back(step * MoveArrays);
  EXPECT_EQ(WorkerCallsAtSamples(traffic.Log(), outcome.Samples), expected);
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  // Nothing but zeros is ever copied.
  ASSERT_EQ(freed.Blocks().size(), static_cast<std::size_t>(MoveArrays));
  for (const auto& block : freed.Blocks())
    EXPECT_EQ(std::count(block.begin() + 8, block.end(), 0), static_cast<std::ptrdiff_t>(block.size() - 8));
}

TEST_P(MoveBenchmark, EachPairCopiesFromElementEightOfItsSource) {
  TAccessTraffic traffic;
  int resizes = 0;
  // Before the second size, every array gets its own mark just before and at both
  // ends of the 2000 bytes it was copied at; the first resize of the third size fails.
  traffic.BeforeResize = [&](const void* block, NativeUInt) {
    if (resizes >= MoveArrays) return;
    auto* data = static_cast<unsigned char*>(const_cast<void*>(block)) + 8;
    data[7] = data[8] = data[8 + 1999] = MarkOf(resizes);
  };
  traffic.Refuse = [&](const TCountingTraffic::TRequest& call) {
    return call.Thread != 0 && call.Kind == TMMCallKind::Resize && ++resizes == MoveArrays + 1;
  };
  TFreedBlocks freed(traffic, {4016});
  const TRunOutcome outcome = GetParam().Run(traffic);

  EXPECT_EQ(outcome.Message(), "Out of memory");
  EXPECT_EQ(CheckGrowthTraffic(traffic.WorkerCalls(), MoveArrays, {2016, 4016}, 8016), "");
  EXPECT_EQ(WorkerCallsAtSamples(traffic.Log(), outcome.Samples), (std::vector<std::size_t>{16, 32}));
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  ASSERT_EQ(freed.Blocks().size(), static_cast<std::size_t>(MoveArrays));
  // The 4000 bytes from element 8 of each source reach its destination; the byte
  // before them stays the destination's own.
  std::vector<std::vector<unsigned char>> expected(MoveArrays, std::vector<unsigned char>(4008, 0));
  for (int k = 0; k < MoveArrays; ++k) expected[k][7] = expected[k][8] = expected[k][2007] = MarkOf(k);
  for (const auto& [source, destination] : MovePairs) {
    expected[destination][8] = MarkOf(source);
    expected[destination][2007] = MarkOf(source);
  }
  for (int k = 0; k < MoveArrays; ++k) {
    const auto& block = freed.Array(k);
    EXPECT_TRUE(std::equal(block.begin() + 8, block.end(), expected[k].begin(), expected[k].end())) << "B" << k + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Both, MoveBenchmark,
                         testing::Values(TMoveRow{"TwoAtATime", &RunSampled<TMoveThreads1>},
                                         TMoveRow{"FourAtATime", &RunSampled<TMoveThreads2>}),
                         [](const auto& info) { return std::string(info.param.Label); });

// ---- FillChar ----

namespace {

constexpr int FillPasses = 33;
const NativeUInt FillSizes[] = {300000, 650000, 900000, 1250000, 2500000};
constexpr int FillWorkers = 2;

// The worker calls of each thread, by thread.
std::map<int, std::vector<TAccessTraffic::TCall>> ByThread(const std::vector<TAccessTraffic::TCall>& calls) {
  std::map<int, std::vector<TAccessTraffic::TCall>> threads;
  for (const auto& call : calls) threads[call.Thread].push_back(call);
  return threads;
}

// Checks the passes of one worker: five allocations of the five sizes, then the five
// frees first to last, for the first `passes` passes. Returns "" or the first mismatch.
std::string CheckPasses(const std::vector<TAccessTraffic::TCall>& calls, int passes) {
  if (calls.size() < static_cast<std::size_t>(passes) * 10) return "too few calls";
  for (int pass = 0; pass < passes; ++pass) {
    const auto* first = &calls[pass * 10];
    for (int k = 0; k < 5; ++k) {
      if (first[k].Kind != TMMCallKind::Allocate || first[k].Size != FillSizes[k] || first[k].Out == nullptr)
        return "pass " + std::to_string(pass) + ": allocation " + std::to_string(k);
      if (first[5 + k].Kind != TMMCallKind::Free || first[5 + k].In != first[k].Out)
        return "pass " + std::to_string(pass) + ": free " + std::to_string(k);
    }
  }
  return "";
}

// Counts the freed blocks that are not filled in full with their block's letter.
class TFillChecker {
 public:
  explicit TFillChecker(TAccessTraffic& traffic) {
    traffic.BeforeFree = [this](const void* block, NativeUInt size) {
      const auto* bytes = static_cast<const unsigned char*>(block);
      for (int k = 0; k < 5; ++k)
        if (size == FillSizes[k]) {
          ++checked_;
          bad_ += std::count(bytes, bytes + size, static_cast<unsigned char>('A' + k)) !=
                  static_cast<std::ptrdiff_t>(size);
        }
    };
  }
  int Checked() const { return checked_; }
  int Bad() const { return bad_; }

 private:
  int checked_ = 0;
  int bad_ = 0;
};

}  // namespace

TEST(FillCharBenchmark, TwoWorkersFillTheirBlocksAndSampleOnceAllIsFreed) {
  TAccessTraffic traffic;
  TFillChecker checker(traffic);
  const TRunOutcome outcome = RunSampled<TFillCharThreads>(traffic);
  ASSERT_EQ(outcome.Message(), "");
  const auto threads = ByThread(traffic.WorkerCalls());
  ASSERT_EQ(threads.size(), static_cast<std::size_t>(FillWorkers));
  for (const auto& [thread, calls] : threads) {
    EXPECT_EQ(calls.size(), FillPasses * 10u);
    EXPECT_EQ(CheckPasses(calls, FillPasses), "") << "worker " << thread;
  }
  EXPECT_EQ(checker.Checked(), FillWorkers * FillPasses * 5);
  EXPECT_EQ(checker.Bad(), 0);
  // One sample per worker, after its last free, holding nothing.
  ASSERT_EQ(outcome.Samples.size(), static_cast<std::size_t>(FillWorkers));
  std::set<int> sampled;
  for (const auto& sample : outcome.Samples) {
    EXPECT_TRUE(threads.count(sample.Thread)) << sample.Thread;
    EXPECT_EQ(sample.LiveOfThread, 0u);
    sampled.insert(sample.Thread);
  }
  EXPECT_EQ(sampled.size(), static_cast<std::size_t>(FillWorkers));
  EXPECT_EQ(WorkerCallsAtSamples(traffic.Log(), outcome.Samples), (std::vector<std::size_t>{330, 330}));
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
}

TEST(FillCharBenchmark, AWorkerWhoseAllocationFailsFreesItsBlocksAndTheRunFails) {
  TAccessTraffic traffic;
  std::map<int, int> thirdBlocks;
  int failing = 0;
  // The third allocation of the second pass of the first worker to get that far
  // fails, and so would every later one of that worker.
  traffic.Refuse = [&](const TCountingTraffic::TRequest& call) {
    if (call.Thread == 0 || call.Kind != TMMCallKind::Allocate) return false;
    if (failing == 0 && call.Size == FillSizes[2] && ++thirdBlocks[call.Thread] == 2) failing = call.Thread;
    return call.Thread == failing;
  };
  const TRunOutcome outcome = RunSampled<TFillCharThreads>(traffic);
  EXPECT_EQ(outcome.Message(), "Out of memory");
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  const auto threads = ByThread(traffic.WorkerCalls());
  ASSERT_EQ(threads.size(), static_cast<std::size_t>(FillWorkers));
  for (const auto& [thread, calls] : threads) {
    if (thread != failing) {
      EXPECT_EQ(calls.size(), FillPasses * 10u);
      EXPECT_EQ(CheckPasses(calls, FillPasses), "");
      continue;
    }
    // One whole pass; then two blocks, the refused third, and the frees of the two.
    ASSERT_EQ(calls.size(), 15u);
    EXPECT_EQ(CheckPasses(calls, 1), "");
    EXPECT_EQ(calls[12].Size, FillSizes[2]);
    EXPECT_EQ(calls[12].Out, nullptr);
    EXPECT_EQ(calls[13].Kind, TMMCallKind::Free);
    EXPECT_EQ(calls[13].In, calls[10].Out);
    EXPECT_EQ(calls[14].In, calls[11].Out);
  }
  // Only the worker that finished sampled.
  ASSERT_EQ(outcome.Samples.size(), 1u);
  EXPECT_NE(outcome.Samples[0].Thread, failing);
}
