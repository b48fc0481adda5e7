// Whole runs of the mix benchmarks: every call of the traffic, the peak samples, a
// worker that fails while the others finish, and the five run by every built
// executable.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "benchmarks/allocation/MultiThreadedAllocAndFree.h"
#include "benchmarks/allocation/MultiThreadedReallocate.h"
#include "benchmarks/allocation/SingleThreadedAllocAndFree.h"
#include "benchmarks/allocation/SingleThreadedAllocMem.h"
#include "benchmarks/allocation/SingleThreadedReallocate.h"
#include "platform/Errors.h"
#include "tests/allocation_mix/MixTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

using namespace MixTest;

namespace {

struct TCounts {
  std::size_t Allocate, Free, Resize, AllocateZeroed;
};

TCounts CountsOf(const TCountingTraffic& traffic) {
  return {traffic.Made(TMMCallKind::Allocate), traffic.Made(TMMCallKind::Free),
          traffic.Made(TMMCallKind::Resize), traffic.Made(TMMCallKind::AllocateZeroed)};
}

TCounts CountsOf(const TCountingTraffic::TThreadTraffic& thread) {
  return {thread.Of(TMMCallKind::Allocate), thread.Of(TMMCallKind::Free), thread.Of(TMMCallKind::Resize),
          thread.Of(TMMCallKind::AllocateZeroed)};
}

void ExpectCounts(const TCounts& actual, const TCounts& expected, const std::string& what) {
  EXPECT_EQ(actual.Allocate, expected.Allocate) << what;
  EXPECT_EQ(actual.Free, expected.Free) << what;
  EXPECT_EQ(actual.Resize, expected.Resize) << what;
  EXPECT_EQ(actual.AllocateZeroed, expected.AllocateZeroed) << what;
}

}  // namespace

// ---- the single-threaded benchmarks ----

struct TSingleFullRow {
  const char* Label;
  TRunOutcome (*Run)(TCountingTraffic&);
  TCounts Expected;
  std::size_t FirstSample;  // calls before the first pass
  std::size_t FirstPassCalls;
  std::size_t PassCalls;    // of every later pass
};

void PrintTo(const TSingleFullRow& row, std::ostream* os) { *os << row.Label; }

class MixSingleThreadFull : public testing::TestWithParam<TSingleFullRow> {};

TEST_P(MixSingleThreadFull, TrafficAndSamplesOfAWholeRun) {
  const TSingleFullRow& row = GetParam();
  THookedTraffic traffic(0, false);
  const TRunOutcome outcome = row.Run(traffic);
  ASSERT_FALSE(outcome.Error) << outcome.Message();
  ExpectCounts(CountsOf(traffic), row.Expected, row.Label);
  // One sample at the start of each of the 100 passes, none after the last.
  std::vector<std::size_t> expected = {row.FirstSample};
  for (std::size_t pass = 1; pass < SinglePasses; ++pass)
    expected.push_back(row.FirstSample + row.FirstPassCalls + (pass - 1) * row.PassCalls);
  EXPECT_EQ(outcome.SampledAt, expected);
}

INSTANTIATE_TEST_SUITE_P(
    All, MixSingleThreadFull,
    testing::Values(
        // 75,000 + 100 x 75,000 allocations and as many frees.
        TSingleFullRow{"AllocateAndFree", &RunSampled<TSingleThreadAllocateAndFreeBenchmark>,
                       {7575000, 7575000, 0, 0}, SingleTable, 2 * SingleTable, 2 * SingleTable},
        TSingleFullRow{"Reallocate", &RunSampled<TSingleThreadReallocateBenchmark>,
                       {75000, 75000, 7500000, 0}, SingleTable, SingleTable, SingleTable},
        // The first pass frees nothing: its 1,000 entries are null.
        TSingleFullRow{"AllocMem", &RunSampled<TSingleThreadAllocMemBenchmark>, {0, 100000, 0, 100000}, 0,
                       1000, 2000}),
    [](const auto& info) { return std::string(info.param.Label); });

// ---- the multi-threaded benchmarks ----

struct TWorkersFullRow {
  const char* Label;
  TRunOutcome (*Run)(TCountingTraffic&);
  TCounts PerWorker;  // frees include the thread's start record
};

void PrintTo(const TWorkersFullRow& row, std::ostream* os) { *os << row.Label; }

class MixWorkersFull : public testing::TestWithParam<TWorkersFullRow> {};

TEST_P(MixWorkersFull, TrafficOfEveryWorker) {
  const TWorkersFullRow& row = GetParam();
  THookedTraffic traffic(0, false);
  const TRunOutcome outcome = row.Run(traffic);
  ASSERT_FALSE(outcome.Error) << outcome.Message();
  const auto threads = traffic.Threads();
  ASSERT_EQ(threads.size(), 1 + Workers);
  for (const auto& thread : threads) {
    // The benchmark thread: the list, ten workers and ten start records, then the
    // ten workers and the list.
    if (thread.MainThread)
      ExpectCounts(CountsOf(thread), {1 + 2 * Workers, 1 + Workers, 0, 0}, "benchmark thread");
    else
      ExpectCounts(CountsOf(thread), row.PerWorker, "worker");
  }
  ASSERT_FALSE(outcome.SampledAt.empty());
  EXPECT_EQ(outcome.SampledAt.back(), traffic.TotalCalls() - (Workers + 1));
}

