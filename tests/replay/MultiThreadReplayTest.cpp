// The multi-threaded replay: the pool of worker threads, their positions, their
// passes, and the named multi-threaded replays. Thread objects are seen through
// the entry-point table as the blocks of sizeof(TReplayThread) bytes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Errors.h"
#include "tests/replay/ReplayTestSupport.h"

namespace {

constexpr NativeUInt MarkerSize = 777;  // the first block of the test logs
constexpr NativeUInt ThreadObjectSize = sizeof(TReplayThread);

// Follows the thread objects and counts the marker blocks. Optionally holds the
// first worker that allocates a marker until a thread object has been freed.
class TThreadWatcher : public TLiveBlockMemoryManager {
 public:
  struct TEvent {
    bool Created;
    void* Thread;
    bool operator==(const TEvent&) const = default;
  };

  void* DoAllocate(NativeUInt size) override {
    const bool onWorker = std::this_thread::get_id() != main_;
    if (size == MarkerSize && onWorker) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (RefuseWorkerMarkers != 0) {
        if (RefuseWorkerMarkers > 0) --RefuseWorkerMarkers;
        return nullptr;
      }
      if (HoldFirstWorker && !held_) {
        held_ = true;
        released_.wait(lock, [this] { return release_; });
      }
    }
    void* p = TLiveBlockMemoryManager::DoAllocate(size);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Watching) return p;
    if (size == MarkerSize) ++Markers;
    if (size == SlotTableSize) ++SlotTables;
    if (size == ThreadObjectSize) {
      Events.push_back({true, p});
      ++live_;
      if (live_ > MostAtOnce) MostAtOnce = live_;
    }
    return p;
  }

  int DoFree(void* p) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (IsLiveThreadObject(p)) {
        Events.push_back({false, p});
        --live_;
        release_ = true;
        released_.notify_all();
      }
    }
    return TLiveBlockMemoryManager::DoFree(p);
  }

  std::size_t Created() const {
    std::size_t n = 0;
    for (const TEvent& e : Events) n += e.Created;
    return n;
  }

  // Set once the replay exists: its own instance and slot table are not counted.
  bool Watching = false;
  bool HoldFirstWorker = false;
  int RefuseWorkerMarkers = 0;  // markers refused on worker threads; -1 refuses all
  NativeUInt SlotTableSize = 0;
  std::vector<TEvent> Events;
  std::size_t Markers = 0;
  std::size_t SlotTables = 0;
  int MostAtOnce = 0;

 private:
  bool IsLiveThreadObject(void* p) const {
    bool live = false;
    for (const TEvent& e : Events)
      if (e.Thread == p) live = e.Created;
    return live;
  }

  std::thread::id main_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  bool release_ = false;
  int live_ = 0;
};

// A log of three records whose slot table differs in size from every other block.
const std::vector<TUsageLogRecord> ThreeRecords = {Alloc(0, MarkerSize, 1), Alloc(1, 50, 0), Free(0)};
constexpr NativeUInt ThreeRecordTable = ArrayHeaderSize + 3 * sizeof(void*);

class MultiThreadReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ThreadObjectSize, MarkerSize);
    ASSERT_NE(ThreadObjectSize, ThreeRecordTable);
    ASSERT_NE(ThreadObjectSize, 50u);
    mm.SlotTableSize = ThreeRecordTable;
  }

  // Creates the replay of the log with the counts given and runs it.
  void Run(const std::string& logBytes, std::int32_t threads, std::int32_t runs, std::int32_t passes) {
    WriteFile(folder.File("replay-test.log"), logBytes);
    descriptor.Threads = threads;
    descriptor.Runs = runs;
    descriptor.Passes = passes;
    replay.reset(descriptor.Create());
    ASSERT_TRUE(replay->CanRun);
    heldByReplay = mm.LiveCount();
    mm.Clear();
    mm.Watching = true;
    replay->RunBenchmark();
    EXPECT_EQ(mm.LiveCount(), heldByReplay);
  }

  // As Run, for a run that must fail: returns the error's message.
  std::string RunExpectingError(const std::string& logBytes, std::int32_t threads, std::int32_t runs,
                                std::int32_t passes) {
    std::string message = "the run did not fail";
    try {
      Run(logBytes, threads, runs, passes);
    } catch (const EQuillbarError& e) {
      message = e.what();
    }
    EXPECT_EQ(mm.LiveCount(), heldByReplay);
    return message;
  }

  std::vector<TThreadWatcher::TEvent> FreesAtTheEnd(std::size_t count) const {
    return {mm.Events.end() - static_cast<std::ptrdiff_t>(count), mm.Events.end()};
  }

  TNoSettlePause noPause;
  TScratchFolder folder{true};
  TTestMultiThreadReplayClass descriptor;
  TThreadWatcher mm;
  std::unique_ptr<TQuillbarDEVazezmark> replay;
  std::size_t heldByReplay = 0;
};

}  // namespace

