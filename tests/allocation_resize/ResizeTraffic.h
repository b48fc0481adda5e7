// A counting table for benchmarks that make millions of calls: it logs only the first
// calls, follows the blocks handed out among those (through their resizes) so that a
// test can look inside them before they are resized or freed, notes every freed block
// and the latest request, and can refuse every request after a given number of calls.
#pragma once
#include <cstddef>
#include <limits>
#include <vector>

#include "tests/support/CountingTraffic.h"

class TResizeTraffic : public TCountingTraffic {
 public:
  static constexpr std::size_t Unlimited = std::numeric_limits<std::size_t>::max();

  // followedCalls: how many calls are logged and have their blocks followed.
  // failAfter: every allocate and resize after this many calls returns null.
  explicit TResizeTraffic(std::size_t followedCalls, std::size_t failAfter = Unlimited);

  std::size_t FollowedResizes = 0;  // resizes of followed blocks
  std::size_t Inspections = 0;      // calls of Inspect
  std::vector<void*> FreedBlocks;   // every freed block, in order
  TMMCall Last{};                   // the latest allocate or resize

  // Followed blocks not freed yet.
  std::size_t LiveFollowedBlocks() const { return LiveBlocks(); }

 protected:
  // A followed block, just handed out.
  virtual void Allocated(unsigned char* /*block*/, NativeUInt /*size*/) {}
  // A followed block of this size, about to be resized or freed.
  virtual void Inspect(const unsigned char* /*block*/, NativeUInt /*size*/) {}

  void BeforeCall(const TRequest& request) override;
  void AfterCall(const TRequest& request, void* out) override;
  void Releasing(const TRequest& request, const TBlock& block) override;

 private:
  const std::size_t followedCalls_;
};
