// A doubly linked list of heap nodes, each owning an object of one of four sizes:
// built, walked back and forth, and torn down within one run.
#pragma once
#include <cstdint>

#include "framework/BenchmarkClassUnit.h"

namespace LinkedListBenchmark {

// The objects' data fields are 32-bit integers, 204 bytes of them per class, packed
// after the class pointer so that the instances are exactly that much larger.
#pragma pack(push, 4)
class TExternalRefObject1 : public TObject {
 public:
  std::int32_t Value;  // the field that the walks read
  std::int32_t Fields1[50];
};

class TExternalRefObject2 : public TExternalRefObject1 {
 public:
  std::int32_t Fields2[51];
};

class TExternalRefObject3 : public TExternalRefObject2 {
 public:
  std::int32_t Fields3[51];
};

class TExternalRefObject4 : public TExternalRefObject3 {
 public:
  std::int32_t Fields4[51];
};
#pragma pack(pop)

// A plain block from GetMem, not an object.
struct TLinkedListNode {
  TLinkedListNode* Next;
  TLinkedListNode* Prev;
  void* Reserved;  // neither set nor read
  TExternalRefObject1* Obj;  // owned by the node
};

class TLinkedList : public TObject {
 public:
  // Tears the list down from the head: each node's object, then the node.
  ~TLinkedList() override;

  // GetMem of a node, then makeObject() for it; the node goes at the tail. An error
  // of makeObject frees the node, which was not linked yet.
  template <class TMakeObject>
  void Append(TMakeObject makeObject);

  TLinkedListNode* Head;
  TLinkedListNode* Tail;
};

template <class TMakeObject>
void TLinkedList::Append(TMakeObject makeObject) {
  auto* node = static_cast<TLinkedListNode*>(GetMem(sizeof(TLinkedListNode)));
  TExternalRefObject1* obj;
  try {
    obj = makeObject();
  } catch (...) {
    FreeMem(node);
    throw;
  }
  node->Next = nullptr;
  node->Prev = Tail;
  node->Obj = obj;
  (Tail != nullptr ? Tail->Next : Head) = node;
  Tail = node;
}

}  // namespace LinkedListBenchmark

class TLinkedListBench : public TQuillbarDEVazezmark {
 public:
  static constexpr int AddedNodes = 0x1FFFF;
  static constexpr int WalkCount = 100;

  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();
};
