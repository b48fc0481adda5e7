// What a run of the cross-thread benchmarks must show in the ownership table, shared
// by the scaled-down runs and the whole runs.
#pragma once
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "benchmarks/allocation/CrossThreadFreeBenchmarkUnit.h"
#include "benchmarks/allocation/RealWorldMix.h"
#include "framework/Random.h"
#include "tests/allocation_threads/OwnershipTraffic.h"

namespace CrossThreadTest {

using namespace CrossThreadFreeBenchmarkUnit;

// The base part of a run (seed and peak reset), then run; the message of the error
// that ended it, or "".
inline std::string RunCatchingPlan(TQuillbarDEVazezmark& benchmark, const std::function<void()>& run) {
  ResetRandom();
  benchmark.ResetPeakUsage();
  try {
    run();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// The sizes a worker with this seed draws for its count blocks, position by position
// (positions counted from 0 again every `cycle` blocks), large or of the mixed rule.
inline std::vector<std::size_t> ExpectedSizes(std::uint32_t seed, std::size_t count, std::size_t cycle,
                                              TBlockKind kind) {
  std::vector<std::size_t> sizes;
  auto draw = [&seed](std::int32_t range) { return RandomFrom(seed, range); };
  for (std::size_t i = 0; i < count; ++i)
    sizes.push_back(static_cast<std::size_t>(
        kind == TBlockKind::Large ? LargeBlockSize(seed)
                                  : RealWorldMix::MixedBlockSizeFrom(static_cast<NativeInt>(i % cycle), draw)));
  return sizes;
}

// The workers' size sequences, whatever order the threads called in, against those
// of the seeds 0 .. workers - 1.
inline void ExpectSizesOfSeeds(const TOwnershipTraffic& traffic, std::size_t workers, std::size_t count,
                               std::size_t cycle, TBlockKind kind) {
  std::multiset<std::vector<std::size_t>> expected, made;
  for (std::uint32_t seed = 0; seed < workers; ++seed) expected.insert(ExpectedSizes(seed, count, cycle, kind));
  const auto sizes = traffic.SizesByThread();
  for (std::size_t t = 1; t < sizes.size(); ++t)
    if (!sizes[t].empty()) made.insert(sizes[t]);
  EXPECT_TRUE(made == expected) << "the workers' sizes are not those of their seeds";
}

// The benchmark thread's own traffic: the worker list, the workers and their start
// records; each start record is freed by its worker, all else by the benchmark thread.
inline void ExpectBenchmarkThreadTraffic(const TOwnershipTraffic& traffic, std::size_t workers) {
  const auto threads = traffic.Threads();
  ASSERT_EQ(threads.size(), 1 + workers);
  ASSERT_TRUE(threads[0].MainThread);
  EXPECT_EQ(threads[0].Of(TMMCallKind::Allocate), 1 + 2 * workers);
  EXPECT_EQ(threads[0].Of(TMMCallKind::Free), 1 + workers);
  EXPECT_EQ(threads[0].Of(TMMCallKind::Resize) + threads[0].Of(TMMCallKind::AllocateZeroed), 0u);
  std::size_t startRecords = 0;
  for (const auto& [pair, frees] : traffic.FreesByPair()) {
    if (pair.Allocator != 0) continue;
    if (pair.Freer == 0) {
      EXPECT_EQ(frees, 1 + workers);
    } else {
      EXPECT_EQ(frees, 1u) << "worker " << pair.Freer;
      ++startRecords;
    }
  }
  EXPECT_EQ(startRecords, workers);
}

// Every block freed once, none left, every worker's block freed by another thread.
inline void ExpectEveryBlockFreedOnce(const TOwnershipTraffic& traffic) {
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  EXPECT_EQ(traffic.StrayBlocks(), 0u);
  EXPECT_EQ(traffic.WrongMarks(), 0u);
  for (const auto& [pair, frees] : traffic.FreesByPair()) {
    if (pair.Allocator != 0) {
      EXPECT_NE(pair.Allocator, pair.Freer) << frees << " blocks freed by their allocator";
    }
  }
}

inline void ExpectPipelineTraffic(const TOwnershipTraffic& traffic, const TPipelinePlan& plan) {
  const auto n = static_cast<std::size_t>(plan.BlocksPerProducer);
  ExpectEveryBlockFreedOnce(traffic);
  ExpectBenchmarkThreadTraffic(traffic, 2 * ThreadPairs);
  // Producers only allocate, consumers only free: the queues call nothing.
  std::size_t producers = 0, consumers = 0;
  for (const auto& thread : traffic.Threads()) {
    if (thread.MainThread) continue;
    EXPECT_EQ(thread.Of(TMMCallKind::Resize) + thread.Of(TMMCallKind::AllocateZeroed), 0u);
    if (thread.Of(TMMCallKind::Allocate) == n && thread.Of(TMMCallKind::Free) == 1) ++producers;
    if (thread.Of(TMMCallKind::Allocate) == 0 && thread.Of(TMMCallKind::Free) == n + 1) ++consumers;
  }
  EXPECT_EQ(producers, std::size_t(ThreadPairs));
  EXPECT_EQ(consumers, std::size_t(ThreadPairs));
  // Each producer's blocks all go to one consumer of its own.
  std::set<int> allocators, freers;
  for (const auto& [pair, frees] : traffic.FreesByPair()) {
    if (pair.Allocator == 0) continue;
    EXPECT_EQ(frees, n);
    allocators.insert(pair.Allocator);
    freers.insert(pair.Freer);
  }
  EXPECT_EQ(allocators.size(), std::size_t(ThreadPairs));
  EXPECT_EQ(freers.size(), std::size_t(ThreadPairs));
  ExpectSizesOfSeeds(traffic, ThreadPairs, n, n, plan.Kind);
}

inline void ExpectRotationTraffic(const TOwnershipTraffic& traffic, const TRotationPlan& plan) {
  const std::size_t perRound = (RotationThreads - 1) * static_cast<std::size_t>(plan.BlocksPerShare);
  const std::size_t blocks = plan.Rounds * perRound;
  ExpectEveryBlockFreedOnce(traffic);
  ExpectBenchmarkThreadTraffic(traffic, RotationThreads);
  for (const auto& thread : traffic.Threads()) {
    if (thread.MainThread) continue;
    EXPECT_EQ(thread.Of(TMMCallKind::Allocate), blocks);
    EXPECT_EQ(thread.Of(TMMCallKind::Free), blocks + 1);
  }
  // Every worker frees one share a round of every other worker's blocks.
  std::size_t pairs = 0;
  for (const auto& [pair, frees] : traffic.FreesByPair()) {
    if (pair.Allocator == 0) continue;
    EXPECT_EQ(frees, plan.Rounds * static_cast<std::size_t>(plan.BlocksPerShare));
    ++pairs;
  }
  EXPECT_EQ(pairs, std::size_t(RotationThreads * (RotationThreads - 1)));
  ExpectSizesOfSeeds(traffic, RotationThreads, blocks, perRound, TBlockKind::MixedSmall);
}

}  // namespace CrossThreadTest
