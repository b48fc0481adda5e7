// The long runs of churn over time: the survivor pool's order of retirement, the run's
// exact traffic through the counting table on one and on eight threads, the seeded
// share of survivors and their bytes at the end, a failure on a worker, and the runs
// that are refused before any work.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "benchmarks/replay/LongRunBenchmarks.h"
#include "framework/LongRunSettings.h"
#include "platform/Errors.h"
#include "tests/replay/ReplayTestSupport.h"

using namespace LongRunBenchmarks;

namespace {

// ---- the pool ----

// Blocks of the C heap passed through the counting table, so that its log shows which
// block each free returned.
class SurvivorPool : public ::testing::Test {
 protected:
  void* Block(NativeUInt size) { return GetMem(static_cast<NativeInt>(size)); }
  std::vector<void*> Freed() const {
    std::vector<void*> freed;
    for (const TMMCall& call : mm.LoggedCalls())
      if (call.Kind == TMMCallKind::Free) freed.push_back(call.In);
    return freed;
  }
  TCountingTraffic mm{1000, true};
};

TEST_F(SurvivorPool, APassesSurvivorsLiveThroughTheNextPassesAndGoOneForOneThenAtTheEnd) {
  TSurvivorPool pool(16, 2);
  void* a = Block(10);
  void* b = Block(20);
  void* c = Block(30);
  void* d = Block(40);
  void* e = Block(50);
  pool.BeginPass();  // pass 1: a, b
  pool.Keep(a, 10);
  pool.Keep(b, 20);
  pool.EndPass();
  pool.BeginPass();  // pass 2: c; pass 1 is still within the two passes kept
  pool.Keep(c, 30);
  pool.EndPass();
  EXPECT_EQ(Freed(), std::vector<void*>{});
  EXPECT_EQ(pool.Bytes(), 60);
  pool.BeginPass();  // pass 3: d retires a, and b goes at the pass's end
  pool.Keep(d, 40);
  EXPECT_EQ(Freed(), std::vector<void*>{a});
  pool.EndPass();
  EXPECT_EQ(Freed(), (std::vector<void*>{a, b}));
  EXPECT_EQ(pool.Count(), 2);
  EXPECT_EQ(pool.Bytes(), 70);
  pool.BeginPass();  // pass 4 keeps nothing: all of pass 2 goes at its end
  pool.EndPass();
  EXPECT_EQ(Freed(), (std::vector<void*>{a, b, c}));
  pool.BeginPass();
  pool.Keep(e, 50);
  pool.EndPass();
  pool.FreeAll();  // oldest first
  EXPECT_EQ(Freed(), (std::vector<void*>{a, b, c, d, e}));
  EXPECT_EQ(pool.Count(), 0);
  EXPECT_EQ(pool.Bytes(), 0);
  EXPECT_EQ(mm.StrayBlocks(), 0u);
}

TEST_F(SurvivorPool, AFullPoolRetiresItsOldestAndTheDestructorFreesTheRest) {
  void* blocks[4] = {Block(1), Block(2), Block(3), Block(4)};
  {
    TSurvivorPool pool(3, 8);
    pool.BeginPass();
    for (int i = 0; i < 4; ++i) pool.Keep(blocks[i], i + 1);
    EXPECT_EQ(Freed(), std::vector<void*>{blocks[0]});
    EXPECT_EQ(pool.Count(), 3);
    EXPECT_EQ(pool.Bytes(), 2 + 3 + 4);
    pool.EndPass();
  }
  EXPECT_EQ(Freed(), (std::vector<void*>{blocks[0], blocks[1], blocks[2], blocks[3]}));
  EXPECT_EQ(mm.LiveBlocks(), 0u);
}

TEST(SurvivorPoolCapacity, HoldsTwiceARoundsExpectedSurvivorsWithRoomToSpare) {
  EXPECT_EQ(SurvivorPoolCapacity({}), 4096);
  EXPECT_EQ(SurvivorPoolCapacity({200000, 100000, 100000}), 2 * 20000 + 4096);
}

// ---- the run ----

// Seven logs, each with sizes of its own, so that the traffic tells which log a call
// came from: every pass allocates `blocks` blocks of 1000 + 10 log, resizes slot 0 to
// 5000 + log, frees all but the last, which the pass's end lets go.
constexpr int TestLogs = 7;
std::string TestLogName(int log) { return "long-run-test-" + std::to_string(log) + ".log"; }
NativeUInt AllocationSize(int log) { return 1000 + 10 * static_cast<NativeUInt>(log); }
NativeUInt ResizeSize(int log) { return 5000 + static_cast<NativeUInt>(log); }

std::vector<TUsageLogRecord> TestLog(int log, int blocks) {
  std::vector<TUsageLogRecord> records;
  for (int i = 0; i < blocks; ++i) records.push_back(Alloc(i, static_cast<std::int32_t>(AllocationSize(log))));
  records.push_back(Realloc(0, static_cast<std::int32_t>(ResizeSize(log))));
  for (int i = 0; i + 1 < blocks; ++i) records.push_back(Free(i));
  return records;
}

class TTestLongRun;
class TTestLongRunClass : public TBenchmarkClassOf<TTestLongRun, TLongRunBenchmarkClass> {
 public:
  std::string GetBenchmarkName() const override { return "Test long run"; }
  int GetThreadCount() const override { return Threads; }
  std::vector<std::string> GetLogNames() const override {
    std::vector<std::string> names;
    for (int log = 0; log < TestLogs; ++log) names.push_back(TestLogName(log));
    return names;
  }
  int Threads = 1;
};

class TTestLongRun : public TLongRunBenchmark {
 public:
  using TLongRunBenchmark::TLongRunBenchmark;
};

class LongRun : public ::testing::Test {
 protected:
  void WriteLogs(int blocks) {
    for (int log = 0; log < TestLogs; ++log) WriteLog(folder.File(TestLogName(log)), TestLog(log, blocks));
  }

