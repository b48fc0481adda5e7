/*
 * Times reads and writes of 16-byte extended elements on four workers. A worker keeps one block
 * for its rounds: StartRound picks the count and resizes, Execute fills the block, then XPass and
 * SelectionPass run over it in turn. XPass leaves the array partly ordered; SelectionPass
 * completes the order.
 */
#include "benchmarks/access/SortExtendedArrayBenchmark1Unit.h"

#include "framework/Random.h"

namespace SortExtendedArrayBenchmark1Unit {

void XPass(TPaddedExtended* elements, NativeInt n) {
  NativeInt i = 0;
  NativeInt j = n - 1;
  // The body runs before the test, so n must be at least 1. With n = 5 it compares 0 with 4 and 1
  // with 3, then stops at i = j = 2.
  do {
    if (LoadExtended(elements[j]) < LoadExtended(elements[i])) SwapExtended(elements[i], elements[j]);
    ++i;
    --j;
  } while (j > i);
}

void SelectionPass(TPaddedExtended* elements, NativeInt n) {
  for (NativeInt c = n - 1; c >= 1; --c) {
    long double m = LoadExtended(elements[c]);
    NativeInt p = c;
    for (NativeInt k = c - 1; k >= 0; --k) {
      const long double value = LoadExtended(elements[k]);
      // Strict, so of equal values the one nearest c wins.
      if (value > m) {
        m = value;
        p = k;
      }
    }
    SwapExtended(elements[c], elements[p]);
  }
}

NativeInt StartRound(TExtendedBlock& block) {
  const NativeInt n = Random(CountRange) + FirstCount;
  block.Resize(n);
  return n;
}

void TSortExtendedArrayThread::Execute() {
  TExtendedBlock block(FirstCount);
  for (int round = 0; round < Rounds; ++round) {
    const NativeInt n = StartRound(block);
    // Fetched anew each round, since the resize may move the block.
    TPaddedExtended* elements = block.Elements();
    for (NativeInt i = 0; i < n; ++i) StoreExtended(elements[i], static_cast<long double>(Random(ValueRange)));
    XPass(elements, n);
    SelectionPass(elements, n);
  }
  // Freed here because the destructor would run after the sample.
  block.Free();
  Benchmark->UpdatePeakUsage();
}

}  // namespace SortExtendedArrayBenchmark1Unit

void TSortExtendedArrayThreads::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<SortExtendedArrayBenchmark1Unit::TSortExtendedArrayThread>(
      *this, BenchmarkWorkers::FourWorkers);
}

QUILLBAR_BENCHMARK_ANSWERS(
    TSortExtendedArrayThreads, .Name = "SortExtendedArrayBenchmark", .SpeedWeight = 0.75,
    .Description =
        "A benchmark that measures read and write speed to an array of Extendeds. The Extended type is "
        "padded to be 16 byte. Bonus is given for 16 byte alignment of array Will also reveil cache set "
        "associativity related issues. Access pattern is created by X sorting array of random values. "
        "Measures memory usage after all blocks have been freed. Benchmark submitted by Tomas Haarup.");
