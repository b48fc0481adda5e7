/*
 * Grows each new block in three small random steps and leaves it at its last size in the table
 * that RunBlocks walks. The block is passed by reference, so RunBlocks can free it even when a
 * later resize fails.
 */
#include "benchmarks/allocation/SmallUpsizeBenchmark.h"

#include "framework/Random.h"

namespace {

class TSmallUpsizeBenchClass final : public TBenchmarkClassOf<TSmallUpsizeBench> {
 public:
  std::string GetBenchmarkName() const override { return "Small upsize benchmark"; }
  std::string GetBenchmarkDescription() const override {
    return "Allocates a small block and immediately resizes it to a slightly bigger size. This checks "
           " that the block upsizing behaviour of the MM is acceptable.  Benchmark submitted by Aldo "
           "Brenner.";
  }
  double GetSpeedWeight() const override { return 0.2; }
  TBenchmarkCategory GetCategory() const override { return bmSingleThreadRealloc; }
};

}  // namespace

const TBenchmarkClass& TSmallUpsizeBench::Class() {
  static const TSmallUpsizeBenchClass descriptor;
  return descriptor;
}

void TSmallUpsizeBench::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  RunBlocks([](void*& block) {
    // Starts at 1 to 32 bytes, never 0, because the marker needs a last byte. Three steps of at
    // most 31 end at 125 or less.
    NativeInt size = Random(32) + 1;
    NewMarkedBlock(block, size);
    // Random(32) may be 0: the resize to the same size is still requested.
    for (int step = 0; step < 3; ++step) {
      size += Random(32);
      ResizeMarkedBlock(block, size);
    }
  });
}