  // Creates the run with the logs written, under a fresh counting table that follows the
  // run's every block from its logs on; heldByRun: what construction left live.
  std::unique_ptr<TLongRunBenchmark> Create(int threads) {
    descriptor.Threads = threads;
    mm.reset();
    TCountingTraffic::TOptions options;
    options.TallySizes = true;
    mm = std::make_unique<TCountingTraffic>(options);
    std::unique_ptr<TLongRunBenchmark> run(static_cast<TLongRunBenchmark*>(descriptor.Create()));
    EXPECT_TRUE(run->CanRun) << run->SkipReason;
    heldByRun = mm->LiveBlocks();
    madeBefore = mm->Made(TMMCallKind::Allocate);
    return run;
  }
  std::size_t Made(TMMCallKind kind) const { return mm->Made(kind) - (kind == TMMCallKind::Allocate ? madeBefore : 0); }

  // The bytes of the blocks that the run's span left live (those construction made, the
  // logs, not counted), as the counting table follows them.
  std::int64_t SpanBytesLive() const {
    std::int64_t bytes = 0;
    const std::size_t before = madeBefore;
    mm->LiveBlocksWhere([&bytes, before](const TCountingTraffic::TBlock& b) {
      if (b.KindOrdinal >= before) bytes += static_cast<std::int64_t>(b.Size);
      return false;
    });
    return bytes;
  }

