// tbbmalloc: the leak comes from a memory pool whose memory the library maps
// itself; destroying the pool at unload unmaps all of it.
#include <sys/mman.h>

#include <cstdint>

#define TBB_PREVIEW_MEMORY_POOL 1
#include <oneapi/tbb/scalable_allocator.h>

#include "testlib/LeakSize.h"

namespace {

void* MapRegion(std::intptr_t, std::size_t& bytes) {
  void* region = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return region == MAP_FAILED ? nullptr : region;
}

int UnmapRegion(std::intptr_t, void* region, std::size_t bytes) { return munmap(region, bytes); }

rml::MemoryPool* pool;

// The tests build this file with QB_KEEP_INSTANCE too: a pool never destroyed.
#ifndef QB_KEEP_INSTANCE
__attribute__((destructor)) void DestroyPool() {
  if (pool != nullptr) rml::pool_destroy(pool);
}
#endif

}  // namespace

extern "C" QB_EXPORT void LeakSomeMemory() {
  if (pool == nullptr) {
    const rml::MemPoolPolicy policy(&MapRegion, &UnmapRegion);
    if (rml::pool_create_v1(0, &policy, &pool) != rml::POOL_OK) return;
  }
  for (int i = 0; i < LeakBlockCount; ++i) {
    auto* block = static_cast<volatile char*>(rml::pool_malloc(pool, LeakBlockSize));
    if (block != nullptr) block[0] = 1;
  }
}
