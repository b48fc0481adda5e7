// One benchmark run: progress lines, the result record, the skipped and error paths.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>
#include <vector>

#include "framework/BuildNames.h"
#include "framework/Random.h"
#include "framework/RunProtocol.h"
#include "platform/Errors.h"
#include "tests/support/RecordingMemoryManager.h"
#include "tests/support/TestSupport.h"

namespace {


// Shared by the benches below and never cleared by them, so a test that counts destructions sets
// it to 0 first.
int Destroyed = 0;
std::vector<std::int32_t> Draws;

class TDrawingBench : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  ~TDrawingBench() override { ++Destroyed; }
  void RunBenchmark() override {
    TQuillbarDEVazezmark::RunBenchmark();
    for (int i = 0; i < 50; ++i) Draws.push_back(Random(1 << 30));
    void* volatile block = GetMem(1 << 20);
    // The sample has to be taken while the 1 MiB block is live; after the free the peak would miss
    // it.
    UpdatePeakUsage();
    FreeMem(block);
  }
};

class TDrawingClass : public TBenchmarkClassOf<TDrawingBench> {
 public:
  std::string GetBenchmarkName() const override { return "Drawing bench"; }
};

class TTouchingBench : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  void RunBenchmark() override {
    TQuillbarDEVazezmark::RunBenchmark();
    constexpr std::size_t size = 8u << 20;
    char* block = static_cast<char*>(GetMem(size));
    // Writing the pages is what makes them resident. An allocation that is never touched may add
    // address space only.
    std::memset(block, 1, size);
    UpdatePeakUsage();
    FreeMem(block);
  }
};

class TTouchingClass : public TBenchmarkClassOf<TTouchingBench> {
 public:
  std::string GetBenchmarkName() const override { return "Touching bench"; }
};

// Holds 8 MiB from its creation on, like a replay's log, and says so in its baseline.
class THoldingBench : public TQuillbarDEVazezmark {
 public:
  static constexpr std::size_t Held = 8u << 20;
  explicit THoldingBench(const TBenchmarkClass& c) : TQuillbarDEVazezmark(c), held_(static_cast<char*>(GetMem(Held))) {
    std::memset(held_, 1, Held);
  }
  ~THoldingBench() override { FreeMem(held_); }
  // Held >> 10 is 8192, the held block in KB, added to the start-up usage so that the block counts
  // as baseline and not as the run's own use.
  std::int32_t GetUsageBaseline() override { return StartupUsageKB + static_cast<std::int32_t>(Held >> 10); }
  void RunBenchmark() override {
    TQuillbarDEVazezmark::RunBenchmark();
    UpdatePeakUsage();
  }

 private:
  char* held_;
};

class THoldingClass : public TBenchmarkClassOf<THoldingBench> {
 public:
  std::string GetBenchmarkName() const override { return "Holding bench"; }
};

class TSkippedBench : public TQuillbarDEVazezmark {
 public:
  explicit TSkippedBench(const TBenchmarkClass& c) : TQuillbarDEVazezmark(c) {
    // Set in the constructor, so the instance already declines to run when the protocol first sees
    // it.
    CanRun = false;
    if (WithReason) SkipReason = "The log is missing";
  }
  // Static because the protocol creates the instance itself, which leaves the test no object to
  // set it on. It stays set until the test puts it back.
  static inline bool WithReason = false;
  ~TSkippedBench() override { ++Destroyed; }
};

class TSkippedClass : public TBenchmarkClassOf<TSkippedBench> {
 public:
  std::string GetBenchmarkName() const override { return "Skipped bench"; }
};

class TFailingBench : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  ~TFailingBench() override { ++Destroyed; }
  void RunBenchmark() override {
    TQuillbarDEVazezmark::RunBenchmark();
    // Thrown after the run has begun, so the instance exists and a progress line has been shown,
    // but there is no result yet.
    throw EOutOfMemory();
  }
};

