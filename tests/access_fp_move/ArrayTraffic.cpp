/*
 * Compares the logged calls of growing arrays with the exact sequence their sizes imply, and
 * captures block contents at the moment of release. The size list drives the comparison, which
 * follows each array's block from call to call and stops at the first difference. Usage samples
 * are tied to the same log through the number of calls made before them.
 */
#include "tests/access_fp_move/ArrayTraffic.h"

#include <algorithm>
#include <utility>

namespace AccessTest {

std::vector<NativeUInt> ArraySizes(NativeUInt elementSize, NativeInt first, NativeInt end, NativeInt step) {
  std::vector<NativeUInt> sizes;
  // With element size 8, first 1, end 10 and step 4, n is 1, 5, 9 and the sizes are 16, 48, 80.
  // The step must be positive, or the loop does not end.
  for (NativeInt n = first; n < end; n += step) sizes.push_back(8 + elementSize * static_cast<NativeUInt>(n));
  return sizes;
}

namespace {

std::string Describe(std::size_t index, const TAccessTraffic::TCall& call) {
  // Indexed by the value of TMMCallKind, so the order must match that enumeration.
  static const char* const kinds[] = {"allocate", "free", "resize", "allocate zeroed"};
  return "call " + std::to_string(index) + " (" + kinds[static_cast<int>(call.Kind)] + " of " +
         std::to_string(call.Size) + ")";
}

}  // namespace

std::string CheckGrowthTraffic(const std::vector<TAccessTraffic::TCall>& calls, int arrays,
                               const std::vector<NativeUInt>& sizes, NativeUInt refused) {
  const std::size_t expected = sizes.size() * arrays + (refused != 0) + arrays;
  // Three arrays, four sizes and a refused resize give 12 + 1 + 3 = 16 calls. Checking this first
  // keeps calls[i] in range below.
  if (calls.size() != expected)
    return std::to_string(calls.size()) + " worker calls, expected " + std::to_string(expected);
  std::vector<void*> blocks(arrays);
  std::size_t i = 0;
  for (std::size_t step = 0; step < sizes.size(); ++step)
    for (int k = 0; k < arrays; ++k, ++i) {
      const auto& call = calls[i];
      const TMMCallKind kind = step == 0 ? TMMCallKind::Allocate : TMMCallKind::Resize;
      if (call.Kind != kind || call.Size != sizes[step] || call.In != (step == 0 ? nullptr : blocks[k]) ||
          call.Out == nullptr)
        return Describe(i, call) + ": expected array " + std::to_string(k) + " at " + std::to_string(sizes[step]);
      // A resize may move the block, so the next call must pass this newest address.
      blocks[k] = call.Out;
    }
  if (refused != 0) {
    const auto& call = calls[i];
    // A refused resize leaves the old block valid, so blocks[0] is not updated and its free is
    // still expected below.
    if (call.Kind != TMMCallKind::Resize || call.Size != refused || call.In != blocks[0] || call.Out != nullptr)
      return Describe(i, call) + ": expected the refused resize of the first array";
    ++i;
  }
  for (int k = arrays - 1; k >= 0; --k, ++i)
    if (calls[i].Kind != TMMCallKind::Free || calls[i].In != blocks[k])
      return Describe(i, calls[i]) + ": expected the free of array " + std::to_string(k);
  return "";
}

std::vector<std::size_t> WorkerCallsAtSamples(const std::vector<TAccessTraffic::TCall>& log,
                                              const std::vector<TAccessTraffic::TPoint>& samples) {
  std::vector<std::size_t> counts;
  for (const auto& sample : samples) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < sample.CallsBefore && i < log.size(); ++i)
      n += log[i].Thread == sample.Thread && log[i].Owner == log[i].Thread;
    counts.push_back(n);
  }
  return counts;
}

TFreedBlocks::TFreedBlocks(TAccessTraffic& traffic, std::vector<NativeUInt> sizes) : sizes_(std::move(sizes)) {
  // The hook captures this and replaces an earlier BeforeFree, so this object must stay in place
  // while the traffic can still free blocks.
  traffic.BeforeFree = [this](const void* block, NativeUInt size) {
    if (std::find(sizes_.begin(), sizes_.end(), size) == sizes_.end()) return;
    const auto* bytes = static_cast<const unsigned char*>(block);
    blocks_.emplace_back(bytes, bytes + size);
  };
}

}  // namespace AccessTest
