#include "benchmarks/allocation/LinkedListBenchmark.h"

#include <memory>

#include "framework/Random.h"
#include "platform/OptimisationBarrier.h"

namespace LinkedListBenchmark {

TLinkedList::~TLinkedList() {
  while (Head != nullptr) {
    TLinkedListNode* node = Head;
    Head = node->Next;
    delete node->Obj;
    FreeMem(node);
  }
}

namespace {

TExternalRefObject1* NewExternalRefObject(int kind) {
  switch (kind) {
    case 0:
      return new TExternalRefObject1;
    case 1:
      return new TExternalRefObject2;
    case 2:
      return new TExternalRefObject3;
    default:
      return new TExternalRefObject4;
  }
}

// The barrier under the test of the object's field keeps the test, and with it the
// read of the field.
void VisitNode(const TLinkedListNode* node) {
  if (node->Obj->Value == -1) KeepWrites(node);
}

}  // namespace

}  // namespace LinkedListBenchmark

using namespace LinkedListBenchmark;

QUILLBAR_BENCHMARK_ANSWERS(
    TLinkedListBench, .Name = "Linked-list container benchmark", .SpeedWeight = 0.8,
    .Description = "Allocates a linked list containers and then navigates back and forth through it multiple times.");

void TLinkedListBench::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  // Destroying the list tears it down, on an error as at the end of the run.
  std::unique_ptr<TLinkedList> list(new TLinkedList);
  list->Append([] { return new TExternalRefObject1; });
  ResetRandom();
  for (int k = 0; k < AddedNodes; ++k) list->Append([] { return NewExternalRefObject(Random(4)); });
  UpdatePeakUsage();
  for (int walk = 0; walk < WalkCount; ++walk) {
    for (const TLinkedListNode* node = list->Head; node != nullptr; node = node->Next) VisitNode(node);
    for (const TLinkedListNode* node = list->Tail; node != nullptr; node = node->Prev) VisitNode(node);
  }
}
