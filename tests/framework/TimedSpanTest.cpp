// The peaks of a timed span: the kernel's marks where they tell, the samples as a
// floor, the sampled figures (and their mark) where the kernel keeps none, and a span
// whose kernel reads call no memory manager.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/RunProtocol.h"
#include "framework/TimedSpan.h"
#include "platform/AddressSpace.h"
#include "platform/Files.h"
#include "platform/KernelMemoryMarks.h"
#include "platform/OptimisationBarrier.h"
#include "platform/Sanitizer.h"
#include "tests/support/RecordingMemoryManager.h"
#include "tests/support/TestSupport.h"

namespace {

TKernelMemoryMarks Marks(std::uint64_t peak, std::uint64_t size, std::uint64_t hwm, bool known = true) {
  return {known, known, peak, size, hwm};
}

TEST(SpanPeaks, TheKernelTellsWhereItCanAndTheSamplesAreTheFloor) {
  StartupUsageKB = 1000;
  StartupResidentKB = 100;
  struct TCase {
    const char* what;
    TMarksBeforeSpan before;
    TKernelMemoryMarks after;
    std::int32_t sampledPeak, sampledResident;
    TSpanPeaks expected;
  };
  const TPeakKinds kernel{TPeakKind::Kernel, TPeakKind::Kernel};
  const TCase cases[] = {
      {"the span raised both marks", {true, Marks(5000, 1500, 300)}, Marks(9000, 1500, 4100), 10, 20,
       {8000, 4000, kernel}},
      {"the span stayed below the peak of before it", {true, Marks(9000, 1500, 300)}, Marks(9000, 1500, 4100), 10,
       20, {10, 4000, {TPeakKind::Sampled, TPeakKind::Kernel}}},
      {"the reset was refused", {false, Marks(5000, 1500, 300)}, Marks(9000, 1500, 4100), 10, 20,
       {8000, 20, {TPeakKind::Kernel, TPeakKind::Sampled}}},
      {"a kernel without marks", {true, Marks(0, 0, 0, false)}, Marks(0, 0, 0, false), 10, 20,
       {10, 20, {TPeakKind::Sampled, TPeakKind::Sampled}}},
      {"a sample above the mark stays", {true, Marks(5000, 1500, 300)}, Marks(6000, 1500, 200), 7000, 500,
       {7000, 500, kernel}},
  };
  for (const TCase& c : cases) {
    const TSpanPeaks peaks = SpanPeaks(c.before, c.after, StartupUsageKB, c.sampledPeak, c.sampledResident);
    EXPECT_EQ(peaks.PeakKB, c.expected.PeakKB) << c.what;
    EXPECT_EQ(peaks.PeakResidentKB, c.expected.PeakResidentKB) << c.what;
    EXPECT_EQ(PeakKindsText(peaks.Kinds), PeakKindsText(c.expected.Kinds)) << c.what;
  }
  // A benchmark's own baseline (a replay's log) is left out of both kernel figures.
  const TSpanPeaks held = SpanPeaks({true, Marks(5000, 1500, 300)}, Marks(9000, 1500, 4100), 1500, 0, 0);
  EXPECT_EQ(held.PeakKB, 7500);
  EXPECT_EQ(held.PeakResidentKB, 3500);
  StartupUsageKB = StartupResidentKB = 0;
}

TEST(SpanPeaks, KindsReadBackFromTheirText) {
  for (const char* text : {"KK", "KS", "SK", "SS"}) EXPECT_EQ(PeakKindsText(ParsePeakKinds(text)), text);
  for (const char* text : {"", "K", "KKK", "kk", "KX"}) EXPECT_EQ(PeakKindsText(ParsePeakKinds(text)), "") << text;
  EXPECT_EQ(PeakKindsText({TPeakKind::Kernel, TPeakKind::Unknown}), "");
}

// 256 MiB taken, touched and given back between two samples of the benchmark's own;
// one more MiB is touched, as the kernel's resident counters are read approximately.
constexpr std::int32_t BurstKB = 256 << 10;
constexpr std::size_t BurstSize = std::size_t{257} << 20;

class TBurstBench : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  void RunBenchmark() override {
    TQuillbarDEVazezmark::RunBenchmark();
    UpdatePeakUsage();
    char* block = static_cast<char*>(GetMem(static_cast<NativeInt>(BurstSize)));
    std::memset(block, 1, BurstSize);
    KeepWrites(block);
    FreeMem(block);
    UpdatePeakUsage();
  }
};

