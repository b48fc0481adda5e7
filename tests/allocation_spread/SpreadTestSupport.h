// What the spread tests share: a hook at the benchmarks' peak samples, the tables of
// the table benchmarks, the linked list's block sizes and checks of its list, and
// the whole-run tests whose cases the default and the long suite divide between
// them.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "framework/BenchmarkClassUnit.h"
#include "tests/support/CountingTraffic.h"

namespace SpreadTest {

// The sizes of the linked list's blocks on this layout.
constexpr NativeUInt ListBlock = 3 * sizeof(void*);
constexpr NativeUInt NodeBlock = 4 * sizeof(void*);
constexpr NativeUInt ObjectBlock[4] = {sizeof(void*) + 204, sizeof(void*) + 2 * 204, sizeof(void*) + 3 * 204,
                                       sizeof(void*) + 4 * 204};
constexpr std::size_t ListNodes = 131072;
// Allocations of one linked-list run: the list, then each node and its object.
constexpr std::size_t ListAllocations = 2 * ListNodes + 1;

// What a benchmark of class TSampled<...> sees at each of its peak samples (every
// sample asks for the usage baseline once).
extern std::function<void(TQuillbarDEVazezmark&)> OnSample;

template <class TBench>
class TSampled : public TBench {
 public:
  TSampled() : TBench(TBench::Class()) {}
  std::int32_t GetUsageBaseline() override {
    if (OnSample) OnSample(*this);
    return TBench::GetUsageBaseline();
  }
};

// Installs the sample hook for its lifetime.
struct TSampleHook {
  explicit TSampleHook(std::function<void(TQuillbarDEVazezmark&)> hook) { OnSample = std::move(hook); }
  ~TSampleHook() { OnSample = nullptr; }
};

template <class TBench>
std::unique_ptr<TQuillbarDEVazezmark> MakeSampled() {
  return std::make_unique<TSampled<TBench>>();
}

template <class TBench>
std::vector<void*> TableOf(const TQuillbarDEVazezmark& bench) {
  const auto& table = static_cast<const TBench&>(bench).Pointers;
  return {std::begin(table), std::end(table)};
}

struct TCounts {
  std::size_t Allocations, Frees;
  bool operator==(const TCounts&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TCounts& c);
TCounts CountsOf(const TCountingTraffic& traffic);
// Picks the allocation with this 1-based number, for Refuse.
std::function<bool(const TCountingTraffic::TRequest&)> RefusingAllocation(std::size_t number);

// ---- the linked list in a log of its run ----

// The list's blocks in order of allocation.
struct TListBlocks {
  TMMCall List{};
  std::vector<TMMCall> Nodes, Objects;
};
TListBlocks ListBlocksOf(const std::vector<TMMCall>& log);

// At the peak sample: the list links the logged nodes in order, each with the object
// made after it, forward from Head to Tail and backward from Tail to Head.
void ExpectListAsBuilt(const TCountingTraffic& traffic);
// After the run: from the head, each node's object freed before the node, then the
// list; the log holds the whole run.
void ExpectTornDownFromHead(const std::vector<TMMCall>& log);

// ---- whole runs of the table benchmarks ----

struct TTableRunCase {
  const char* Name;
  std::unique_ptr<TQuillbarDEVazezmark> (*Make)();
  std::vector<void*> (*Table)(const TQuillbarDEVazezmark&);
  std::size_t Calls;                         // allocations, and as many frees
  std::vector<TCounts> Samples;              // traffic seen at each peak sample
  NativeUInt FirstSize, LastSize, SizeStep;  // every size requested, and no other
};
void PrintTo(const TTableRunCase& c, std::ostream* out);

// The samples of passes of a fill followed by a free of every block.
std::vector<TCounts> PassSamples(std::size_t blocks, std::size_t passes);

class SpreadTableRun : public testing::TestWithParam<TTableRunCase> {};

// ---- the reads of the linked list's walks ----

struct TTracedCase {
  const char* Name;
  std::size_t Node;  // the node whose object is traced
  NativeUInt Size;   // of the object; 0: any of the four
};
void PrintTo(const TTracedCase& c, std::ostream* out);

class LinkedListWalks : public testing::TestWithParam<TTracedCase> {};

}  // namespace SpreadTest
