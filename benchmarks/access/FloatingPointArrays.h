// What the floating-point array benchmarks share: the element pairs, the kernel, and
// the growth loops that resize a worker's arrays and run its kernels in every step.
#pragma once
#include <cstddef>
#include <utility>

#include "framework/BenchmarkClassUnit.h"
#include "framework/DynamicArray.h"

namespace FloatingPointArrays {

struct TDoublePair {
  double X;
  double Y;
};
struct TSinglePair {
  float X;
  float Y;
};
static_assert(sizeof(TDoublePair) == 16 && sizeof(TSinglePair) == 8);

inline constexpr const char* DoubleDescription =
    "A benchmark that tests access to Double FP variables in a dynamic array. Gives bonus for 8 byte aligned "
    "blocks. Also reveals set associativity related issues.Benchmark submitted by Tomas Haarup.";
inline constexpr const char* SingleDescription =
    "A benchmark that tests access to Single FP variables in a dynamic array. Reveals set associativity related "
    "issues.Benchmark submitted by Tomas Haarup.";

constexpr int DoubleTerms = 10;
constexpr int SingleTerms = 14;

// a + b + a + b ... with 2 + 2 x sizeof...(More) terms added from left to right, written
// out in full; every term is a read of its element, so none is folded into another.
template <class TValue, std::size_t... More>
inline TValue AlternatingSum(const volatile TValue& a, const volatile TValue& b, std::index_sequence<More...>) {
  TValue sum = a;
  sum = sum + b;
  ((sum = sum + a, sum = sum + b, static_cast<void>(More)), ...);
  return sum;
}

// C from A and B with the same index: X first, then Y, each stored once.
template <int Terms, class TPair>
inline void Kernel(const TPair& a, const TPair& b, TPair& c) {
  using TValue = decltype(c.X);
  static_assert(Terms % 2 == 0);
  constexpr auto more = std::make_index_sequence<Terms / 2 - 1>();
  static_cast<volatile TValue&>(c.X) = AlternatingSum<TValue>(a.X, b.X, more);
  static_cast<volatile TValue&>(c.Y) = AlternatingSum<TValue>(a.Y, b.Y, more);
}

// Sets elements from..to-1 of the listed source arrays to X = Y = 1.0, index by index,
// the arrays in list order.
template <class TPair, std::size_t Sources>
inline void SetSources(TPair* const* arrays, const int (&sources)[Sources], NativeInt from, NativeInt to) {
  for (NativeInt i = from; i < to; ++i)
    for (const int source : sources) arrays[source][i] = TPair{1, 1};
}

// ---- double pairs: D1 .. D18 as arrays[0] .. arrays[17] ----

constexpr int DoubleArrays = 18;
constexpr int Triples = 6;
constexpr NativeInt DoubleFirstLength = 9500;
constexpr NativeInt DoubleLastLength = 10000;
constexpr int DoubleRepetitions = 3;

// The sources of the first triple (D1, D2), and of every triple.
constexpr int FirstTripleSources[] = {0, 1};
constexpr int AllTripleSources[] = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16};

// Triple t (0 .. 5): arrays 3t and 3t + 1 into 3t + 2.
inline void TripleKernel(TDoublePair* const* d, int triple, NativeInt i) {
  Kernel<DoubleTerms>(d[3 * triple][i], d[3 * triple + 1][i], d[3 * triple + 2][i]);
}

// For n = 9500 .. 10000: sets the length of every array in order to n, samples the
// peak, sets elements 0 .. n-1 of the sources, then runs kernels(arrays, n). The
// arrays are released D18 down to D1, also when an error ends the steps.
template <std::size_t Sources, class TKernels>
void RunDoubleSteps(TQuillbarDEVazezmark& benchmark, const int (&sources)[Sources], TKernels kernels) {
  TDynArray<TDoublePair> arrays[DoubleArrays];  // destroyed last to first
  for (NativeInt n = DoubleFirstLength; n <= DoubleLastLength; ++n) {
    for (auto& array : arrays) array.SetLength(n);
    benchmark.UpdatePeakUsage();
    TDoublePair* d[DoubleArrays];
    for (int k = 0; k < DoubleArrays; ++k) d[k] = arrays[k].Data();
    SetSources(d, sources, 0, n);
    kernels(d, n);
  }
}

// ---- single pairs: S1 .. Sk as arrays[0] .. arrays[k - 1] ----

constexpr NativeInt SingleFirstLength = 1000;

// For n = 1000, 1000 + step, ... while below limit: sets the length of every array in
// order to n, samples the peak, sets only the elements this step added in the
// sources, then runs kernels(arrays, n). The arrays are released last to first, also
// when an error ends the steps.
template <int Arrays, std::size_t Sources, class TKernels>
void RunSingleSteps(TQuillbarDEVazezmark& benchmark, NativeInt limit, NativeInt step, const int (&sources)[Sources],
                    TKernels kernels) {
  TDynArray<TSinglePair> arrays[Arrays];  // destroyed last to first
  NativeInt initialised = 0;
  for (NativeInt n = SingleFirstLength; n < limit; n += step) {
    for (auto& array : arrays) array.SetLength(n);
    benchmark.UpdatePeakUsage();
    TSinglePair* s[Arrays];
    for (int k = 0; k < Arrays; ++k) s[k] = arrays[k].Data();
    SetSources(s, sources, initialised, n);
    kernels(s, n);
    initialised = n;
  }
}

}  // namespace FloatingPointArrays
