// What a run of the batch hand-off and the server pool must show in the ownership
// table, shared by the scaled-down runs and the whole runs.
#pragma once
#include <gtest/gtest.h>

#include "benchmarks/allocation/BatchHandOffBenchmarkUnit.h"
#include "benchmarks/allocation/ServerPoolBenchmarkUnit.h"
#include "platform/PrivateMemory.h"
#include "tests/allocation_threads/CrossThreadExpectations.h"

namespace HandOffTest {

// Zeroed memory outside the manager, for a plan's run.
class TTestWorkspace {
 public:
  explicit TTestWorkspace(std::size_t bytes) : bytes_(bytes), memory_(MapPrivateMemory(bytes)) {}
  ~TTestWorkspace() { UnmapPrivateMemory(memory_, bytes_); }
  TTestWorkspace(const TTestWorkspace&) = delete;
  TTestWorkspace& operator=(const TTestWorkspace&) = delete;
  void* Memory() const { return memory_; }

 private:
  std::size_t bytes_;
  void* memory_;
};

using namespace BatchHandOffBenchmarkUnit;
using namespace ServerPoolBenchmarkUnit;

// Producers only allocate, consumers only free, any consumer may free any producer's
// blocks; without consumers each producer frees batches itself.
inline void ExpectHandOffTraffic(const TOwnershipTraffic& traffic, const THandOffPlan& plan) {
  const auto n = static_cast<std::size_t>(plan.BlocksPerProducer);
  const auto producers = static_cast<std::size_t>(plan.Producers);
  const std::size_t workers = producers + static_cast<std::size_t>(plan.Consumers);
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  EXPECT_EQ(traffic.StrayBlocks(), 0u);
  EXPECT_EQ(traffic.WrongMarks(), 0u);
  CrossThreadTest::ExpectBenchmarkThreadTraffic(traffic, workers);
  std::size_t producing = 0, consumed = 0;
  for (const auto& thread : traffic.Threads()) {
    if (thread.MainThread) continue;
    EXPECT_EQ(thread.Of(TMMCallKind::Resize) + thread.Of(TMMCallKind::AllocateZeroed), 0u);
    if (thread.Of(TMMCallKind::Allocate) == n) ++producing;
    if (plan.Consumers > 0 && thread.Of(TMMCallKind::Allocate) == 0) consumed += thread.Of(TMMCallKind::Free) - 1;
  }
  EXPECT_EQ(producing, producers);
  if (plan.Consumers > 0) {
    EXPECT_EQ(consumed, producers * n);
    for (const auto& [pair, frees] : traffic.FreesByPair()) {
      if (pair.Allocator != 0) {
        EXPECT_NE(pair.Allocator, pair.Freer) << frees << " blocks freed by their producer";
      }
    }
  } else {
    for (const auto& thread : traffic.Threads()) {
      if (!thread.MainThread) {
        EXPECT_EQ(thread.Of(TMMCallKind::Free), n + 1);
      }
    }
  }
  if (plan.Sizes == THandOffSizes::Mixed) {
    CrossThreadTest::ExpectSizesOfSeeds(traffic, producers, n, n, CrossThreadTest::TBlockKind::MixedSmall);
  } else {
    const auto sizes = traffic.SizesByThread();
    for (std::size_t t = 1; t < sizes.size(); ++t)
      for (std::size_t size : sizes[t]) ASSERT_EQ(size, 64u);
  }
}

// Every worker fills its share of the slots, makes its operations, each one free and
// one allocation of 16 to 1,000 bytes, and frees its share; blocks change hands.
inline void ExpectPoolTraffic(const TOwnershipTraffic& traffic, const TPoolPlan& plan) {
  const auto threads = static_cast<std::size_t>(plan.Threads);
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  EXPECT_EQ(traffic.StrayBlocks(), 0u);
  EXPECT_EQ(traffic.WrongMarks(), 0u);
  CrossThreadTest::ExpectBenchmarkThreadTraffic(traffic, threads);
  const std::size_t operations = static_cast<std::size_t>(plan.Rounds) * plan.OperationsPerRound;
  std::size_t shares = 0;
  for (const auto& thread : traffic.Threads()) {
    if (thread.MainThread) continue;
    const std::size_t share = thread.Of(TMMCallKind::Allocate) - operations;
    EXPECT_EQ(thread.Of(TMMCallKind::Free), operations + share + 1);
    shares += share;
  }
  EXPECT_EQ(shares, static_cast<std::size_t>(plan.Slots));
  const auto sizes = traffic.SizesByThread();
  for (std::size_t t = 1; t < sizes.size(); ++t)
    for (std::size_t size : sizes[t]) {
      ASSERT_GE(size, 16u);
      ASSERT_LE(size, 1000u);
    }
  std::size_t foreign = 0, own = 0;
  for (const auto& [pair, frees] : traffic.FreesByPair())
    if (pair.Allocator != 0) (pair.Allocator == pair.Freer ? own : foreign) += frees;
  EXPECT_EQ(own + foreign, operations * threads + static_cast<std::size_t>(plan.Slots));
  if (threads > 1) {
    EXPECT_GT(foreign, own) << "most blocks are freed by another worker";
  }
}

}  // namespace HandOffTest
