// The string thread benchmarks: the shared thread state and its threshold, the
// traffic and the validation of the string work, a worker's life and its errors, a
// start that fails, and the two plans of worker starts, with the workers held at a
// gate so that the benchmark's waits show.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/allocation/StringThreadTestUnit.h"
#include "platform/Errors.h"
#include "tests/allocation_threads/ThreadTestSupport.h"
#include "tests/support/CountingTraffic.h"
#include "tests/support/RecordingMemoryManager.h"

using namespace StringThreadTestUnit;
using namespace ThreadTest;

namespace {

constexpr NativeUInt StartRecordSize = 2 * sizeof(void*);

// An array of count string references.
NativeUInt ArrayBlockSize(NativeUInt count) { return 8 + count * sizeof(void*); }

// The shared state starts and ends every test reset.
struct TStateReset {
  TStateReset() { ResetThreadState(); }
  ~TStateReset() { ResetThreadState(); }
};

bool WaitUntilAllThreadsFinished() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!AllThreadsFinished.load()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string ErrorOf(void (*check)()) {
  try {
    check();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

std::string Chars(std::initializer_list<int> codes) {
  std::string s;
  for (int code : codes) s.push_back(static_cast<char>(code));
  return s;
}

}  // namespace

// ---- the shared thread state ----

struct TStateStep {
  const char* What;
  int Starts;    // ThreadStarted calls, then
  int Finishes;  // ThreadFinished calls
  std::int32_t Count;
  bool TooMany;
  bool AllFinished;
};

TEST(ThreadState, StartsAndFinishesCompareTheCountBeforeTheChange) {
  TStateReset reset;
  const TStateStep steps[] = {
      {"reset", 0, 0, 0, false, false},
      {"first start", 1, 0, 1, false, false},
      {"a finish that leaves one running", 1, 1, 1, false, false},
      {"the last finish", 0, 1, 0, false, true},
      {"the next start", 1, 0, 1, false, false},
      {"starts up to 1,251 running", 1250, 0, 1251, false, false},
      {"a start with 1,251 running", 1, 0, 1252, true, false},
      {"a finish with 1,252 running", 0, 1, 1251, true, false},
      {"a finish with 1,251 running", 0, 1, 1250, true, false},
      {"a finish with 1,250 running", 0, 1, 1249, false, false},
      {"a start with 1,249 running", 1, 0, 1250, false, false},
      {"a start with 1,250 running", 1, 0, 1251, false, false},
  };
  for (const TStateStep& step : steps) {
    for (int i = 0; i < step.Starts; ++i) ThreadStarted();
    for (int i = 0; i < step.Finishes; ++i) ThreadFinished();
    EXPECT_EQ(RunningThreadCount.load(), step.Count) << step.What;
    EXPECT_EQ(TooManyThreads.load(), step.TooMany) << step.What;
    EXPECT_EQ(AllThreadsFinished.load(), step.AllFinished) << step.What;
  }
}

TEST(ThreadState, ResetClearsTheCountAndEveryFlag) {
  TStateReset reset;
  for (int i = 0; i < 1252; ++i) ThreadStarted();
  ThreadFinished();
  ErrorOccurred = true;
  ValidationFailed = true;
  ASSERT_TRUE(TooManyThreads.load());
  ResetThreadState();
  EXPECT_EQ(RunningThreadCount.load(), 0);
  EXPECT_FALSE(TooManyThreads.load());
  EXPECT_FALSE(AllThreadsFinished.load());
  EXPECT_FALSE(ErrorOccurred.load());
  EXPECT_FALSE(ValidationFailed.load());
}

TEST(ThreadState, AnErrorTakesPrecedenceOverAFailedValidation) {
  TStateReset reset;
  struct TCase {
    bool Error, Validation;
    const char* Message;
  };
  const TCase cases[] = {
      {false, false, ""},
      {true, false, "TestThread failed with an Error"},
      {false, true, "TestThread failed Validation"},
      {true, true, "TestThread failed with an Error"},
  };
  for (const TCase& c : cases) {
    ErrorOccurred = c.Error;
    ValidationFailed = c.Validation;
    EXPECT_EQ(ErrorOf(&CheckThreadErrors), c.Message) << c.Error << c.Validation;
  }
}

// ---- the string work ----

struct TWorkRow {
  const char* Label;
  std::int32_t Count, Length;
  NativeUInt LongSize;
  NativeUInt HalfSize;  // 0: the half is empty and needs no block
};

void PrintTo(const TWorkRow& row, std::ostream* os) { *os << row.Label; }

class StringWorkTraffic : public testing::TestWithParam<TWorkRow> {};

TEST_P(StringWorkTraffic, OneRepetitionAllocatesSharesCutsAndFreesEveryString) {
  const TWorkRow& row = GetParam();
  TRecordingMemoryManager recorder;
  ASSERT_TRUE(DoStringWork(row.Count, row.Length, false));
  const std::vector<TMMCall> calls = recorder.Calls();
  std::size_t at = 0;
  auto next = [&](TMMCallKind kind) {
    EXPECT_LT(at, calls.size());
    const TMMCall call = at < calls.size() ? calls[at] : TMMCall{};
    EXPECT_EQ(call.Kind, kind) << "call " << at;
    ++at;
    return call;
  };
  const TMMCall arrayA = next(TMMCallKind::Allocate);
  const TMMCall arrayB = next(TMMCallKind::Allocate);
  EXPECT_EQ(arrayA.Size, ArrayBlockSize(row.Count));
  EXPECT_EQ(arrayB.Size, ArrayBlockSize(row.Count));
  std::vector<void*> longs, halves;
  for (int i = 0; i < row.Count; ++i) {
    const TMMCall call = next(TMMCallKind::Allocate);
    EXPECT_EQ(call.Size, row.LongSize) << i;
    longs.push_back(call.Out);
  }
  for (int i = 0; row.HalfSize != 0 && i < row.Count; ++i) {
    const TMMCall call = next(TMMCallKind::Allocate);
    EXPECT_EQ(call.Size, row.HalfSize) << i;
    halves.push_back(call.Out);
  }
  for (int i = row.Count - 1; i >= 0; --i) {
    if (row.HalfSize != 0) {
      EXPECT_EQ(next(TMMCallKind::Free).In, halves[i]) << i;
    }
    EXPECT_EQ(next(TMMCallKind::Free).In, longs[i]) << i;
  }
  EXPECT_EQ(next(TMMCallKind::Free).In, arrayA.Out);
  EXPECT_EQ(next(TMMCallKind::Free).In, arrayB.Out);
  EXPECT_EQ(at, calls.size());
}

INSTANTIATE_TEST_SUITE_P(Rows, StringWorkTraffic,
                         testing::Values(TWorkRow{"BenchmarkStrings", 2, 4096, 4106, 2058},
                                         TWorkRow{"OddLength", 3, 7, 16, 12},
                                         TWorkRow{"OneCharacter", 1, 1, 10, 0}),
                         [](const auto& info) { return std::string(info.param.Label); });

namespace {

// Keeps the characters of every string it frees, in the order of the frees (an
// array block gives its first bytes: its header holds its length too).
class TContentsAtFree : public TRecordingMemoryManager {
 public:
  int DoFree(void* p) override {
    const auto* block = static_cast<const char*>(p);
    Freed.emplace_back(block + 8, reinterpret_cast<const std::int32_t*>(block)[1]);
    return TRecordingMemoryManager::DoFree(p);
  }
  std::vector<std::string> Freed;
};

}  // namespace

TEST(StringWork, ValidationFillsEveryStringWithThePatternOfItsPosition) {
  constexpr int Count = 251;
  TContentsAtFree contents;
  ASSERT_TRUE(DoStringWork(Count, 7, true));
  // The check frees the half and the whole string of each position, the last first.
  ASSERT_EQ(contents.Freed.size(), 2u * Count + 2);
  auto half = [&](int i) { return contents.Freed[2 * (Count - 1 - i)]; };
  auto whole = [&](int i) { return contents.Freed[2 * (Count - 1 - i) + 1]; };
  EXPECT_EQ(whole(0), Chars({1, 2, 3, 1, 2, 3, 1}));
  EXPECT_EQ(half(0), Chars({1, 2, 3}));
  EXPECT_EQ(whole(1), Chars({2, 3, 4, 2, 3, 4, 2}));
  EXPECT_EQ(whole(249), Chars({250, 251, 252, 250, 251, 252, 250}));
  EXPECT_EQ(half(249), Chars({250, 251, 252}));
  EXPECT_EQ(whole(250), whole(0));
  EXPECT_EQ(half(250), half(0));
}

namespace {

// Changes one character of a string once the last half string has been made, that
// is after the fill and the cut and before the check.
class TCorruptingTable : public TRecordingMemoryManager {
 public:
  TCorruptingTable(int count, int allocationOfString, int character)
      : lastHalf_(2 + 2 * count - 1), target_(allocationOfString), character_(character) {}
  void* DoAllocate(NativeUInt size) override {
    void* block = TRecordingMemoryManager::DoAllocate(size);
    blocks_.push_back(block);
    if (static_cast<int>(blocks_.size()) - 1 == lastHalf_ && target_ >= 0)
      static_cast<char*>(blocks_[target_])[8 + character_] ^= 0x55;
    return block;
  }

 private:
  int lastHalf_, target_, character_;
  std::vector<void*> blocks_;
};

}  // namespace

TEST(StringWork, AWrongCharacterEndsTheCheckAndTheArraysFreeTheRest) {
  constexpr int Count = 3, Length = 8;
  // Allocations: the two arrays, the whole strings 0 .. 2, the halves 0 .. 2.
  struct TCase {
    const char* What;
    int Allocation;  // of the string changed, -1 for none
    int Character;
    int FailsAt;     // position whose check fails, -1 for none
  };
  const TCase cases[] = {
      {"nothing changed", -1, 0, -1},
      {"the last character of the last whole string", 2 + 2, Length - 1, 2},
      {"the first character of the half of position 1", 2 + Count + 1, 0, 1},
      {"a character of the first whole string", 2 + 0, 3, 0},
  };
  for (const TCase& c : cases) {
    TCorruptingTable table(Count, c.Allocation, c.Character);
    EXPECT_EQ(DoStringWork(Count, Length, true), c.FailsAt < 0) << c.What;
    const std::vector<TMMCall> calls = table.Calls();
    std::vector<void*> allocated, freed;
    for (const TMMCall& call : calls) {
      if (call.Kind == TMMCallKind::Allocate)
        allocated.push_back(call.Out);
      else
        freed.push_back(call.In);
    }
    ASSERT_EQ(allocated.size(), 2u + 2 * Count) << c.What;
    auto whole = [&](int i) { return allocated[2 + i]; };
    auto half = [&](int i) { return allocated[2 + Count + i]; };
    // Positions checked before the failure are emptied, then the arrays release
    // what they still hold: A's strings and A, then B's halves and B.
    std::vector<void*> expected;
    for (int i = Count - 1; i > c.FailsAt; --i) expected.insert(expected.end(), {half(i), whole(i)});
    for (int i = 0; i <= c.FailsAt; ++i) expected.push_back(whole(i));
    expected.push_back(allocated[0]);
    for (int i = 0; i <= c.FailsAt; ++i) expected.push_back(half(i));
    expected.push_back(allocated[1]);
    EXPECT_EQ(freed, expected) << c.What;
  }
}

// ---- a worker's life ----

namespace {

// The worker's calls with 2 strings of 10 characters: the start record's free, then
// per repetition two arrays, two whole strings (20-byte blocks), two halves (14-byte
// blocks) and six frees.
constexpr std::int32_t Reps = 3, Count = 2, Length = 10;
constexpr std::size_t CallsPerRep = 12;
constexpr NativeUInt WholeSize = 20, HalfSize = 14;

}  // namespace

TEST(StringThread, RunsItsRepetitionsCountsItsFinishAndFreesItself) {
  TStateReset reset;
  TCountingTraffic traffic({.TallySizes = true});
  std::atomic<std::int32_t> countAtFirstCall{-1};
  std::atomic<bool> finishedAtFirstCall{true};
  traffic.Before = [&](const TCountingTraffic::TRequest& request) {
    if (!request.MainThread && request.ThreadOrdinal == 0) {
      countAtFirstCall = RunningThreadCount.load();
      finishedAtFirstCall = AllThreadsFinished.load();
    }
  };
  NewThread<TStringThread>(Reps, Count, Length, true);
  ASSERT_TRUE(WaitUntilAllThreadsFinished());
  ASSERT_TRUE(traffic.WaitUntilAllReturned());
  EXPECT_EQ(countAtFirstCall.load(), 1);
  EXPECT_FALSE(finishedAtFirstCall.load());
  EXPECT_EQ(RunningThreadCount.load(), 0);
  EXPECT_FALSE(TooManyThreads.load());
  EXPECT_FALSE(ErrorOccurred.load());
  EXPECT_FALSE(ValidationFailed.load());
  const auto threads = traffic.Threads();
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_TRUE(threads[0].MainThread);
  EXPECT_EQ(threads[0].AllocationsBySize(),
            (std::map<NativeUInt, std::size_t>{{sizeof(TStringThread), 1}, {StartRecordSize, 1}}));
  EXPECT_EQ(threads[0].Of(TMMCallKind::Free), 0u);
  EXPECT_EQ(threads[1].AllocationsBySize(),
            (std::map<NativeUInt, std::size_t>{{ArrayBlockSize(Count), 2 * Reps},
                                               {WholeSize, Count * Reps},
                                               {HalfSize, Count * Reps}}));
  // Every block of the work, the start record and the worker itself.
  EXPECT_EQ(threads[1].Of(TMMCallKind::Free), 6u * Reps + 2);
  EXPECT_EQ(traffic.StrayBlocks(), 0u);
}

TEST(StringThread, AnErrorEndsTheRepetitionsAndTheWorkerStillFinishes) {
  struct TCase {
    const char* What;
    std::size_t Refused;  // the worker's call
    std::size_t Allocations;
  };
  const TCase cases[] = {
      {"the first array", 1, 1},
      {"the second whole string", 4, 4},
      {"the second half, while the whole string is still shared", 6, 6},
      {"a whole string of the second repetition", 1 + CallsPerRep + 3, 6 + 4},
  };
  for (const TCase& c : cases) {
    TStateReset reset;
    TCountingTraffic traffic;
    traffic.Refuse = [&](const TCountingTraffic::TRequest& request) {
      return !request.MainThread && request.ThreadOrdinal == c.Refused;
    };
    traffic.RefuseFree = traffic.Refuse;
    NewThread<TStringThread>(Reps, Count, Length, false);
    ASSERT_TRUE(WaitUntilAllThreadsFinished()) << c.What;
    ASSERT_TRUE(traffic.WaitUntilAllReturned()) << c.What;
    EXPECT_TRUE(ErrorOccurred.load()) << c.What;
    EXPECT_FALSE(ValidationFailed.load()) << c.What;
    EXPECT_EQ(RunningThreadCount.load(), 0) << c.What;
    EXPECT_EQ(ErrorOf(&CheckThreadErrors), "TestThread failed with an Error") << c.What;
    const auto threads = traffic.Threads();
    ASSERT_EQ(threads.size(), 2u) << c.What;
    EXPECT_EQ(threads[1].Of(TMMCallKind::Allocate), c.Allocations) << c.What;
    // Every block handed out comes back, then the start record and the worker.
    EXPECT_EQ(threads[1].Of(TMMCallKind::Free), c.Allocations - 1 + 2) << c.What;
    EXPECT_EQ(traffic.StrayBlocks(), 0u) << c.What;
  }
}

TEST(StringThread, AWrongCharacterIsReportedAndTheRepetitionsGoOn) {
  TStateReset reset;
  TCountingTraffic traffic;
  // In the second repetition, once its last half is made, change its first whole string.
  const std::size_t firstWhole = 1 + CallsPerRep + 2, lastHalf = 1 + CallsPerRep + 5;
  std::atomic<void*> target{nullptr};
  traffic.After = [&](const TCountingTraffic::TRequest& request, void* out) {
    if (request.MainThread) return;
    if (request.ThreadOrdinal == firstWhole) target = out;
    if (request.ThreadOrdinal == lastHalf) static_cast<char*>(target.load())[8 + 9] ^= 0x55;
  };
  NewThread<TStringThread>(Reps, Count, Length, true);
  ASSERT_TRUE(WaitUntilAllThreadsFinished());
  ASSERT_TRUE(traffic.WaitUntilAllReturned());
  EXPECT_TRUE(ValidationFailed.load());
  EXPECT_FALSE(ErrorOccurred.load());
  EXPECT_EQ(ErrorOf(&CheckThreadErrors), "TestThread failed Validation");
  const auto threads = traffic.Threads();
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_EQ(threads[1].Of(TMMCallKind::Allocate), 6u * Reps);
  EXPECT_EQ(threads[1].Of(TMMCallKind::Free), 6u * Reps + 2);
}

TEST(StringThread, AStartThatFailsCountsTheWorkerFinishedAndFreesIt) {
  struct TCase {
    const char* What;
    NativeUInt RefusedSize;
    bool AllFinished;  // a worker that was never constructed was never counted
  };
  const TCase cases[] = {
      {"the worker object", sizeof(TStringThread), false},
      {"the start record", StartRecordSize, true},
  };
  for (const TCase& c : cases) {
    TStateReset reset;
    TCountingTraffic traffic;
    traffic.Refuse = [&](const TCountingTraffic::TRequest& request) {
      return request.Kind == TMMCallKind::Allocate && request.Size == c.RefusedSize;
    };
    EXPECT_THROW(NewThread<TStringThread>(Reps, Count, Length, false), EOutOfMemory) << c.What;
    EXPECT_EQ(RunningThreadCount.load(), 0) << c.What;
    EXPECT_EQ(AllThreadsFinished.load(), c.AllFinished) << c.What;
    EXPECT_EQ(traffic.Outstanding(), 0) << c.What;
    EXPECT_EQ(traffic.Threads().size(), 1u) << c.What;  // no worker ever ran
  }
}

// ---- the benchmarks' plans of worker starts ----

namespace {

// Workers that fail at their first allocation, held before their body by a gate,
// and the shared state at every construction of a worker.
struct TPlanProbe {
  struct TAtConstruction {
    std::int32_t Count;
    bool AllFinished, TooMany;
  };
  TCountingTraffic traffic{0, false};
  TGate gate;
  std::atomic<int> constructed{0};
  std::vector<TAtConstruction> atConstruction;  // benchmark thread only
  std::mutex firstSizesMutex;
  std::map<NativeUInt, std::size_t> firstRefusedSizes;

  // Each worker waits at its first call until the gate has been opened openingsFor
  // times, given the number of workers constructed so far.
  explicit TPlanProbe(int (*openingsFor)(int constructed)) {
    traffic.Before = [this, openingsFor](const TCountingTraffic::TRequest& request) {
      if (request.MainThread) {
        if (request.Kind == TMMCallKind::Allocate && request.Size == sizeof(TStringThread)) {
          atConstruction.push_back({RunningThreadCount.load(), AllThreadsFinished.load(), TooManyThreads.load()});
          ++constructed;
        }
      } else if (request.ThreadOrdinal == 0) {
        gate.WaitUntilOpened(openingsFor(constructed.load()));
      }
    };
    traffic.Refuse = [this](const TCountingTraffic::TRequest& request) {
      if (request.MainThread || request.Kind != TMMCallKind::Allocate) return false;
      std::lock_guard<std::mutex> lock(firstSizesMutex);
      ++firstRefusedSizes[request.Size];
      return true;
    };
  }

  // Waits until at least n workers have been constructed, then a while longer, and
  // returns how many have been constructed by then.
  int SettleAfter(int n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (constructed.load() < n && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return constructed.load();
  }
};

}  // namespace

TEST(StringThreadTestPlan, AWaveStartsOnlyOnceEveryWorkerOfTheWaveBeforeHasFinished) {
  TStateReset reset;
  TPlanProbe probe([](int constructed) { return (constructed - 1) / 8 + 1; });
  std::vector<int> constructedWhenOpened;
  std::thread opener([&] {
    for (int wave = 1; wave <= 4; ++wave) {
      constructedWhenOpened.push_back(probe.SettleAfter(8 * wave));
      probe.gate.Open();
    }
  });
  TProbedBenchmark<TStringThreadTest> bench;
  std::int32_t countAtSample = -1;
  bench.OnSample = [&] { countAtSample = RunningThreadCount.load(); };
  const std::string error = RunCatching(bench);
  opener.join();
  ASSERT_TRUE(probe.traffic.WaitUntilAllReturned());
  EXPECT_EQ(error, "TestThread failed with an Error");
  EXPECT_EQ(constructedWhenOpened, (std::vector<int>{8, 16, 24, 32}));
  ASSERT_EQ(probe.atConstruction.size(), 32u);
  for (int wave = 1; wave < 4; ++wave) {
    EXPECT_EQ(probe.atConstruction[8 * wave].Count, 0) << wave;
    EXPECT_TRUE(probe.atConstruction[8 * wave].AllFinished) << wave;
  }
  EXPECT_EQ(bench.Samples, 1);
  EXPECT_EQ(countAtSample, 0);
  // Each worker's first request: its first array of 2,000 references.
  EXPECT_EQ(probe.firstRefusedSizes, (std::map<NativeUInt, std::size_t>{{ArrayBlockSize(2000), 32}}));
}

TEST(ManyThreadsTestPlan, GroupsOfThreeWaitWhileMoreThan1250WorkersRun) {
  TStateReset reset;
  // Every worker is held until the benchmark has stopped constructing.
  TPlanProbe probe([](int) { return 1; });
  int constructedWhenOpened = 0;
  std::thread opener([&] {
    constructedWhenOpened = probe.SettleAfter(1254);
    probe.gate.Open();
  });
  TProbedBenchmark<TManyThreadsTest> bench;
  std::int32_t countAtSample = -1;
  bench.OnSample = [&] { countAtSample = RunningThreadCount.load(); };
  const std::string error = RunCatching(bench);
  opener.join();
  ASSERT_TRUE(probe.traffic.WaitUntilAllReturned());
  EXPECT_EQ(error, "TestThread failed with an Error");
  // The start with 1,251 running makes too many; its group of three completes.
  EXPECT_EQ(constructedWhenOpened, 1254);
  ASSERT_EQ(probe.atConstruction.size(), 1800u);
  EXPECT_EQ(probe.atConstruction[1253].Count, 1253);
  EXPECT_TRUE(probe.atConstruction[1253].TooMany);
  // The next group waits for the finish with 1,250 running.
  EXPECT_LE(probe.atConstruction[1254].Count, 1249);
  EXPECT_FALSE(probe.atConstruction[1254].TooMany);
  EXPECT_EQ(bench.Samples, 1);
  EXPECT_EQ(countAtSample, 0);
  // The string counts of the workers: 10, 2, 2 for the first 300, then 1, 100, 1.
  EXPECT_EQ(probe.firstRefusedSizes, (std::map<NativeUInt, std::size_t>{{ArrayBlockSize(1), 1000},
                                                                        {ArrayBlockSize(2), 200},
                                                                        {ArrayBlockSize(10), 100},
                                                                        {ArrayBlockSize(100), 500}}));
}

// ---- a start that fails inside a benchmark ----

// Runs a probed benchmark of class TBench; its error, and how many samples it took.
template <class TBench>
std::string RunProbed(int& samples) {
  TProbedBenchmark<TBench> bench;
  const std::string error = RunCatching(bench);
  samples = bench.Samples;
  return error;
}

struct TStartFailureRow {
  const char* Label;
  std::string (*Run)(int& samples);
};

void PrintTo(const TStartFailureRow& row, std::ostream* os) { *os << row.Label; }

class StartFailure : public testing::TestWithParam<TStartFailureRow> {};

TEST_P(StartFailure, TheRunEndsWithTheErrorOnceTheRunningWorkersHaveFinished) {
  TStateReset reset;
  // The fifth start record is refused; the four workers started are held until a
  // while after that.
  TPlanProbe probe([](int) { return 1; });
  std::atomic<int> startRecords{0};
  probe.traffic.Refuse = [&](const TCountingTraffic::TRequest& request) {
    if (request.Kind != TMMCallKind::Allocate) return false;
    if (request.MainThread) return request.Size == StartRecordSize && ++startRecords == 5;
    return true;
  };
  std::atomic<bool> opened{false};
  std::thread opener([&] {
    probe.SettleAfter(5);
    opened = true;
    probe.gate.Open();
  });
  int samples = -1;
  const std::string error = GetParam().Run(samples);
  const bool openedBeforeTheEnd = opened.load();
  const std::int32_t countAtTheEnd = RunningThreadCount.load();
  opener.join();
  ASSERT_TRUE(probe.traffic.WaitUntilAllReturned());
  EXPECT_EQ(error, "Out of memory");
  EXPECT_TRUE(openedBeforeTheEnd);
  EXPECT_EQ(countAtTheEnd, 0);
  EXPECT_EQ(probe.atConstruction.size(), 5u);
  EXPECT_EQ(samples, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Both, StartFailure,
    testing::Values(TStartFailureRow{"StringThreadTest", &RunProbed<TStringThreadTest>},
                    TStartFailureRow{"ManyThreadsTest", &RunProbed<TManyThreadsTest>}),
    [](const auto& info) { return std::string(info.param.Label); });
