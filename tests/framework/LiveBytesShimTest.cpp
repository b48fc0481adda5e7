// The live-bytes figures against preloaded heaps under the built glibc executable: the
// counting table's peaks against an independent count of the real children's traffic,
// and the idle sample of a manager that keeps everything it is given back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "framework/BenchmarkChild.h"
#include "framework/LiveBytesRun.h"
#include "platform/Files.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

const TBenchmarkClass& Named(const std::string& name) {
  const NativeInt index = FindBenchmarkByName(name);
  if (index < 0) throw std::runtime_error("no benchmark " + name);
  return *BenchmarkRegistry[index];
}

std::vector<std::string> LiveBytesChild() { return {ManagerExecutable("glibc"), LiveBytesChildOption}; }

// Where a preloaded count starts. The child reads the clock right before it creates
// the instance, then when the instance exists, at both ends of the span and when the
// instance is gone: the fifth read from the end, or the third.
enum class TCountFrom { Creation = 5, SpanStart = 3 };

// The preloaded count of a benchmark child's run: the peak of the live requested
// bytes above what was live at the clock read that from names.
std::int64_t PreloadedCount(const std::string& name, TCountFrom from) {
  TScratchFolder scratch;
  const std::string report = scratch.File("count.txt");
  const TChildResult run = RunChild({ManagerExecutable("glibc"), BenchmarkChildOption, name},
                                    {std::string("LD_PRELOAD=") + QB_COUNTING_HEAP, "QB_SHIM_REPORT=" + report,
                                     "QUILLBAR_BENCHMARK_EXIT=normal"});
  EXPECT_EQ(run.ExitCode, 0) << name << run.Stderr;
  EXPECT_NE(run.Stdout.find("quillbar-benchmark-outcome measured "), std::string::npos) << run.Stdout;
  std::ifstream in(report);
  std::int64_t peak = -1;
  std::vector<std::int64_t> marks;
  in >> peak;
  for (std::int64_t mark = 0; in >> mark;) marks.push_back(mark);
  EXPECT_GE(marks.size(), 5u) << name << ": no report from the counting heap";
  return marks.size() < 5 ? -1 : peak - marks[marks.size() - static_cast<std::size_t>(from)];
}

void ExpectAgreement(const std::string& name, TCountFrom from) {
  const TLiveBytes live = CountLiveBytesInChild(LiveBytesChild(), Named(name));
  const std::int64_t independent = PreloadedCount(name, from);
  EXPECT_GT(live.PeakBytes, 1 << 20) << name;
  EXPECT_NEAR(static_cast<double>(live.PeakBytes), static_cast<double>(independent),
              static_cast<double>(live.PeakBytes) / 1000)
      << name;
}

TEST(LiveBytesShim, PeaksAgreeWithAPreloadedCountWithinATenthOfAPercent) {
  for (const char* name : {"Small upsize benchmark", "Fragmentation Test", "ReallocMem benchmark"})
    ExpectAgreement(name, TCountFrom::Creation);
}

// The replay's figure comes from its log, the preloaded count from playing it; the log
// and the slot table that its creation loads are its baseline, outside its figures.
TEST(LiveBytesShim, TheXmlParserLogsFigureAgreesWithAPreloadedCount) {
  if (!FileExists(BinPath("XMLParser_MMUsage.log"))) GTEST_SKIP() << "no XML Parser log (make logs records it)";
  ExpectAgreement("Replay: XML Parser", TCountFrom::SpanStart);
}

// The resident set 1 s after the span, against the live peak: a heap whose free does
// nothing still holds every block it handed out, above the floor; glibc keeps its freed
// small chunks in its bins, but not the blocks a resize left; tbbmalloc gives the
// freed blocks back, below the floor.
TEST(LiveBytesShim, KeepingWhatIsFreedShowsAfterTheIdleSecond) {
  const TBenchmarkClass& upsize = Named("Small upsize benchmark");
  const TLiveBytes live = CountLiveBytesInChild(LiveBytesChild(), upsize);
  EXPECT_EQ(live.EndBytes, 0);  // the span frees all it allocates: the idle sample is taken
  const std::int64_t livePeak = live.PeakBytes;
  const std::vector<std::string> child = {ManagerExecutable("glibc"), BenchmarkChildOption};
  TBenchmarkMeasurement kept;
  {
    const TScopedVariable preload("LD_PRELOAD", std::string(QB_KEEPING_HEAP));
    kept = MeasureBenchmarkInChild(child, upsize, 600000, true);
  }
  const TBenchmarkMeasurement glibc = MeasureBenchmarkInChild(child, upsize, 600000, true);
  ASSERT_TRUE(kept.Cost.IdleSampled);
  ASSERT_TRUE(glibc.Cost.IdleSampled);
  EXPECT_GE(std::int64_t{kept.Cost.ResidentAfterIdleKB} * 1024, livePeak);
  EXPECT_LT(glibc.Cost.ResidentAfterIdleKB, kept.Cost.ResidentAfterIdleKB / 2);
  if (FileExists(ManagerExecutable("tbbmalloc"))) {
    const TBenchmarkMeasurement tbb =
        MeasureBenchmarkInChild({ManagerExecutable("tbbmalloc"), BenchmarkChildOption}, upsize, 600000, true);
    ASSERT_TRUE(tbb.Cost.IdleSampled);
    EXPECT_LT(std::int64_t{tbb.Cost.ResidentAfterIdleKB} * 1024, livePeak);
  }
  // The idle second lies after the span, before the instance goes.
  EXPECT_GE(glibc.DestroyedNs - glibc.SpanEndNs, 1000000000);
}

}  // namespace