class TFailingClass : public TBenchmarkClassOf<TFailingBench> {
 public:
  std::string GetBenchmarkName() const override { return "A name that is longer than forty-five characters"; }
};

}  // namespace

TEST(RunProtocol, RunRecordsResultAndDestroysInstance) {
  TDrawingClass cls;
  TCollectingRunHost host;
  Destroyed = 0;
  RunSingleBenchmark(cls, host);
  EXPECT_EQ(Destroyed, 1);
  EXPECT_EQ(host.PageShown, 1);
  // One line remains after a run: the result line here, the running line when the benchmark
  // throws.
  ASSERT_EQ(host.Lines.size(), 1u);
  // The name has 13 characters and is padded with 32 spaces to 45. Res may carry a minus sign,
  // since it is measured against a baseline that the resident set can fall below.
  EXPECT_TRUE(std::regex_match(host.Lines[0],
                               std::regex(R"(\d\d:\d\d:\d\d Drawing bench {32}  MTicks = +\d+    Mem = +\d+    Res = +-?\d+)")))
      << host.Lines[0];
  ASSERT_EQ(host.Records.size(), 1u);
  const TRunRecord& r = host.Records[0];
  EXPECT_EQ(r.BenchmarkName, "Drawing bench");
  EXPECT_EQ(r.MMName, ResultMMName);
  EXPECT_TRUE(std::regex_match(r.TimeRan, std::regex(R"(\d{8} \d\d:\d\d:\d\d\.\d{3})"))) << r.TimeRan;
  // The block is 1024 KB; the bound leaves a little slack.
  EXPECT_GE(r.PeakKB, 1000u);  // the 1 MiB block was live at the sample
}

TEST(RunProtocol, TheResidentPeakCountsWhatWasTouched) {
  TTouchingClass cls;
  TCollectingRunHost host;
  RunSingleBenchmark(cls, host);
  ASSERT_EQ(host.Records.size(), 1u);
  // 8 MiB written while sampled; the start-up resident set is the baseline.
  EXPECT_GE(host.Records[0].PeakResidentKB, 8000u);
  // The field is unsigned, so a negative difference would show up as a huge number. The limit of
  // 2^20 KB, or 1 GiB, catches that.
  EXPECT_LT(host.Records[0].PeakResidentKB, 1u << 20);
  const std::string resident = std::to_string(host.Records[0].PeakResidentKB);
  EXPECT_TRUE(std::regex_search(host.Lines[0], std::regex("Res = +" + resident + "$"))) << host.Lines[0];
}

TEST(RunProtocol, TwoRunsDrawTheSameSequence) {
  TDrawingClass cls;
  TCollectingRunHost host;
  Draws.clear();
  RunSingleBenchmark(cls, host);
  std::vector<std::int32_t> first = Draws;
  Draws.clear();
  // If a run did not start from a reset seed, this extra draw would shift the second sequence
  // against the first.
  Random(5);  // disturb the seed between runs
  RunSingleBenchmark(cls, host);
  EXPECT_EQ(first, Draws);
}

TEST(RunProtocol, SkippedBenchmarkRecordsNothing) {
  TSkippedClass cls;
  TCollectingRunHost host;
  Destroyed = 0;
  RunSingleBenchmark(cls, host);
  ASSERT_EQ(host.Lines.size(), 1u);
  EXPECT_EQ(host.Lines[0], "Skipped bench: Skipped");
  EXPECT_TRUE(host.Records.empty());
  // The instance is created to learn that it cannot run, and must be destroyed on this path too.
  EXPECT_EQ(Destroyed, 1);
  EXPECT_EQ(host.Pumps, 1);
  // A reason, when the benchmark gives one, follows on the next line.
  TSkippedBench::WithReason = true;
  TCollectingRunHost second;
  RunSingleBenchmark(cls, second);
  TSkippedBench::WithReason = false;
  EXPECT_EQ(second.Lines, (std::vector<std::string>{"Skipped bench: Skipped", "The log is missing"}));
}

