// Small blocks allocated and at once resized a few times, two million of them: the
// small-block resize family (shared with the downsize benchmark) and its upsize member.
#pragma once

#include "framework/BenchmarkClassUnit.h"
#include "platform/OptimisationBarrier.h"

// Two million blocks, each made and resized by the subclass's own size rule, held
// together at the peak and freed at the end of the run.
class TSmallResizeBench : public TQuillbarDEVazezmark {
 public:
  static constexpr NativeInt BlockCount = 2000000;
  static constexpr char Marker = 13;

  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;

  // Part of the instance, so that the run's only traffic is the blocks themselves.
  // Initialised here: the compiler may drop the zero-fill of the instance block that
  // comes before the constructor.
  void* Pointers[BlockCount] = {};

 protected:
  // makeBlock(Pointers[i]) for every index, the peak sample, then FreeMem of every
  // block from index 0 upward. An error while the blocks are made frees those made
  // so far before it leaves the run.
  template <class TMakeBlock>
  void RunBlocks(TMakeBlock makeBlock) {
    try {
      for (void*& block : Pointers) makeBlock(block);
    } catch (...) {
      FreeBlocks();
      throw;
    }
    UpdatePeakUsage();
    FreeBlocks();
  }

  // GetMem of size bytes, the marker in the first and the last byte.
  static void NewMarkedBlock(void*& block, NativeInt size) {
    block = GetMem(size);
    char* bytes = static_cast<char*>(block);
    bytes[0] = Marker;
    bytes[size - 1] = Marker;
    KeepWrites(bytes);  // the writes are measured work
  }

  // ReallocMem to size bytes, the marker in the new last byte.
  static void ResizeMarkedBlock(void*& block, NativeInt size) {
    ReallocMem(block, size);
    char* bytes = static_cast<char*>(block);
    bytes[size - 1] = Marker;
    KeepWrites(bytes);
  }

 private:
  // Entries not reached by a run that failed are null, and FreeMem(null) does nothing.
  void FreeBlocks() {
    for (void* block : Pointers) FreeMem(block);
  }
};

class TSmallUpsizeBench : public TSmallResizeBench {
 public:
  using TSmallResizeBench::TSmallResizeBench;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();
};
