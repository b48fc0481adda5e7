// Blocks held in a fixed table inside the instance and replaced at random sizes: the
// block-table family (shared with the other creep and the two spread benchmarks) and
// the creep benchmark of small blocks.
#pragma once
#include <cstdint>

#include "framework/BenchmarkClassUnit.h"
#include "platform/OptimisationBarrier.h"

// A table of BlockCount block pointers, zero in a new instance. Being part of the
// instance, it adds no traffic of its own to a run.
template <NativeInt N>
class TBlockTableBench : public TQuillbarDEVazezmark {
 public:
  static constexpr NativeInt BlockCount = N;

  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;

  void* Pointers[N];

 protected:
  // Pointers[i] := newBlock(i), index 0 upward. An error frees the blocks made so far
  // before it leaves the run.
  template <class TNewBlock>
  void FillBlocks(TNewBlock newBlock) {
    NativeInt i = 0;
    try {
      for (; i < N; ++i) Pointers[i] = newBlock(i);
    } catch (...) {
      FreeBlocks(0, i);
      throw;
    }
  }

  // FreeMem(Pointers[i]), then Pointers[i] := newBlock(i), index 0 upward. An error
  // frees every block still held (all but entry i, already freed) before it leaves.
  template <class TNewBlock>
  void ReplaceBlocks(TNewBlock newBlock) {
    NativeInt i = 0;
    try {
      for (; i < N; ++i) {
        FreeMem(Pointers[i]);
        Pointers[i] = newBlock(i);
      }
    } catch (...) {
      FreeBlocks(0, i);
      FreeBlocks(i + 1, N);
      throw;
    }
  }

  // FreeMem of the entries from .. to - 1, index from upward.
  void FreeBlocks(NativeInt from = 0, NativeInt to = N) {
    for (NativeInt i = from; i < to; ++i) FreeMem(Pointers[i]);
  }

  // GetMem of size bytes with value in its first and its last byte.
  static void* NewMarkedBlock(NativeInt size, std::uint8_t value) {
    auto* bytes = static_cast<std::uint8_t*>(GetMem(size));
    bytes[0] = value;
    bytes[size - 1] = value;
    KeepWrites(bytes);  // the writes are measured work
    return bytes;
  }
};

class TAddressSpaceCreepBench : public TBlockTableBench<1000000> {
 public:
  using TBlockTableBench::TBlockTableBench;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();
};
