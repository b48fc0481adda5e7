/*
 * Grows one string array step by step, leaving a tiny string allocated after each growth, so that
 * the array's ever larger blocks compete with small ones for address space.
 */
#include "benchmarks/allocation/FragmentationTestUnit.h"

namespace {

constexpr int PassCount = 3;
constexpr int GrowthsPerPass = 90;
constexpr NativeInt GrowthElements = 100000;

}  // namespace

QUILLBAR_BENCHMARK_ANSWERS(
    TFragmentationTest, .Name = "Fragmentation Test", .Category = bmSingleThreadRealloc, .SpeedWeight = 0.2,
    .Description =
        "A benchmark that intersperses large block allocations with the allocation of smaller "
        "blocks to test how resistant the memory manager is to address space fragmentation that "
        "may eventually lead to \"out of memory\" errors.  Benchmark submitted by Aldo Brenner.");

void TFragmentationTest::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  for (int pass = 0; pass < PassCount; ++pass) {
    // Releases the previous pass's strings and array block.
    Strings.SetLength(0);
    for (int growth = 0; growth < GrowthsPerPass; ++growth) {
      // Only the last new element gets a string: index 99,999, then 199,999, up to 8,999,999 after
      // 90 growths.
      Strings.SetLength(Strings.Length() + GrowthElements);
      // A one-character string stays allocated between the array's resizes.
      Strings[Strings.High()].SetLength(1);
    }
    // Taken at the pass's full length, before the next pass empties the array.
    UpdatePeakUsage();
  }
}
