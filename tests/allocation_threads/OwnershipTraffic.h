// A counting table that also knows, for every free, which thread gave the block back
// and whether its bytes carry the marks that the writer was to leave, and the sizes
// that each thread allocated in order. So a run shows every block freed exactly once
// and by whom.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "tests/support/CountingTraffic.h"

class TOwnershipTraffic : public TCountingTraffic {
 public:
  TOwnershipTraffic() : TCountingTraffic(0, true) {}

  // The marks a block must carry when it is freed: the low byte of MarkOf(ordinal),
  // where ordinal counts the allocating thread's allocations from 0, in its first and
  // its last byte (Stride 0) or every Stride bytes from offset 0. Blocks of the thread
  // that created the table are not checked.
  std::size_t Stride = 0;
  std::function<std::size_t(std::size_t ordinal)> MarkOf = [](std::size_t ordinal) { return ordinal; };

  // Threads by their place in Threads(); 0 is the one that created the table.
  struct TPair {
    int Allocator, Freer;
    bool operator<(const TPair& other) const {
      return std::make_pair(Allocator, Freer) < std::make_pair(other.Allocator, other.Freer);
    }
  };
  // Frees of live blocks, per pair of allocating and freeing thread.
  std::map<TPair, std::size_t> FreesByPair() const;
  // Allocation sizes of each thread, in order.
  std::vector<std::vector<std::size_t>> SizesByThread() const;
  // Freed blocks of other threads whose marks were wrong.
  std::size_t WrongMarks() const;

 protected:
  void Releasing(const TRequest& request, const TBlock& block) override;
  void AfterCall(const TRequest& request, void* out) override;

 private:
  mutable std::mutex mutex_;
  std::vector<std::vector<std::size_t>> sizes_;
  std::map<TPair, std::size_t> pairs_;
  std::size_t wrongMarks_ = 0;
};
