// A random walk of the sizes of 10,000 blocks, each step one ReallocMem.
#pragma once
#include <cstdint>

#include "framework/BenchmarkClassUnit.h"

class TReallocBench : public TQuillbarDEVazezmark {
 public:
  static constexpr int BlockCount = 10000;

  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  // Frees every block still held, also after a run that ended with an error.
  ~TReallocBench() override;
  void RunBenchmark() override;
  static const TBenchmarkClass& Class();

  // Part of the instance, so that the run's only traffic is the resizing itself. The
  // construction sets them to null and 0 after the base constructor.
  void* Pointers[BlockCount] = {};       // null = no block
  std::int32_t Sizes[BlockCount] = {};  // current size in bytes of the block at the same index
};