class TBurstClass : public TBenchmarkClassOf<TBurstBench> {
 public:
  std::string GetBenchmarkName() const override { return "Burst bench"; }
};

class SpanPeaksOfARun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (AddressSanitizerBuild) GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks mapped";
    const TMemorySample sample = SampleMemory();
    StartupUsageKB = static_cast<std::int32_t>(sample.AddressSpaceKB);
    StartupResidentKB = static_cast<std::int32_t>(sample.ResidentKB);
  }
  void TearDown() override {
    SetKernelMemoryMarksEnabled(true);
    StartupUsageKB = StartupResidentKB = 0;
  }
  TBurstClass burst;
  TCollectingRunHost host;
};

TEST_F(SpanPeaksOfARun, APeakBetweenTwoSamplesIsRecordedFromTheKernel) {
  RunSingleBenchmark(burst, host);
  ASSERT_EQ(host.Records.size(), 1u);
  const TRunRecord& r = host.Records[0];
  EXPECT_GE(static_cast<std::int32_t>(r.PeakKB), BurstKB);
  EXPECT_GE(static_cast<std::int32_t>(r.PeakResidentKB), BurstKB);
  EXPECT_EQ(PeakKindsText(r.PeakKinds), "KK");
  EXPECT_EQ(host.Lines[0].find('~'), std::string::npos) << host.Lines[0];
}

// The span's cost: every fresh page touched is a fault, and the block given back is no
// longer resident at the end.
TEST_F(SpanPeaksOfARun, TheSpanCountsItsPageFaultsAndWhatStaysResident) {
  if (ReadWholeFile("/sys/kernel/mm/transparent_hugepage/enabled").find("[always]") != std::string::npos)
    GTEST_SKIP() << "transparent huge pages fault 2 MiB at a time";
  RunSingleBenchmark(burst, host);
  ASSERT_EQ(host.Records.size(), 1u);
  const TSpanCost& cost = host.Records[0].Cost;
  ASSERT_TRUE(cost.Known);
  EXPECT_GE(cost.Usage.MinorFaults + cost.Usage.MajorFaults, 65536);
  EXPECT_GT(cost.Usage.UserUs + cost.Usage.SystemUs, 0);
  EXPECT_GE(cost.Usage.VoluntarySwitches + cost.Usage.InvoluntarySwitches, 0);
  EXPECT_LT(cost.ResidentAtEndKB, BurstKB / 2);
}

TEST_F(SpanPeaksOfARun, WithoutTheKernelsMarksTheSampledPeaksAreRecordedAndMarked) {
  SetKernelMemoryMarksEnabled(false);
  RunSingleBenchmark(burst, host);
  ASSERT_EQ(host.Records.size(), 1u);
  const TRunRecord& r = host.Records[0];
  EXPECT_LT(static_cast<std::int32_t>(r.PeakKB), BurstKB / 2);
  EXPECT_LT(static_cast<std::int32_t>(r.PeakResidentKB), BurstKB / 2);
  EXPECT_EQ(PeakKindsText(r.PeakKinds), "SS");
  EXPECT_NE(host.Lines[0].find(" Mem = "), std::string::npos);
  EXPECT_EQ(host.Lines[0].substr(host.Lines[0].size() - 1), "~") << host.Lines[0];
  EXPECT_NE(host.Lines[0].find("~   Res = "), std::string::npos) << host.Lines[0];
}

// The reset and the reads around the span make no call of the memory manager: a run's
// traffic is the benchmark's own.
TEST(TimedSpan, TheKernelReadsCallNoMemoryManager) {
  TRecordingMemoryManager recorder;
  const TMarksBeforeSpan before = MarkSpanStart();
  const TKernelMemoryMarks after = ReadKernelMemoryMarks();
  EXPECT_EQ(recorder.CallCount(), 0u);
  EXPECT_TRUE(before.ResidentReset);
  EXPECT_TRUE(after.AddressSpaceKnown && after.ResidentKnown);
}

}  // namespace