TEST(RunProtocol, WhatTheBaselineHoldsIsLeftOutOfTheResidentPeak) {
  THoldingClass cls;
  TCollectingRunHost host;
  RunSingleBenchmark(cls, host);
  ASSERT_EQ(host.Records.size(), 1u);
  // Read as signed because the peak can end up below the baseline. Had the 8192 KB held since
  // creation been counted, the value would be well above 4000.
  EXPECT_LT(static_cast<std::int32_t>(host.Records[0].PeakResidentKB), 4000);
}

TEST(RunProtocol, ErrorPropagatesAfterDestroyingInstance) {
  TFailingClass cls;
  TCollectingRunHost host;
  Destroyed = 0;
  EXPECT_THROW(RunSingleBenchmark(cls, host), EOutOfMemory);
  // The instance is destroyed while the exception passes through, and no record is left for a run
  // without a result.
  EXPECT_EQ(Destroyed, 1);
  EXPECT_TRUE(host.Records.empty());
  ASSERT_EQ(host.Lines.size(), 1u);
  EXPECT_NE(host.Lines[0].find("Running Benchmark: A name that is longer"), std::string::npos);
}

TEST(RunProtocol, ResultLineFormat) {
  // The name is padded to 45 characters, 5 + 40 here, and the numbers are right-aligned in at
  // least 6, 7 and 7 places. The second case shows that a longer name or number widens the line
  // instead of being cut.
  EXPECT_EQ(FormatRunResult("Short", 12, 345, 67),
            "Short" + std::string(40, ' ') + "  MTicks =     12    Mem =     345    Res =      67");
  const std::string longName(50, 'n');
  EXPECT_EQ(FormatRunResult(longName, 1234567, 12345678, 87654321),
            longName + "  MTicks = 1234567    Mem = 12345678    Res = 87654321");
  // An MTick is 2^20 ticks, rounded down, so one tick short of it counts as 0.
  EXPECT_EQ(MTicks(0, (1u << 20) - 1), 0u);
  EXPECT_EQ(MTicks(5, 5 + (3u << 20)), 3u);
  // The start is 2^64 - 11 and the end 2^20 - 11, so the unsigned difference is exactly 2^20, one
  // MTick.
  EXPECT_EQ(MTicks(~0ull - 10, (1ull << 20) - 11), 1u);  // wraps as unsigned 64-bit
}

TEST(Objects, OneZeroFilledBlockOfInstanceSize) {
  TDrawingClass cls;
  TRecordingMemoryManager mm;
  std::unique_ptr<TQuillbarDEVazezmark> bench(cls.Create());
  // Destroyed through the base class pointer inside the recording. The block must have the size of
  // the derived class and be given back whole, in one free.
  bench.reset();
  auto calls = mm.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Kind, TMMCallKind::Allocate);
  EXPECT_EQ(calls[0].Size, sizeof(TDrawingBench));
  EXPECT_EQ(calls[1].Kind, TMMCallKind::Free);
  EXPECT_EQ(calls[1].In, calls[0].Out);
}

namespace {

// Hands out blocks full of garbage, as a reused block would be.
class TDirtyManager : public TRecordingMemoryManager {
 public:
  void* DoAllocate(NativeUInt size) override {
    void* p = TRecordingMemoryManager::DoAllocate(size);
    std::memset(p, 0xAB, size);
    return p;
  }
};

class TUninitialisedFields : public TObject {
 public:
  // Table is deliberately left unset. Its zeros can then come only from the allocation of the
  // object, which has to clear the block before the constructor runs.
  TUninitialisedFields() { Marker = 7; }
  int Marker;
  int Table[64];
};

}  // namespace

TEST(Objects, FieldsStartZeroEvenWhenTheBlockWasDirty) {
  TDirtyManager mm;
  std::unique_ptr<TUninitialisedFields> object(new TUninitialisedFields);
  EXPECT_EQ(object->Marker, 7);
  for (int value : object->Table) ASSERT_EQ(value, 0);
}