TEST_P(MixWorkersFull, OneFailingWorkerEndsTheRunOnceTheOthersFinish) {
  const TWorkersFullRow& row = GetParam();
  THookedTraffic traffic;
  std::atomic<bool> chosen{false};
  traffic.Refuse = [&](const TCountingTraffic::TRequest& request) {
    // The first worker to reach its 5,000th call fails from then on.
    thread_local const TCountingTraffic* failingIn = nullptr;
    if (!request.MainThread && request.ThreadOrdinal == 5000 && !chosen.exchange(true)) failingIn = &traffic;
    return failingIn == &traffic;
  };
  const TRunOutcome outcome = row.Run(traffic);
  EXPECT_TRUE(outcome.Raised<EOutOfMemory>()) << outcome.Message();
  EXPECT_EQ(traffic.LiveBlocks(), 0u);
  EXPECT_EQ(traffic.StrayBlocks(), 0u);
  const TCounts& full = row.PerWorker;
  std::size_t finished = 0;
  for (const auto& thread : traffic.Threads()) {
    const TCounts made = CountsOf(thread);
    if (!thread.MainThread) finished += made.Allocate + made.Free + made.Resize == full.Allocate + full.Free + full.Resize;
  }
  EXPECT_EQ(finished, Workers - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Both, MixWorkersFull,
    testing::Values(
        // 2,500 + 500 x 2,500 allocations and as many frees.
        TWorkersFullRow{"AllocateAndFree", &RunSampled<TMultiThreadAllocateAndFreeBenchmark>,
                        {1252500, 1252500 + 1, 0, 0}},
        TWorkersFullRow{"Reallocate", &RunSampled<TMultiThreadReallocateBenchmark>, {2500, 2500 + 1, 625000, 0}}),
    [](const auto& info) { return std::string(info.param.Label); });

// ---- the executables ----

namespace {


const char* const MixNames[] = {
    "Single-threaded allocate, use and free", "Single-threaded reallocate and use",
    "Multi-threaded allocate, use and free",  "Multi-threaded reallocate and use",
    "Single-threaded AllocMem",
};

bool HasLineStarting(const std::string& text, const std::string& prefix) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace

// The executables run from copies in a scratch folder, so that their results and
// summary files stay out of the build's program folder.
TEST(MixExecutables, EveryManagerRunsTheFive) {
  TScratchFolder scratch;
  for (const std::string& manager : BuiltManagers()) {
    std::vector<std::string> argv = {scratch.CopyExecutable(ManagerExecutable(manager)), "--run"};
    argv.insert(argv.end(), std::begin(MixNames), std::end(MixNames));
    const TChildResult r = RunChild(argv);
    EXPECT_EQ(r.ExitCode, 0) << manager << ": " << r.Stderr;
    for (const char* name : MixNames) {
      // The result line: the name padded to 45 characters, then the measurements.
      const std::string padded = (std::string(name) + std::string(45, ' ')).substr(0, 45);
      EXPECT_NE(r.Stdout.find(padded + "  MTicks = "), std::string::npos) << manager << ": " << name << "\n"
                                                                            << r.Stdout;
    }
  }
}

TEST(MixExecutables, ExhaustedAddressSpaceEndsTheWorkersRunWithAnError) {
  // tcmalloc hands out null cleanly when the budget runs out (jemalloc may crash
  // inside itself, glibc slows to a crawl on small budgets).
  const std::vector<std::string> managers = BuiltManagers();
  if (std::find(managers.begin(), managers.end(), "tcmalloc") == managers.end())
    GTEST_SKIP() << "no tcmalloc build";
  // From too little for the workers to fill their tables to enough for the whole run.
  TScratchFolder scratch;
  const std::string tcmalloc = scratch.CopyExecutable(ManagerExecutable("tcmalloc"));
  // The benchmark runs in a child: its failure is the outcome line on stdout, the
  // run goes on and exits 1; the manager may write its own complaints to stderr.
  const std::string name = "Multi-threaded allocate, use and free";
  const std::string padded = (name + std::string(45, ' ')).substr(0, 45);
  std::size_t outOfMemory = 0;
  bool completed = false;
  for (int budgetMB = 96; budgetMB <= 320 && !completed; budgetMB += 8) {
    const std::string budget = std::to_string(budgetMB) + "M";
    const TChildResult r =
        RunChild({"/usr/bin/timeout", "--kill-after=5", "120", tcmalloc, "--run", name},
                 {"QUILLBAR_ADDRESS_SPACE=" + budget});
    ASSERT_NE(r.ExitCode, 124) << budget << ": the run did not end";
    ASSERT_TRUE(r.ExitCode == 0 || r.ExitCode == 1) << budget << ": exit " << r.ExitCode << "\n" << r.Stderr;
    const bool resultLine = r.Stdout.find(padded + "  MTicks = ") != std::string::npos;
    if (r.ExitCode == 1) {
      EXPECT_TRUE(HasLineStarting(r.Stdout, name + ": ")) << budget << ": " << r.Stdout;
      EXPECT_FALSE(resultLine) << budget << ": " << r.Stdout;
    } else {
      EXPECT_TRUE(resultLine) << budget << ": " << r.Stdout;
    }
    outOfMemory += HasLineStarting(r.Stdout, name + ": Out of memory");
    completed = r.ExitCode == 0;
  }
  EXPECT_GT(outOfMemory, 0u);
  EXPECT_TRUE(completed);
}
