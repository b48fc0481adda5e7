// Checks shared by the array benchmarks' tests: the traffic of arrays that grow step
// by step, the worker calls before each usage sample, and the blocks freed at the end.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "tests/access_fp_move/AccessTraffic.h"

namespace AccessTest {

// The block sizes of n-element arrays for each n from first, by step, while below end.
std::vector<NativeUInt> ArraySizes(NativeUInt elementSize, NativeInt first, NativeInt end, NativeInt step);

// Checks the worker calls of arrays that grow together: `arrays` allocations of
// sizes[0], then for each later size one resize of every array in order (each
// passing the array's current block); then, when refused is not 0, a refused resize
// of the first array to that size; then one free of every array's block, the last
// array first. Returns the first mismatch, or "".
std::string CheckGrowthTraffic(const std::vector<TAccessTraffic::TCall>& workerCalls, int arrays,
                               const std::vector<NativeUInt>& sizes, NativeUInt refused = 0);

// For each sample, the calls that its thread had made on blocks of its own before it.
std::vector<std::size_t> WorkerCallsAtSamples(const std::vector<TAccessTraffic::TCall>& log,
                                              const std::vector<TAccessTraffic::TPoint>& samples);

// Keeps a copy of every block of one of the given sizes when it is freed, in order.
class TFreedBlocks {
 public:
  TFreedBlocks(TAccessTraffic& traffic, std::vector<NativeUInt> sizes);
  const std::vector<std::vector<unsigned char>>& Blocks() const { return blocks_; }
  // The block of array `index` (0 for the first), when the arrays were the last blocks
  // kept and were freed last to first.
  const std::vector<unsigned char>& Array(std::size_t index) const { return blocks_[blocks_.size() - 1 - index]; }

 private:
  std::vector<NativeUInt> sizes_;
  std::vector<std::vector<unsigned char>> blocks_;
};

// Element i of an array's block: after the 8-byte header.
template <class T>
T ElementOf(const std::vector<unsigned char>& block, NativeInt i) {
  T element;
  std::memcpy(&element, block.data() + 8 + i * static_cast<NativeInt>(sizeof(T)), sizeof(T));
  return element;
}

}  // namespace AccessTest
