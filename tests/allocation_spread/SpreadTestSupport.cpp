/*
 * Holds the sample hook the spread tests share and checks the linked list against a recorded call
 * log. ListBlocksOf sorts the leading allocations into list, nodes and objects by position alone,
 * and both list checks build on it. ExpectListAsBuilt follows live pointers, so it must run while
 * the list still stands; ExpectTornDownFromHead needs only the log of the finished run.
 */
#include "tests/allocation_spread/SpreadTestSupport.h"

#include "benchmarks/allocation/LinkedListBenchmark.h"

using LinkedListBenchmark::TLinkedList;
using LinkedListBenchmark::TLinkedListNode;

namespace SpreadTest {

std::function<void(TQuillbarDEVazezmark&)> OnSample;

std::ostream& operator<<(std::ostream& out, const TCounts& c) {
  return out << "{" << c.Allocations << " allocations, " << c.Frees << " frees}";
}

TCounts CountsOf(const TCountingTraffic& traffic) {
  return {traffic.Made(TMMCallKind::Allocate), traffic.Made(TMMCallKind::Free)};
}

// KindOrdinal counts from 0 and number from 1, so number 3 picks ordinal 2 and number 0 picks
// none.
std::function<bool(const TCountingTraffic::TRequest&)> RefusingAllocation(std::size_t number) {
  return [number](const TCountingTraffic::TRequest& request) {
    return request.Kind == TMMCallKind::Allocate && request.KindOrdinal + 1 == number;
  };
}

TListBlocks ListBlocksOf(const std::vector<TMMCall>& log) {
  TListBlocks blocks;
  // The first call of another kind ends the scan, so a log that goes on into the frees yields the
  // same blocks as one taken at the peak. Index 0 is the list, 1 and 2 are the first node and its
  // object, 3 and 4 the second pair.
  for (std::size_t i = 0; i < log.size() && log[i].Kind == TMMCallKind::Allocate; ++i) {
    if (i == 0)
      blocks.List = log[i];
    else
      (i % 2 == 1 ? blocks.Nodes : blocks.Objects).push_back(log[i]);
  }
  return blocks;
}

void ExpectListAsBuilt(const TCountingTraffic& traffic) {
  EXPECT_EQ(CountsOf(traffic), (TCounts{ListAllocations, 0}));
  const TListBlocks blocks = ListBlocksOf(traffic.LoggedCalls());
  ASSERT_EQ(blocks.Nodes.size(), ListNodes);
  ASSERT_EQ(blocks.Objects.size(), ListNodes);
  const auto* list = static_cast<const TLinkedList*>(blocks.List.Out);
  std::size_t k = 0;
  const TLinkedListNode* last = nullptr;
  // last takes the node before node advances, so it ends on the final node, or stays null for an
  // empty list.
  for (const TLinkedListNode* node = list->Head; node != nullptr; last = node, node = node->Next, ++k) {
    ASSERT_LT(k, ListNodes);
    ASSERT_EQ(node, blocks.Nodes[k].Out) << k;
    ASSERT_EQ(node->Obj, blocks.Objects[k].Out) << k;
    ASSERT_EQ(node->Prev, k == 0 ? nullptr : blocks.Nodes[k - 1].Out) << k;
  }
  EXPECT_EQ(k, ListNodes);
  EXPECT_EQ(last, list->Tail);
  // k enters as the node count and is decremented before each lookup; the check against 0 keeps a
  // backward chain that is too long from indexing below the first node.
  for (const TLinkedListNode* node = list->Tail; node != nullptr; last = node, node = node->Prev) {
    ASSERT_GT(k, 0u);
    ASSERT_EQ(node, blocks.Nodes[--k].Out);
  }
  EXPECT_EQ(k, 0u);
  EXPECT_EQ(last, list->Head);
}

void ExpectTornDownFromHead(const std::vector<TMMCall>& log) {
  const TListBlocks blocks = ListBlocksOf(log);
  ASSERT_EQ(blocks.Objects.size(), ListNodes);
  ASSERT_EQ(log.size(), 2 * ListAllocations);
  // Mismatches are summed and reported once, since a wrong order could otherwise print a failure
  // for each of 262,144 frees.
  std::size_t wrongFrees = 0;
  const TMMCall* call = &log[ListAllocations];
  for (std::size_t k = 0; k < ListNodes; ++k) {
    wrongFrees += call->Kind != TMMCallKind::Free || call->In != blocks.Objects[k].Out;
    ++call;
    wrongFrees += call->Kind != TMMCallKind::Free || call->In != blocks.Nodes[k].Out;
    ++call;
  }
  EXPECT_EQ(wrongFrees, 0u);
  EXPECT_EQ(call->Kind, TMMCallKind::Free);
  EXPECT_EQ(call->In, blocks.List.Out);
}

void PrintTo(const TTableRunCase& c, std::ostream* out) { *out << c.Name; }

std::vector<TCounts> PassSamples(std::size_t blocks, std::size_t passes) {
  std::vector<TCounts> samples;
  // With 10 blocks and 3 passes the samples are {10, 0}, {20, 10} and {30, 20}: each pass is seen
  // full, before its own frees.
  for (std::size_t pass = 1; pass <= passes; ++pass) samples.push_back({pass * blocks, (pass - 1) * blocks});
  return samples;
}

void PrintTo(const TTracedCase& c, std::ostream* out) { *out << c.Name; }

}  // namespace SpreadTest