  TNoSettlePause noPause;
  TScratchFolder folder{true};
  TScopedVariable minutes{LongRunMinutesVariable, "0.002"};  // 120 ms
  TTestLongRunClass descriptor;
  std::unique_ptr<TCountingTraffic> mm;
  std::size_t heldByRun = 0, madeBefore = 0;
};

TEST_F(LongRun, PlaysTheLogsInTurnUntilItsMinutesHavePassedAndFreesEveryBlockOnce) {
  WriteLogs(40);
  std::unique_ptr<TLongRunBenchmark> run = Create(1);
  const std::int64_t started = QueryPerformanceCounter();
  run->RunBenchmark();
  EXPECT_GE(QueryPerformanceCounter() - started, 120 * 1000000LL);
  const std::int64_t passes = run->PassesPlayed();
  ASSERT_GT(passes, 2 * TestLogs);
  // Log i is played floor(P / 7) times, once more for the first P mod 7.
  const auto allocations = mm->AllocationsBySize();
  const auto resizes = mm->Threads()[0].ResizesBySize();
  for (int log = 0; log < TestLogs; ++log) {
    const std::size_t played = static_cast<std::size_t>(passes / TestLogs + (log < passes % TestLogs ? 1 : 0));
    EXPECT_EQ(allocations.at(AllocationSize(log)), 40 * played) << log;
    EXPECT_EQ(resizes.at(ResizeSize(log)), played) << log;
  }
  EXPECT_EQ(Made(TMMCallKind::Allocate), 40u * static_cast<std::size_t>(passes));
  EXPECT_EQ(Made(TMMCallKind::AllocateZeroed), 0u);
  // What is still live at the end is the survivors', and the run counts their bytes.
  const std::optional<TOwnLiveBytes> live = run->OwnLiveBytes();
  ASSERT_TRUE(live);
  EXPECT_FALSE(live->PeakBytes);
  EXPECT_EQ(live->AtEndBytes, SpanBytesLive());
  EXPECT_GT(mm->LiveBlocks(), heldByRun);
  EXPECT_EQ(Made(TMMCallKind::Free) + mm->LiveBlocks() - heldByRun, Made(TMMCallKind::Allocate));
  run.reset();
  EXPECT_EQ(mm->LiveBlocks(), 0u);
  EXPECT_EQ(mm->StrayBlocks(), 0u);
  EXPECT_EQ(mm->Made(TMMCallKind::Free), mm->Made(TMMCallKind::Allocate));
}

TEST_F(LongRun, ASeededTwentiethOfARoundsBlocksSurvivesIt) {
  WriteLogs(2000);
  std::unique_ptr<TLongRunBenchmark> run = Create(1);
  run->RunBenchmark();
  ASSERT_GE(run->PassesPlayed(), TestLogs);
  // The survivors of the last seven passes: 5 % of their 14,000 blocks.
  const double share = static_cast<double>(mm->LiveBlocks() - heldByRun) / (TestLogs * 2000);
  EXPECT_GT(share, 0.04);
  EXPECT_LT(share, 0.06);
}

TEST_F(LongRun, EightThreadsEachKeepTheirOwnSurvivorsAndFreeTheirOwnBlocks) {
  WriteLogs(200);
  std::unique_ptr<TLongRunBenchmark> run = Create(8);
  run->RunBenchmark();
  ASSERT_GE(run->PassesPlayed(), 8);
  const std::vector<TCountingTraffic::TThreadTraffic> threads = mm->Threads();
  // The main thread makes the eight workers (an object and a start record each); every
  // log's blocks are allocated and freed by workers.
  std::size_t workers = 0, allocations = 0, frees = 0;
  for (const auto& t : threads) {
    if (t.MainThread) continue;
    ++workers;
    allocations += t.Of(TMMCallKind::Allocate);
    frees += t.Of(TMMCallKind::Free);
  }
  EXPECT_EQ(workers, 8u);
  EXPECT_EQ(allocations, 200u * static_cast<std::size_t>(run->PassesPlayed()));
  // Each worker also frees its start record, which the main thread allocated.
  EXPECT_EQ(allocations - (frees - 8), mm->LiveBlocks() - heldByRun);
  EXPECT_EQ(run->OwnLiveBytes()->AtEndBytes, SpanBytesLive());
  run.reset();
  EXPECT_EQ(mm->LiveBlocks(), 0u);
  EXPECT_EQ(mm->StrayBlocks(), 0u);
}

TEST_F(LongRun, AWorkersErrorEndsTheRunWithItAndNoBlockIsLost) {
  WriteLogs(50);
  std::unique_ptr<TLongRunBenchmark> run = Create(8);
  std::atomic<int> allocations{0};
  mm->Refuse = [&allocations](const TCountingTraffic::TRequest& r) {
    return r.Kind == TMMCallKind::Allocate && !r.MainThread && allocations.fetch_add(1) == 5000;
  };
  try {
    run->RunBenchmark();
    ADD_FAILURE() << "the run did not fail";
  } catch (const EOutOfMemory& e) {
    EXPECT_STREQ(e.what(), "Out of memory");
  }
  run.reset();
  EXPECT_EQ(mm->LiveBlocks(), 0u);
  EXPECT_EQ(mm->StrayBlocks(), 0u);
}

TEST_F(LongRun, IsRefusedBeforeAnyWorkWhenALogIsMissingOrTheMinutesPassTheTimeLimit) {
  WriteLogs(10);
  std::filesystem::remove(folder.File(TestLogName(3)));
  {
    std::unique_ptr<TQuillbarDEVazezmark> run(descriptor.Create());
    EXPECT_FALSE(run->CanRun);
    EXPECT_EQ(run->SkipReason, TestLogName(3) +
                                   " was not found in the program's folder, the current folder or the folders of "
                                   "PATH; \"make logs\" records the named replay logs");
  }
  WriteLogs(10);
  const TScopedVariable longer(LongRunMinutesVariable, "29");
  std::unique_ptr<TQuillbarDEVazezmark> run(descriptor.Create());
  EXPECT_FALSE(run->CanRun);
  EXPECT_EQ(run->SkipReason,
            "A long run of 29 minutes (QUILLBAR_LONG_RUN_MINUTES) does not end within the benchmark time limit of "
            "1800 s; QUILLBAR_BENCHMARK_TIME_LIMIT raises it");
  const TScopedVariable limit("QUILLBAR_BENCHMARK_TIME_LIMIT", "2000");
  run.reset(descriptor.Create());
  EXPECT_TRUE(run->CanRun);
}

TEST_F(LongRun, AMalformedDurationIsAnErrorNamingTheSetting) {
  WriteLogs(10);
  const TScopedVariable bad(LongRunMinutesVariable, "ten");
  try {
    std::unique_ptr<TQuillbarDEVazezmark> run(descriptor.Create());
    ADD_FAILURE() << "no error";
  } catch (const EQuillbarError& e) {
    EXPECT_STREQ(e.what(),
                 "Invalid duration in QUILLBAR_LONG_RUN_MINUTES: 'ten' (a number of minutes above 0 and at most "
                 "1440, such as 10 or 0.5)");
  }
}

TEST(LongRunClasses, AreTheTwoLongRunsOfTheCategoryOutsideTheDefaults) {
  const TBenchmarkClass* classes[] = {&TLongRunSingleThread::Class(), &TLongRunEightThreads::Class()};
  const char* names[] = {"Long run: churn over time", "Long run: churn over time, 8 threads"};
  for (int i = 0; i < 2; ++i) {
    const auto& c = static_cast<const TLongRunBenchmarkClass&>(*classes[i]);
    EXPECT_EQ(c.GetBenchmarkName(), names[i]);
    EXPECT_EQ(c.GetThreadCount(), i == 0 ? 1 : 8);
    EXPECT_EQ(c.GetCategory(), bmLongRuns);
    EXPECT_FALSE(c.IsDefaultBenchmark());
    EXPECT_EQ(c.GetLogNames(), RecordedLogNames());
    EXPECT_EQ(FindBenchmarkClass(names[i]), classes[i]);
  }
  EXPECT_EQ(RecordedLogNames().size(), 7u);
}

}  // namespace
