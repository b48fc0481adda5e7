// What the Move benchmarks share: the description, the sixteen byte arrays in eight
// source-to-destination pairs, and the growth loop that resizes them and runs a
// worker's copies at each size.
#pragma once
#include <cstdint>

#include "benchmarks/access/FastCopyAndFill.h"
#include "framework/BenchmarkClassUnit.h"
#include "framework/DynamicArray.h"

namespace MoveArrays {

inline constexpr const char* MoveDescription =
    "A benchmark that tests high speed Move with SSE. Gives bonus for 16 byte aligned blocks. Benchmark "
    "submitted by Tomas Haarup.";

constexpr int ArrayCount = 16;
constexpr int PairCount = 8;
constexpr int Repetitions = 2;
constexpr NativeInt FirstSize = 2000;
constexpr NativeInt LastSize = 2000000;  // the sizes double while at most this
constexpr int MovesPerPair = 250;
// Copies start at element 8: 16 bytes past the block start, aligned when the block is.
constexpr NativeInt CopyOffset = 8;

// B1 .. B16 are arrays[0] .. arrays[15].
struct TMovePair {
  int Source;
  int Destination;
};
constexpr TMovePair Pairs[PairCount] = {{0, 1}, {3, 2}, {4, 5}, {7, 6}, {8, 9}, {11, 10}, {12, 13}, {15, 14}};

inline void MovePair(std::uint8_t* const* b, int pair, NativeInt size) {
  MoveSSE(b[Pairs[pair].Source] + CopyOffset, b[Pairs[pair].Destination] + CopyOffset, size);
}

// Twice: for s = 2000, 4000, ... while at most 2000000, sets the length of every array
// in order to s + 8, runs moves(arrays, s), then samples the peak. The arrays are
// released B16 down to B1, also when an error ends the steps.
template <class TMoves>
void RunMoveSteps(TQuillbarDEVazezmark& benchmark, TMoves moves) {
  TDynArray<std::uint8_t> arrays[ArrayCount];  // destroyed last to first
  for (int repetition = 0; repetition < Repetitions; ++repetition)
    for (NativeInt s = FirstSize; s <= LastSize; s *= 2) {
      for (auto& array : arrays) array.SetLength(s + CopyOffset);
      std::uint8_t* b[ArrayCount];
      for (int k = 0; k < ArrayCount; ++k) b[k] = arrays[k].Data();
      moves(b, s);
      benchmark.UpdatePeakUsage();
    }
}

}  // namespace MoveArrays