TEST_F(MultiThreadReplay, AsManyRunsAsThreadsStartsAllTogetherAndReplacesNone) {
  Run(LogBytes(ThreeRecords), 3, 3, 2);
  ASSERT_EQ(mm.Events.size(), 6u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(mm.Events[i].Created);
    EXPECT_EQ(mm.Events[3 + i], (TThreadWatcher::TEvent{false, mm.Events[i].Thread}));  // position order
  }
  EXPECT_EQ(mm.Markers, 2u * (1 + 3));
}

TEST_F(MultiThreadReplay, FewerRunsThanThreadsStillRunsEveryThread) {
  Run(LogBytes(ThreeRecords), 4, 2, 1);
  EXPECT_EQ(mm.Created(), 4u);
  EXPECT_EQ(mm.Markers, 1u + 4u);
}

TEST_F(MultiThreadReplay, NeverMoreThanTheThreadCountAtOnceAndAFreshSlotTablePerPass) {
  Run(LogBytes(ThreeRecords), 3, 12, 2);
  EXPECT_EQ(mm.Created(), 12u);
  EXPECT_EQ(mm.MostAtOnce, 3);
  EXPECT_EQ(mm.Markers, 2u * (1 + 12));
  EXPECT_EQ(mm.SlotTables, 2u * 12);
}

TEST_F(MultiThreadReplay, TheFirstToFinishGivesItsPositionToTheNextThread) {
  mm.HoldFirstWorker = true;
  Run(LogBytes(ThreeRecords), 2, 3, 1);
  ASSERT_EQ(mm.Events.size(), 6u);
  void* const atStart[2] = {mm.Events[0].Thread, mm.Events[1].Thread};
  ASSERT_TRUE(mm.Events[0].Created && mm.Events[1].Created);
  // The held thread keeps its position; the other one finished first and was replaced.
  const TThreadWatcher::TEvent firstFree = mm.Events[2];
  ASSERT_FALSE(firstFree.Created);
  const int finishedFirst = firstFree.Thread == atStart[0] ? 0 : 1;
  ASSERT_EQ(firstFree.Thread, atStart[finishedFirst]);
  ASSERT_TRUE(mm.Events[3].Created);
  void* positions[2] = {atStart[0], atStart[1]};
  positions[finishedFirst] = mm.Events[3].Thread;
  EXPECT_EQ(FreesAtTheEnd(2), (std::vector<TThreadWatcher::TEvent>{{false, positions[0]}, {false, positions[1]}}));
}

TEST_F(MultiThreadReplay, ALogShorterThanOneRecordCannotRun) {
  WriteFile(folder.File("replay-test.log"), std::string(11, '\x05'));
  replay.reset(descriptor.Create());
  EXPECT_FALSE(replay->CanRun);
}

TEST_F(MultiThreadReplay, MoreThanSixtyFourThreadsFailBeforeAnyThreadIsCreated) {
  WriteLog(folder.File("replay-test.log"), ThreeRecords);
  descriptor.Threads = 65;
  descriptor.Runs = 100;
  replay.reset(descriptor.Create());
  mm.Watching = true;
  try {
    replay->RunBenchmark();
    FAIL() << "the run did not fail";
  } catch (const EAssertionFailed& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("Maximum 64 simultaneously running threads in TMultiThreadReplayBenchmark (", 0), 0u);
    EXPECT_NE(message.find("ReplayBenchmarkUnit"), std::string::npos);
  }
  EXPECT_EQ(mm.Created(), 0u);
  EXPECT_EQ(mm.Markers, 1u);  // the single-thread pass ran first
}

// A worker's error ends the run once every worker has ended and been freed, and
// every block of the run has gone back.
TEST_F(MultiThreadReplay, AWorkerOutOfMemoryStartsNoFurtherRunAndEndsTheRunWithItsError) {
  mm.RefuseWorkerMarkers = -1;
  EXPECT_EQ(RunExpectingError(LogBytes(ThreeRecords), 2, 6, 1), "Out of memory");
  EXPECT_EQ(mm.Created(), 2u);  // the first ended worker had failed: none replaced it
  EXPECT_EQ(mm.Events.size(), 4u);
  EXPECT_EQ(mm.Markers, 1u);  // only the calling thread's pass got its block
}

