// The whole-run tests whose cases the default suite and the long suite instantiate:
// the traffic of a table benchmark's run, and the reads of the linked list's walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "benchmarks/allocation/LinkedListBenchmark.h"
#include "tests/support/AccessTracer.h"
#include "tests/allocation_spread/SpreadTestSupport.h"

namespace SpreadTest {

namespace {

// Tallies the requested sizes and, while LoggingFrees is on, notes every freed block.
class TFreeLoggingTraffic : public TCountingTraffic {
 public:
  TFreeLoggingTraffic() : TCountingTraffic({.FollowLive = false, .TallySizes = true}) {}
  bool LoggingFrees = false;
  std::vector<void*> FreeLog;

 protected:
  void BeforeCall(const TRequest& request) override {
    if (LoggingFrees && request.Kind == TMMCallKind::Free) FreeLog.push_back(request.In);
  }
};

}  // namespace

// Every sample sees the whole table held; the frees after it release that table from
// index 0 upward, and the destruction frees only the instance.
TEST_P(SpreadTableRun, TrafficSamplesAndFreeOrder) {
  const TTableRunCase& c = GetParam();
  std::unique_ptr<TQuillbarDEVazezmark> bench(c.Make());
  TFreeLoggingTraffic traffic;
  std::vector<TCounts> samples;
  std::vector<void*> held;
  TSampleHook hook([&](TQuillbarDEVazezmark& b) {
    samples.push_back(CountsOf(traffic));
    if (!held.empty()) {
      EXPECT_TRUE(traffic.FreeLog == held) << "frees after sample " << samples.size() - 1;
    }
    held = c.Table(b);
    traffic.FreeLog.clear();
    traffic.LoggingFrees = true;
  });
  bench->RunBenchmark();
  EXPECT_EQ(CountsOf(traffic), (TCounts{c.Calls, c.Calls}));
  EXPECT_EQ(samples, c.Samples);
  EXPECT_TRUE(traffic.FreeLog == held) << "frees after the last sample";
  std::map<NativeUInt, std::size_t> tally = traffic.AllocationsBySize();
  std::size_t tallied = 0;
  for (NativeUInt size = c.FirstSize; size <= c.LastSize; size += c.SizeStep) {
    EXPECT_GT(tally[size], 0u) << size;
    tallied += tally[size];
  }
  EXPECT_EQ(tallied, c.Calls) << "other sizes were requested";
  traffic.FreeLog.clear();
  void* const instance = bench.get();
  bench.reset();
  EXPECT_EQ(traffic.FreeLog, (std::vector<void*>{instance}));
}

namespace {

// Hands out one object of the list in a traced place and logs every access to it
// from the peak sample, before the walks, until its free.
class TTracedObject : public TCountingTraffic {
 public:
  explicit TTracedObject(std::size_t ordinal) : TCountingTraffic(0, false), ordinal_(ordinal) {}
  void Arm() {
    ASSERT_NE(tracer_.Block(), nullptr) << "the traced object was not made";
    tracer_.Arm();
  }
  std::vector<TAccessTracer::TAccess> Accesses;
  NativeUInt Size = 0;
  bool Freed = false;

 protected:
  void* Substitute(const TRequest& request) override {
    if (request.Kind != TMMCallKind::Allocate || request.KindOrdinal != ordinal_) return nullptr;
    Size = request.Size;
    return tracer_.PlaceBlock(request.Size);
  }
  std::size_t SubstituteSize(const void* p) const override { return tracer_.Contains(p) ? Size : 0; }
  void GiveBack(void*) override {
    Accesses = tracer_.Disarm();
    Freed = true;
  }

 private:
  TAccessTracer tracer_;
  const std::size_t ordinal_;
};

}  // namespace

// Each of the forward and backward walks reads the object's first data field once;
// nothing else touches its fields until its destruction.
TEST_P(LinkedListWalks, ReadTheFirstFieldOfTheObjectInBothDirections) {
  const TTracedCase& c = GetParam();
  std::unique_ptr<TQuillbarDEVazezmark> bench(MakeSampled<TLinkedListBench>());
  // Allocation 0 is the list; node k and its object are 1 + 2k and 2 + 2k.
  TTracedObject traffic(2 + 2 * c.Node);
  TSampleHook hook([&](TQuillbarDEVazezmark&) { traffic.Arm(); });
  bench->RunBenchmark();
  ASSERT_TRUE(traffic.Freed);
  if (c.Size != 0) {
    EXPECT_EQ(traffic.Size, c.Size);
  } else {
    EXPECT_NE(std::find(std::begin(ObjectBlock), std::end(ObjectBlock), traffic.Size), std::end(ObjectBlock));
  }
  // Accesses to the class pointer are the destruction's.
  std::vector<TAccessTracer::TAccess> fieldAccesses;
  for (const TAccessTracer::TAccess& access : traffic.Accesses)
    if (access.Offset >= static_cast<std::ptrdiff_t>(sizeof(void*))) fieldAccesses.push_back(access);
  const TAccessTracer::TAccess read{static_cast<std::ptrdiff_t>(sizeof(void*)), false};
  EXPECT_EQ(fieldAccesses, std::vector<TAccessTracer::TAccess>(2 * TLinkedListBench::WalkCount, read));
}

}  // namespace SpreadTest
