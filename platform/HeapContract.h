// The rest of the C heap's contract, beyond the four entry points of the memory
// manager's table: aligned allocation, resizing an array, the usable size of a block.
// Only the checks of that contract call them; they reach the manager through this
// table of their own, bound at start-up like the first.
#pragma once
#include <cstddef>

struct THeapContractEntryPoints {
  int (*AlignedAllocate)(void** block, std::size_t alignment, std::size_t size);  // posix_memalign
  void* (*AlignedAlloc)(std::size_t alignment, std::size_t size);                 // aligned_alloc
  void* (*Memalign)(std::size_t alignment, std::size_t size);                     // memalign
  void* (*ResizeArray)(void* p, std::size_t count, std::size_t size);             // reallocarray
  // malloc_usable_size; null when the manager does not export it (glibc's would be
  // asked about another manager's blocks).
  std::size_t (*UsableSize)(void* p);
};

extern THeapContractEntryPoints HeapContract;
