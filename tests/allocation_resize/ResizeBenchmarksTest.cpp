// The six block resize benchmarks: class-level answers, the exact memory-manager
// traffic of a run, the bytes they write, the peak samples, and the error paths.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/allocation/ArrayUpsizeSingleThread.h"
#include "benchmarks/allocation/DownsizeTestUnit.h"
#include "benchmarks/allocation/FragmentationTestUnit.h"
#include "benchmarks/allocation/ReallocMemBenchmark.h"
#include "benchmarks/allocation/SmallDownsizeBenchmark.h"
#include "benchmarks/allocation/SmallUpsizeBenchmark.h"
#include "framework/RunProtocol.h"
#include "platform/Errors.h"
#include "tests/allocation_resize/ResizeTraffic.h"
#include "tests/support/TestSupport.h"

namespace {

struct TCall {
  TMMCallKind Kind;
  NativeUInt Size;
};

void ExpectCalls(const std::vector<TMMCall>& calls, const std::vector<TCall>& expected) {
  ASSERT_GE(calls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(calls[i].Kind, expected[i].Kind) << "call " << i;
    EXPECT_EQ(calls[i].Size, expected[i].Size) << "call " << i;
  }
}

// Each resize of a chain continues the block that the call before it handed out.
void ExpectChain(const std::vector<TMMCall>& calls, std::size_t first, std::size_t length) {
  for (std::size_t i = first + 1; i < first + length; ++i) EXPECT_EQ(calls[i].In, calls[i - 1].Out) << "call " << i;
}

struct TCounts {
  std::size_t Allocations, Resizes, Frees;
  bool operator==(const TCounts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TCounts& c) {
  return out << "{" << c.Allocations << " allocations, " << c.Resizes << " resizes, " << c.Frees << " frees}";
}

TCounts CountsOf(const TResizeTraffic& traffic) {
  return {traffic.Made(TMMCallKind::Allocate), traffic.Made(TMMCallKind::Resize), traffic.Made(TMMCallKind::Free)};
}

TCounts Minus(const TCounts& a, const TCounts& b) {
  return {a.Allocations - b.Allocations, a.Resizes - b.Resizes, a.Frees - b.Frees};
}

// The table whose counters the peak samples note, the notes, and an optional look
// at the instance at each sample.
const TResizeTraffic* SampledTraffic = nullptr;
std::vector<TCounts> SampleLog;
std::function<void(TQuillbarDEVazezmark&)> OnSample;

// A benchmark whose peak samples are noted (UpdatePeakUsage asks for the baseline
// once per sample).
template <class TBench>
class TSampled : public TBench {
 public:
  TSampled() : TBench(TBench::Class()) {}
  std::int32_t GetUsageBaseline() override {
    if (SampledTraffic != nullptr) SampleLog.push_back(CountsOf(*SampledTraffic));
    if (OnSample) OnSample(*this);
    return TBench::GetUsageBaseline();
  }
};

// Installs a table for the samples to read and clears the notes.
struct TSampling {
  explicit TSampling(const TResizeTraffic& traffic) {
    SampledTraffic = &traffic;
    SampleLog.clear();
  }
  ~TSampling() {
    SampledTraffic = nullptr;
    OnSample = nullptr;
  }
};


}  // namespace

// ---- class-level answers ----

struct TAnswers {
  const TBenchmarkClass& Class;
  const char* Name;
  double SpeedWeight;
  NativeInt RegistryPosition;  // 1-based
  const char* Description;
};

TEST(ResizeBenchmarks, ClassLevelAnswers) {
  const TAnswers table[] = {
      {TFragmentationTest::Class(), "Fragmentation Test", 0.2, 1,
       "A benchmark that intersperses large block allocations with the allocation of smaller blocks to test "
       "how resistant the memory manager is to address space fragmentation that may eventually lead to "
       "\"out of memory\" errors.  Benchmark submitted by Aldo Brenner."},
      {TReallocBench::Class(), "ReallocMem benchmark", 0.5, 2,
       "Allocates lots of pointers of random sizes and continues to grow/shrink them randomly in a loop.  "
       "Benchmark submitted by Aldo Brenner."},
      {TDownsizeTest::Class(), "Block downsize", 0.2, 3,
       "Allocates large blocks and immediately resizes them to a much smaller size. This checks whether the "
       "memory manager downsizes memory blocks correctly.  Benchmark submitted by Aldo Brenner."},
      {TSmallUpsizeBench::Class(), "Small upsize benchmark", 0.2, 4,
       "Allocates a small block and immediately resizes it to a slightly bigger size. This checks  that the "
       "block upsizing behaviour of the MM is acceptable.  Benchmark submitted by Aldo Brenner."},
      {TSmallDownsizeBench::Class(), "Small downsize benchmark", 0.2, 5,
       "Allocates a small block and immediately resizes it to a smaller size. This checks  that the block "
       "downsizing behaviour of the MM is acceptable.  Benchmark submitted by Aldo Brenner."},
      {TArrayUpsizeSingleThread::Class(), "Array Upsize 1 thread", 0.5, 10,
       "Constantly resize a dynamic array in 8 byte steps upward to reproduce the behaviour of a "
       "debug-information reader when loading debug informationStart size is 16 bytes.  Stop size is "
       "8 * 10 * 1024 * 1024 + 8 bytes"},
  };
  for (const TAnswers& row : table) {
    ExpectClassAnswers({&row.Class, row.Name, row.Description, row.SpeedWeight, 1.0, bmSingleThreadRealloc});
    EXPECT_EQ(FindBenchmarkByName(row.Name), row.RegistryPosition - 1) << row.Name;
  }
}

namespace {

// Hands out blocks full of stale bytes, as reused memory can be.
class TDirtyBlocks : public TRecordingMemoryManager {
 public:
  void* DoAllocate(NativeUInt size) override {
    void* p = TRecordingMemoryManager::DoAllocate(size);
    if (p != nullptr) std::memset(p, 0xA5, size);
    return p;
  }
};

}  // namespace

TEST(ResizeBenchmarks, ConstructionStartsEmptyWhateverTheBlockHeld) {
  // The tables are part of the instance: one block, no traffic of their own.
  EXPECT_GE(sizeof(TReallocBench), TReallocBench::BlockCount * (sizeof(void*) + sizeof(std::int32_t)));
  EXPECT_GE(sizeof(TSmallUpsizeBench), 2000000 * sizeof(void*));
  EXPECT_GE(sizeof(TSmallDownsizeBench), 2000000 * sizeof(void*));
  TDirtyBlocks mm;
  std::unique_ptr<TReallocBench> realloc(static_cast<TReallocBench*>(TReallocBench::Class().Create()));
  for (int i = 0; i < TReallocBench::BlockCount; ++i) {
    ASSERT_EQ(realloc->Pointers[i], nullptr) << i;
    ASSERT_EQ(realloc->Sizes[i], 0) << i;
  }
  for (const TBenchmarkClass* c : {&TSmallUpsizeBench::Class(), &TSmallDownsizeBench::Class()}) {
    std::unique_ptr<TSmallResizeBench> small(static_cast<TSmallResizeBench*>(c->Create()));
    for (void* block : small->Pointers) ASSERT_EQ(block, nullptr) << c->GetBenchmarkName();
  }
  std::unique_ptr<TFragmentationTest> fragmentation(
      static_cast<TFragmentationTest*>(TFragmentationTest::Class().Create()));
  EXPECT_TRUE(fragmentation->Strings.Empty());
  std::unique_ptr<TDownsizeTest> downsize(static_cast<TDownsizeTest*>(TDownsizeTest::Class().Create()));
  EXPECT_TRUE(downsize->Strings.Empty());
  EXPECT_EQ(mm.Count(TMMCallKind::Allocate), 5u);  // the five instance blocks, nothing else
}

// ---- traffic of whole runs and the peak samples ----

struct TRunCase {
  const char* Name;
  TQuillbarDEVazezmark* (*Make)();
  TCounts Run;                       // traffic of RunBenchmark
  std::vector<TCounts> Samples;      // traffic seen at each peak sample
  std::size_t ReleasedWithInstance;  // blocks the destruction frees besides the instance
};

void PrintTo(const TRunCase& c, std::ostream* out) { *out << c.Name; }

template <class TBench>
TQuillbarDEVazezmark* MakeSampled() {
  return new TSampled<TBench>();
}

class ResizeBenchmarkRun : public testing::TestWithParam<TRunCase> {};

TEST_P(ResizeBenchmarkRun, TrafficSamplesAndRelease) {
  const TRunCase& c = GetParam();
  std::unique_ptr<TQuillbarDEVazezmark> bench(c.Make());
  TResizeTraffic traffic(0);
  TSampling sampling(traffic);
  bench->RunBenchmark();
  const TCounts afterRun = CountsOf(traffic);
  EXPECT_EQ(afterRun, c.Run);
  EXPECT_EQ(SampleLog, c.Samples);
  bench.reset();
  EXPECT_EQ(Minus(CountsOf(traffic), afterRun), (TCounts{0, 0, c.ReleasedWithInstance + 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Traffic, ResizeBenchmarkRun,
    testing::Values(
        // Passes 2 and 3 begin by releasing the 90 strings and the array of the pass before.
        TRunCase{"Fragmentation", &MakeSampled<TFragmentationTest>, {273, 267, 182},
                 {{91, 89, 0}, {182, 178, 91}, {273, 267, 182}}, 91},
        TRunCase{"Downsize", &MakeSampled<TDownsizeTest>, {3000001, 3000000, 0},
                 {{3000001, 3000000, 0}}, 3000001},
        TRunCase{"SmallUpsize", &MakeSampled<TSmallUpsizeBench>, {2000000, 6000000, 2000000},
                 {{2000000, 6000000, 0}}, 0},
        TRunCase{"SmallDownsize", &MakeSampled<TSmallDownsizeBench>, {2000000, 10000000, 2000000},
                 {{2000000, 10000000, 0}}, 0},
        TRunCase{"ArrayUpsize", &MakeSampled<TArrayUpsizeSingleThread>, {1, 10485759, 1},
                 {{1, 10485759, 0}}, 0}),
    [](const testing::TestParamInfo<TRunCase>& info) { return std::string(info.param.Name); });

// ---- the bytes the benchmarks write ----

namespace {

// Checks the first and the last byte of every followed block before it is resized
// or freed; a one-byte block holds the last value, written second.
class TMarkerCheck : public TResizeTraffic {
 public:
  TMarkerCheck(std::size_t followedCalls, unsigned char first, unsigned char last)
      : TResizeTraffic(followedCalls), first_(first), last_(last) {}
  std::size_t BadMarkers = 0;

 protected:
  void Inspect(const unsigned char* block, NativeUInt size) override {
    const bool good = size == 1 ? block[0] == last_ : block[0] == first_ && block[size - 1] == last_;
    BadMarkers += !good;
  }

 private:
  unsigned char first_, last_;
};

}  // namespace

TEST(ReallocBench, RandomWalkOfBlockSizes) {
  std::unique_ptr<TSampled<TReallocBench>> bench(new TSampled<TReallocBench>());
  TMarkerCheck traffic(TResizeTraffic::Unlimited, 1, 2);
  TSampling sampling(traffic);
  bench->RunBenchmark();
  const std::vector<TMMCall> calls = traffic.LoggedCalls();
  // Index 0 with delta 64, index 8610 with delta 414, index 2729 with delta 1375.
  ExpectCalls(calls, {{TMMCallKind::Allocate, 960}, {TMMCallKind::Allocate, 610}, {TMMCallKind::Allocate, 351}});
  ASSERT_GE(calls.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(calls[i].In, nullptr);
  EXPECT_LE(calls.size(), 1000000u);
  for (const TMMCall& call : calls) {
    if (call.Kind != TMMCallKind::Free) {
      ASSERT_NE(call.Size, 0u) << "a size of 0 is a free";
    }
  }
  // Every step wrote 1 into the first byte and 2 into the last, and every resize was
  // of a block still held: a freed entry is null and is allocated afresh.
  EXPECT_EQ(traffic.BadMarkers, 0u);
  EXPECT_EQ(traffic.Inspections, traffic.Made(TMMCallKind::Resize) + traffic.Made(TMMCallKind::Free));
  EXPECT_EQ(traffic.FollowedResizes, traffic.Made(TMMCallKind::Resize));
  EXPECT_GT(traffic.Made(TMMCallKind::Free), 0u);
  EXPECT_GT(traffic.Made(TMMCallKind::Allocate), static_cast<std::size_t>(TReallocBench::BlockCount));
  // One sample, after the last step.
  EXPECT_EQ(SampleLog, (std::vector<TCounts>{CountsOf(traffic)}));

  std::size_t held = 0;
  for (int i = 0; i < TReallocBench::BlockCount; ++i) {
    const std::int32_t size = bench->Sizes[i];
    ASSERT_GE(size, 0);
    ASSERT_EQ(bench->Pointers[i] == nullptr, size == 0) << i;
    if (size == 0) continue;
    ++held;
    const auto* bytes = static_cast<const unsigned char*>(bench->Pointers[i]);
    if (size > 1) {
      ASSERT_EQ(bytes[0], 1) << i;
    }
    ASSERT_EQ(bytes[size - 1], 2) << i;
  }
  EXPECT_EQ(traffic.Made(TMMCallKind::Allocate) - traffic.Made(TMMCallKind::Free), held);
  EXPECT_EQ(traffic.LiveFollowedBlocks(), held);
  const std::size_t freesBefore = traffic.Made(TMMCallKind::Free);
  bench.reset();
  EXPECT_EQ(traffic.LiveFollowedBlocks(), 0u);
  EXPECT_EQ(traffic.Made(TMMCallKind::Free) - freesBefore, held + 1);  // the blocks, then the instance
}

struct TSmallCase {
  const char* Name;
  TQuillbarDEVazezmark* (*Make)();
  std::vector<TCall> FirstTwoBlocks;
  std::size_t ResizesPerBlock;
};

void PrintTo(const TSmallCase& c, std::ostream* out) { *out << c.Name; }

class SmallResize : public testing::TestWithParam<TSmallCase> {};

TEST_P(SmallResize, FirstBlocksMarkersAndFreeOrder) {
  const TSmallCase& c = GetParam();
  std::unique_ptr<TQuillbarDEVazezmark> bench(c.Make());
  TMarkerCheck traffic(c.FirstTwoBlocks.size(), TSmallResizeBench::Marker, TSmallResizeBench::Marker);
  TSampling sampling(traffic);
  std::vector<void*> atPeak;
  OnSample = [&](TQuillbarDEVazezmark& b) {
    const auto& small = static_cast<TSmallResizeBench&>(b);
    atPeak.assign(std::begin(small.Pointers), std::end(small.Pointers));
  };
  bench->RunBenchmark();
  const std::vector<TMMCall> calls = traffic.LoggedCalls();
  ExpectCalls(calls, c.FirstTwoBlocks);
  const std::size_t chain = c.ResizesPerBlock + 1;
  ExpectChain(calls, 0, chain);
  ExpectChain(calls, chain, chain);
  // The two followed blocks: markers seen before each of their resizes and their free.
  EXPECT_EQ(traffic.Inspections, 2 * chain);
  EXPECT_EQ(traffic.BadMarkers, 0u);
  EXPECT_EQ(traffic.LiveFollowedBlocks(), 0u);
  // Every block was held at the sample and freed afterwards, from index 0 upward.
  ASSERT_EQ(atPeak.size(), 2000000u);
  EXPECT_EQ(atPeak[0], calls[chain - 1].Out);
  EXPECT_EQ(atPeak[1], calls[2 * chain - 1].Out);
  EXPECT_TRUE(traffic.FreedBlocks == atPeak);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, SmallResize,
    testing::Values(
        TSmallCase{"Upsize",
                   &MakeSampled<TSmallUpsizeBench>,
                   {{TMMCallKind::Allocate, 1}, {TMMCallKind::Resize, 2}, {TMMCallKind::Resize, 29},
                    {TMMCallKind::Resize, 35}, {TMMCallKind::Allocate, 9}, {TMMCallKind::Resize, 30},
                    {TMMCallKind::Resize, 40}, {TMMCallKind::Resize, 45}},
                   3},
        // Once the size reaches 1 it stays 1, and the resizes are still made.
        TSmallCase{"Downsize",
                   &MakeSampled<TSmallDownsizeBench>,
                   {{TMMCallKind::Allocate, 64}, {TMMCallKind::Resize, 62}, {TMMCallKind::Resize, 7},
                    {TMMCallKind::Resize, 1}, {TMMCallKind::Resize, 1}, {TMMCallKind::Resize, 1},
                    {TMMCallKind::Allocate, 125}, {TMMCallKind::Resize, 115}, {TMMCallKind::Resize, 92},
                    {TMMCallKind::Resize, 65}, {TMMCallKind::Resize, 60}, {TMMCallKind::Resize, 30}},
                   5}),
    [](const testing::TestParamInfo<TSmallCase>& info) { return std::string(info.param.Name); });

namespace {

constexpr unsigned char Untouched = 0xAA;

// Fills each followed large string block with a pattern when it is handed out and,
// before its shrink, notes which of its characters the benchmark changed.
class TTouchCheck : public TResizeTraffic {
 public:
  using TResizeTraffic::TResizeTraffic;
  std::vector<std::vector<std::pair<NativeUInt, unsigned char>>> Touched;  // per string

 protected:
  void Allocated(unsigned char* block, NativeUInt size) override {
    if (size == LargeBlock) std::memset(block, Untouched, size);
  }
  void Inspect(const unsigned char* block, NativeUInt size) override {
    if (size != LargeBlock) return;
    auto& touched = Touched.emplace_back();
    for (NativeUInt i = 0; i < 20000; ++i)
      if (block[8 + i] != Untouched) touched.emplace_back(i, block[8 + i]);
  }

 private:
  static constexpr NativeUInt LargeBlock = 20010;
};

}  // namespace

TEST(DownsizeTest, FiveWritesPerStringThenShrinkInPlace) {
  std::unique_ptr<TDownsizeTest> bench(new TDownsizeTest(TDownsizeTest::Class()));
  TTouchCheck traffic(5);
  bench->RunBenchmark();
  const std::vector<TMMCall> calls = traffic.LoggedCalls();
  ExpectCalls(calls, {{TMMCallKind::Allocate, 3000000 * sizeof(void*) + 8},
                      {TMMCallKind::Allocate, 20010},
                      {TMMCallKind::Resize, 10},
                      {TMMCallKind::Allocate, 20010},
                      {TMMCallKind::Resize, 10}});
  ExpectChain(calls, 1, 2);
  ExpectChain(calls, 3, 2);
  // The 1-based positions 1, 4097, 8193, 12289 and 16385 hold the character 1.
  const std::vector<std::pair<NativeUInt, unsigned char>> expected = {
      {0, 1}, {4096, 1}, {8192, 1}, {12288, 1}, {16384, 1}};
  ASSERT_EQ(traffic.Touched.size(), 2u);
  EXPECT_EQ(traffic.Touched[0], expected);
  EXPECT_EQ(traffic.Touched[1], expected);
  // The one-character strings stay with the instance.
  ASSERT_EQ(bench->Strings.Length(), 3000000);
  for (NativeInt i = 0; i < bench->Strings.Length(); ++i) {
    ASSERT_EQ(bench->Strings[i].Length(), 1) << i;
    ASSERT_EQ(bench->Strings[i][0], 1) << i;
  }
}

namespace {

// Looks at the array block when it is freed: every element must hold its index + 1.
class TArrayCheck : public TResizeTraffic {
 public:
  using TResizeTraffic::TResizeTraffic;
  std::size_t Checked = 0;
  std::int32_t Length = 0;
  NativeInt WrongElements = 0;

 protected:
  void Inspect(const unsigned char* block, NativeUInt size) override {
    if (size != 8 + 8 * NativeUInt{10 * 1024 * 1024}) return;
    ++Checked;
    std::memcpy(&Length, block + 4, sizeof Length);
    const auto* elements = reinterpret_cast<const std::int64_t*>(block + 8);
    for (std::int64_t k = 0; k < Length; ++k) WrongElements += elements[k] != k + 1;
  }
};

}  // namespace

TEST(ArrayUpsizeSingleThread, OneBlockGrownElementByElement) {
  std::unique_ptr<TArrayUpsizeSingleThread> bench(new TArrayUpsizeSingleThread(TArrayUpsizeSingleThread::Class()));
  TArrayCheck traffic(3);
  bench->RunBenchmark();
  const std::vector<TMMCall> calls = traffic.LoggedCalls();
  ExpectCalls(calls, {{TMMCallKind::Allocate, 16}, {TMMCallKind::Resize, 24}, {TMMCallKind::Resize, 32}});
  ExpectChain(calls, 0, 3);
  EXPECT_EQ(traffic.Made(TMMCallKind::Allocate), 1u);
  EXPECT_EQ(traffic.Made(TMMCallKind::Resize), 10485759u);
  EXPECT_EQ(traffic.FollowedResizes, 10485759u);  // all of the one block
  EXPECT_EQ(traffic.Made(TMMCallKind::Free), 1u);
  EXPECT_EQ(traffic.Last.Kind, TMMCallKind::Resize);
  EXPECT_EQ(traffic.Last.Size, 83886088u);
  EXPECT_EQ(traffic.Checked, 1u);
  EXPECT_EQ(traffic.Length, 10485760);
  EXPECT_EQ(traffic.WrongElements, 0);
}

TEST(FragmentationTest, PassesOfArrayGrowthAndTinyStrings) {
  std::unique_ptr<TFragmentationTest> bench(new TFragmentationTest(TFragmentationTest::Class()));
  TResizeTraffic traffic(TResizeTraffic::Unlimited);
  bench->RunBenchmark();
  // The strings of the last pass sit at the highest index of each growth.
  ASSERT_EQ(bench->Strings.Length(), 9000000);
  for (NativeInt i = 0; i < bench->Strings.Length(); ++i)
    ASSERT_EQ(bench->Strings[i].Length(), (i + 1) % 100000 == 0 ? 1 : 0) << i;
  bench.reset();
  const std::vector<TMMCall> calls = traffic.LoggedCalls();
  const auto arrayBlock = [](NativeUInt growths) { return 8 + sizeof(void*) * 100000 * growths; };
  std::size_t at = 0;
  std::vector<void*> strings;  // blocks of the previous pass, in index order
  void* array = nullptr;
  // Three passes, then the destruction, which releases like the start of a pass.
  for (int pass = 0; pass <= 3; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass + 1));
    for (void* s : strings) {
      ASSERT_LT(at, calls.size());
      EXPECT_EQ(calls[at].Kind, TMMCallKind::Free);
      EXPECT_EQ(calls[at++].In, s);
    }
    if (array != nullptr) {
      ASSERT_LT(at, calls.size());
      EXPECT_EQ(calls[at].Kind, TMMCallKind::Free);
      EXPECT_EQ(calls[at++].In, array);
    }
    strings.clear();
    if (pass == 3) break;
    for (NativeUInt growth = 1; growth <= 90; ++growth) {
      ASSERT_LT(at + 1, calls.size());
      EXPECT_EQ(calls[at].Kind, growth == 1 ? TMMCallKind::Allocate : TMMCallKind::Resize) << growth;
      EXPECT_EQ(calls[at].Size, arrayBlock(growth)) << growth;
      if (growth > 1) {
        EXPECT_EQ(calls[at].In, array) << growth;
      }
      array = calls[at++].Out;
      EXPECT_EQ(calls[at].Kind, TMMCallKind::Allocate) << growth;
      EXPECT_EQ(calls[at].Size, 10u) << growth;
      strings.push_back(calls[at++].Out);
    }
  }
  // Then the instance itself.
  ASSERT_EQ(calls.size(), at + 1);
  EXPECT_EQ(calls[at].Kind, TMMCallKind::Free);
}

// ---- errors ----

struct TFailCase {
  const char* Name;
  const TBenchmarkClass& Class;
  std::size_t FailAfter;  // calls served before the refusal; the instance block is call 1
  const char* Refused;    // "Allocate", "Resize" or "" for either
};

void PrintTo(const TFailCase& c, std::ostream* out) { *out << c.Name; }

class ResizeBenchmarkOutOfMemory : public testing::TestWithParam<TFailCase> {};

TEST_P(ResizeBenchmarkOutOfMemory, ErrorLeavesRunAndEverythingIsReleased) {
  const TFailCase& c = GetParam();
  TResizeTraffic traffic(TResizeTraffic::Unlimited, c.FailAfter);
  TCollectingRunHost host;
  try {
    RunSingleBenchmark(c.Class, host);
    FAIL() << "the run completed";
  } catch (const EOutOfMemory& e) {
    EXPECT_STREQ(e.what(), "Out of memory");
  }
  // The refused request was the last one: the error left the run at once.
  const std::vector<TMMCall> calls = traffic.LoggedCalls();
  ASSERT_GT(calls.size(), c.FailAfter);
  const TMMCall& refused = calls[c.FailAfter];
  EXPECT_EQ(refused.Out, nullptr);
  for (std::size_t i = c.FailAfter + 1; i < calls.size(); ++i) ASSERT_EQ(calls[i].Kind, TMMCallKind::Free) << i;
  const std::string kind = refused.Kind == TMMCallKind::Allocate ? "Allocate" : "Resize";
  if (*c.Refused) {
    EXPECT_EQ(kind, c.Refused);
  }
  // The instance and every block of the run are released.
  EXPECT_EQ(traffic.LiveFollowedBlocks(), 0u);
  EXPECT_TRUE(host.Records.empty());
  ASSERT_EQ(host.Lines.size(), 1u);
  EXPECT_NE(host.Lines[0].find(" Running Benchmark: " + c.Class.GetBenchmarkName() + "..."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ResizeBenchmarkOutOfMemory,
    testing::Values(TFailCase{"FragmentationFirstString", TFragmentationTest::Class(), 2, "Allocate"},
                    TFailCase{"FragmentationFirstGrowth", TFragmentationTest::Class(), 3, "Resize"},
                    TFailCase{"FragmentationSecondPass", TFragmentationTest::Class(), 274, "Resize"},
                    TFailCase{"ReallocFirstStep", TReallocBench::Class(), 1, "Allocate"},
                    TFailCase{"ReallocLater", TReallocBench::Class(), 20000, ""},
                    TFailCase{"DownsizeLargeString", TDownsizeTest::Class(), 1000, "Allocate"},
                    TFailCase{"DownsizeShrink", TDownsizeTest::Class(), 1001, "Resize"},
                    TFailCase{"SmallUpsizeGetMem", TSmallUpsizeBench::Class(), 1001, "Allocate"},
                    TFailCase{"SmallUpsizeResize", TSmallUpsizeBench::Class(), 1002, "Resize"},
                    TFailCase{"SmallDownsizeGetMem", TSmallDownsizeBench::Class(), 1003, "Allocate"},
                    TFailCase{"SmallDownsizeResize", TSmallDownsizeBench::Class(), 1001, "Resize"},
                    TFailCase{"ArrayUpsizeFirstBlock", TArrayUpsizeSingleThread::Class(), 1, "Allocate"},
                    TFailCase{"ArrayUpsizeResize", TArrayUpsizeSingleThread::Class(), 1000, "Resize"}),
    [](const testing::TestParamInfo<TFailCase>& info) { return std::string(info.param.Name); });

namespace {

// A fixed budget of held bytes, and a manager that either gives back the space of a
// shrunk block or keeps the block at its full size.
class TBudgetManager : public TRecordingMemoryManager {
 public:
  TBudgetManager(NativeUInt budget, bool shrinks) : budget_(budget), shrinks_(shrinks) { SetRecording(false); }
  NativeUInt HeldBytes = 0;
  std::size_t HeldBlocks = 0;
  std::size_t Refusals = 0;

  void* DoAllocate(NativeUInt size) override {
    if (HeldBytes + size > budget_) return Refuse();
    void* p = TRecordingMemoryManager::DoAllocate(size);
    HeldBytes += malloc_usable_size(p);
    ++HeldBlocks;
    return p;
  }
  void* DoResize(void* p, NativeUInt size) override {
    const NativeUInt old = malloc_usable_size(p);
    if (size <= old && !shrinks_) return p;
    if (size > old && HeldBytes - old + size > budget_) return Refuse();
    void* out = TRecordingMemoryManager::DoResize(p, size);
    HeldBytes = HeldBytes - old + malloc_usable_size(out);
    return out;
  }
  int DoFree(void* p) override {
    HeldBytes -= malloc_usable_size(p);
    --HeldBlocks;
    return TRecordingMemoryManager::DoFree(p);
  }

 private:
  void* Refuse() {
    ++Refusals;
    return nullptr;
  }
  NativeUInt budget_;
  bool shrinks_;
};

constexpr NativeUInt DownsizeBudget = NativeUInt{256} << 20;

}  // namespace

TEST(DownsizeTest, ManagerThatDoesNotShrinkRunsOutOfMemory) {
  TBudgetManager mm(DownsizeBudget, false);
  TCollectingRunHost host;
  try {
    RunSingleBenchmark(TDownsizeTest::Class(), host);
    FAIL() << "the run completed";
  } catch (const EOutOfMemory& e) {
    EXPECT_STREQ(e.what(), "Out of memory");
  }
  // About 12,000 large strings fill the budget; the one refusal ends the run, and the
  // instance with its strings and array is destroyed on the error's way out.
  EXPECT_EQ(mm.Refusals, 1u);
  EXPECT_EQ(mm.HeldBlocks, 0u);
  EXPECT_EQ(mm.HeldBytes, 0u);
  EXPECT_TRUE(host.Records.empty());
  ASSERT_EQ(host.Lines.size(), 1u);
  EXPECT_NE(host.Lines[0].find("Running Benchmark: Block downsize..."), std::string::npos);
}

TEST(DownsizeTest, ManagerThatShrinksCompletesWithinTheSameBudget) {
  TBudgetManager mm(DownsizeBudget, true);
  TCollectingRunHost host;
  RunSingleBenchmark(TDownsizeTest::Class(), host);
  EXPECT_EQ(mm.Refusals, 0u);
  EXPECT_EQ(mm.HeldBlocks, 0u);
  EXPECT_EQ(host.Records.size(), 1u);
}
