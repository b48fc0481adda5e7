#include "benchmarks/allocation/ArrayUpsizeSingleThread.h"

#include <cstdint>

#include "framework/DynamicArray.h"
#include "platform/OptimisationBarrier.h"

namespace {

constexpr NativeInt FinalLength = 10 * 1024 * 1024;

}  // namespace

QUILLBAR_BENCHMARK_ANSWERS(
    TArrayUpsizeSingleThread, .Name = "Array Upsize 1 thread", .Category = bmSingleThreadRealloc,
    .Description =
        "Constantly resize a dynamic array in 8 byte steps upward to reproduce the behaviour of a "
        "debug-information reader when loading debug informationStart size is 16 bytes.  Stop "
        "size is 8 * 10 * 1024 * 1024 + 8 bytes");

void TArrayUpsizeSingleThread::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  // Released on every way out of the run, an error's included.
  TDynArray<std::int64_t> values;
  for (NativeInt n = 1; n <= FinalLength; ++n) {
    // The unique block is resized in place to 8 + 8 × n bytes; the new element is zeroed.
    values.SetLength(n);
    values[n - 1] = n;
    KeepWrites(values.Data());  // the writes are measured work
  }
  UpdatePeakUsage();
  values.Clear();
}