TEST_F(MultiThreadReplay, OneFailedWorkerAmongOthersStillEndsTheRunWithItsError) {
  mm.RefuseWorkerMarkers = 1;
  EXPECT_EQ(RunExpectingError(LogBytes(ThreeRecords), 3, 3, 2), "Out of memory");
  EXPECT_EQ(mm.Created(), 3u);
  EXPECT_EQ(mm.Events.size(), 6u);  // every worker freed before the error left the run
  EXPECT_EQ(mm.Markers, 2u + 2u * 2);  // the two others played both their passes
}

namespace {

struct TNamedCase {
  const TBenchmarkClass& Class;
  const char* LogName;
  const char* Name;
  std::int32_t Passes, Threads, Runs;
  double SpeedWeight;
};

}  // namespace

TEST(MultiThreadReplayNames, ClassLevelAnswers) {
  const TNamedCase cases[] = {
      {TCorvaneBenchmark::Class(), "Corvane_MMUsage.log", "Replay: Corvane - 16 threads", 1, 16, 200, 0.5},
      {TCorvaneComServerBenchmark::Class(), "TesselCom+Server_MMUsage.log", "Replay: Tessel COM+ Server - 4 threads",
       1, 4, 200, 0.5},
      {TWebbrokerReplayBenchmark::Class(), "WebBroker_MMUsage.log", "Replay: Webbroker - 8 thread(s)", 1, 8, 16, 0.5},
      {TTwinViewBenchmark::Class(), "TwinView3_MMUsage.log", "Replay: Twinview 3 - 4 threads", 15, 4, 4, 0.4},
  };
  for (const TNamedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto& mt = dynamic_cast<const TMultiThreadReplayBenchmarkClass&>(c.Class);
    EXPECT_EQ(mt.GetBenchmarkName(), c.Name);
    EXPECT_EQ(mt.GetPlaybackCount(), c.Passes);
    EXPECT_EQ(mt.GetThreadCount(), c.Threads);
    EXPECT_EQ(mt.GetThreadRunCount(), c.Runs);
    EXPECT_EQ(mt.GetSpeedWeight(), c.SpeedWeight);
    EXPECT_EQ(mt.GetCategory(), bmMultiThreadReplay);
    EXPECT_TRUE(mt.IsDefaultBenchmark());
    EXPECT_FALSE(mt.GetBenchmarkDescription().empty());
  }
  EXPECT_EQ(TWebbrokerReplayBenchmark::Class().GetBenchmarkDescription(),
            "Plays back the memory operations of a webbroker app that was recorded by the RERazerIrodid utility. "
            "The recording is played back 16 times using a maximum of 8 thread(s).");
}

namespace {

void PrintTo(const TNamedCase& c, std::ostream* os) { *os << c.Name; }

class NamedMultiThreadReplay : public ::testing::TestWithParam<TNamedCase> {};

}  // namespace

TEST_P(NamedMultiThreadReplay, PlaysItsLogOnceOnTheCallingThreadThenInEveryThreadRun) {
  const TNamedCase& c = GetParam();
  TNoSettlePause noPause;
  TScratchFolder folder{true};
  WriteLog(folder.File(c.LogName), ThreeRecords);
  TThreadWatcher mm;
  std::unique_ptr<TReplayBenchmark> replay(static_cast<TReplayBenchmark*>(c.Class.Create()));
  ASSERT_TRUE(replay->CanRun);
  mm.Watching = true;
  replay->RunBenchmark();
  EXPECT_EQ(mm.Markers, static_cast<std::size_t>(c.Passes) * (1 + c.Runs));
  EXPECT_EQ(mm.Created(), static_cast<std::size_t>(c.Runs));
  EXPECT_LE(mm.MostAtOnce, c.Threads);
}

INSTANTIATE_TEST_SUITE_P(
    Registered, NamedMultiThreadReplay,
    ::testing::Values(
        TNamedCase{TCorvaneBenchmark::Class(), "Corvane_MMUsage.log", "Corvane", 1, 16, 200, 0.5},
        TNamedCase{TTwinViewBenchmark::Class(), "TwinView3_MMUsage.log", "TwinView", 15, 4, 4, 0.4}),
    [](const ::testing::TestParamInfo<TNamedCase>& info) { return std::string(info.param.Name); });
