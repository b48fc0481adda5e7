#include "benchmarks/allocation/DownsizeTestUnit.h"
#include "platform/OptimisationBarrier.h"

namespace {

constexpr NativeInt StringCount = 3000000;
constexpr NativeInt LargeLength = 20000;
constexpr NativeInt TouchStride = 4096;  // one character per page of the large block

}  // namespace

QUILLBAR_BENCHMARK_ANSWERS(
    TDownsizeTest, .Name = "Block downsize", .Category = bmSingleThreadRealloc, .SpeedWeight = 0.2,
    .Description =
        "Allocates large blocks and immediately resizes them to a much smaller size. This checks "
        "whether the memory manager downsizes memory blocks correctly.  Benchmark submitted by "
        "Aldo Brenner.");

void TDownsizeTest::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  // Sized once up front, so the loop never resizes the array and the reference s stays valid.
  Strings.SetLength(StringCount);
  for (NativeInt i = 0; i < StringCount; ++i) {
    TString& s = Strings[i];
    s.SetLength(LargeLength);
    // The string is unique: these writes make no copy.
    for (NativeInt position = 0; position < LargeLength; position += TouchStride) s[position] = 1;
    // Must precede the cut, while positions 0, 4096, 8192, 12288 and 16384 still exist.
    KeepWrites(s.Data());  // the writes are measured work
    s.SetLength(1);
  }
  UpdatePeakUsage();
}
