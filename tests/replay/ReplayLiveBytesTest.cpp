// The live bytes of a replay come from its log: the figure a counting run of the same
// passes gives, the workers' passes at once with their slot tables, and a count by
// running where a pass leaves blocks behind.
#include <gtest/gtest.h>

#include <memory>

#include "framework/LiveBytesRun.h"
#include "tests/replay/ReplayTestSupport.h"

namespace {

// Peak 14000 (after the resize); every block freed by the pass.
const std::vector<TUsageLogRecord> FreesAll = {Alloc(0, 100), Alloc(1, 5000), Realloc(0, 9000), Free(1), Alloc(2, 300)};
constexpr std::int64_t FreesAllPeak = 14000;
// What a worker's own slot table for that log asks of the manager.
constexpr std::int64_t WorkerSlotTable = 5 * sizeof(void*) + ArrayHeaderSize;

// The log and the slot table a replay holds for its run, with room for the instance's
// own small blocks (the log's header, its name and path).
const std::int64_t LogAndTable = static_cast<std::int64_t>(LogBytes(FreesAll).size()) + WorkerSlotTable + 256;

// The live bytes of one real run of the benchmark, counted from before its creation.
TLiveBytes CountedByRunning(const TBenchmarkClass& descriptor) {
  TLiveBytesCounter counter;
  counter.Begin();
  std::unique_ptr<TQuillbarDEVazezmark> replay(descriptor.Create());
  replay->RunBenchmark();
  return counter.End();
}

class ReplayLiveBytes : public ::testing::Test {
 protected:
  TNoSettlePause noPause;
  TScratchFolder folder{true};
};

TEST_F(ReplayLiveBytes, SingleThreadPassesGiveTheLogsPeak) {
  WriteLog(folder.File("replay-test.log"), FreesAll);
  TTestReplayClass descriptor;
  for (const std::int32_t passes : {1, 3}) {
    descriptor.Passes = passes;
    const TLiveBytes live = CountLiveBytes(descriptor);
    EXPECT_EQ(live.PeakBytes, FreesAllPeak) << passes;
    EXPECT_EQ(live.EndBytes, 0) << passes;
    // A real run asks for the log and the slot table beside the passes' blocks.
    const TLiveBytes counted = CountedByRunning(descriptor);
    EXPECT_GE(counted.PeakBytes, FreesAllPeak + static_cast<std::int64_t>(LogBytes(FreesAll).size())) << passes;
    EXPECT_LE(counted.PeakBytes, FreesAllPeak + LogAndTable) << passes;
  }
  descriptor.Passes = 0;
  EXPECT_EQ(CountLiveBytes(descriptor).PeakBytes, 0);
}

TEST_F(ReplayLiveBytes, WorkersAtOnceEachWithTheirSlotTable) {
  WriteLog(folder.File("replay-test.log"), FreesAll);
  struct TCase {
    std::int32_t Threads, Runs, Passes;
    std::int64_t Peak;
  };
  for (const TCase& c : {TCase{1, 1, 2, FreesAllPeak + WorkerSlotTable}, TCase{4, 9, 1, 4 * (FreesAllPeak + WorkerSlotTable)},
                         TCase{0, 0, 1, FreesAllPeak}, TCase{4, 4, 0, 0}}) {
    TTestMultiThreadReplayClass descriptor;
    descriptor.Threads = c.Threads;
    descriptor.Runs = c.Runs;
    descriptor.Passes = c.Passes;
    const TLiveBytes live = CountLiveBytes(descriptor);
    EXPECT_EQ(live.PeakBytes, c.Peak) << c.Threads << " threads";
    EXPECT_EQ(live.EndBytes, 0);
  }
  // With one worker nothing depends on the interleaving: a counting run above the
  // benchmark's own log and slot table gives the same figure.
  TTestMultiThreadReplayClass one;
  one.Threads = one.Runs = 1;
  one.Passes = 2;
  const TLiveBytes counted = CountedByRunning(one);
  EXPECT_GE(counted.PeakBytes, FreesAllPeak + WorkerSlotTable + static_cast<std::int64_t>(LogBytes(FreesAll).size()));
  EXPECT_LE(counted.PeakBytes, FreesAllPeak + WorkerSlotTable + LogAndTable);
}

TEST_F(ReplayLiveBytes, ALogThatLeavesBlocksIsCountedByRunning) {
  // Slot 0 is overwritten: its first block stays allocated, pass after pass.
  WriteLog(folder.File("replay-test.log"), {Alloc(0, 1000), Alloc(0, 50, 1), Free(0)});
  TTestReplayClass descriptor;
  descriptor.Passes = 3;
  const TLiveBytes live = CountLiveBytes(descriptor);
  EXPECT_EQ(live.EndBytes, 3 * 1000);
  // The peak holds the log and the slot table beside them.
  EXPECT_GT(live.PeakBytes, 3 * 1000 + 50 + 36);
  EXPECT_LE(live.PeakBytes, 3 * 1000 + 50 + 256);
}

}  // namespace
