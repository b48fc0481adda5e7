/* jemalloc: the leak comes from a private arena whose memory the library maps
   itself; destroying the arena at unload unmaps all of it. */
#include <jemalloc/jemalloc.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include "testlib/LeakSize.h"

static void* MapAligned(size_t size, size_t alignment) {
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  if (alignment < page) alignment = page;
  const size_t span = size + alignment - page;
  char* raw = mmap(NULL, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return NULL;
  char* start = (char*)(((uintptr_t)raw + alignment - 1) & ~(uintptr_t)(alignment - 1));
  if (start > raw) munmap(raw, (size_t)(start - raw));
  if (raw + span > start + size) munmap(start + size, (size_t)(raw + span - (start + size)));
  return start;
}

static void* HookAlloc(extent_hooks_t* hooks, void* newAddress, size_t size, size_t alignment, bool* zero,
                       bool* commit, unsigned arena) {
  if (newAddress != NULL) return NULL; /* growing in place is not offered */
  void* start = MapAligned(size, alignment);
  if (start != NULL) {
    *zero = true;
    *commit = true;
  }
  return start;
}

/* false: done. Mapped pages can be split and joined freely, and unmapped in pieces. */
static bool HookDalloc(extent_hooks_t* hooks, void* address, size_t size, bool committed, unsigned arena) {
  return munmap(address, size) != 0;
}

static void HookDestroy(extent_hooks_t* hooks, void* address, size_t size, bool committed, unsigned arena) {
  munmap(address, size);
}

static bool HookSplit(extent_hooks_t* hooks, void* address, size_t size, size_t sizeA, size_t sizeB, bool committed,
                      unsigned arena) {
  return false;
}

static bool HookMerge(extent_hooks_t* hooks, void* addressA, size_t sizeA, void* addressB, size_t sizeB,
                      bool committed, unsigned arena) {
  return false;
}

static extent_hooks_t hooks = {
    .alloc = HookAlloc, .dalloc = HookDalloc, .destroy = HookDestroy, .split = HookSplit, .merge = HookMerge};

static unsigned arenaIndex;
static bool haveArena;

QB_EXPORT void LeakSomeMemory(void) {
  if (!haveArena) {
    extent_hooks_t* hooksPointer = &hooks;
    size_t size = sizeof arenaIndex;
    if (mallctl("arenas.create", &arenaIndex, &size, &hooksPointer, sizeof hooksPointer) != 0) return;
    haveArena = true;
  }
  for (int i = 0; i < LeakBlockCount; ++i) {
    volatile char* block = mallocx(LeakBlockSize, MALLOCX_ARENA(arenaIndex) | MALLOCX_TCACHE_NONE);
    if (block != NULL) block[0] = 1;
  }
}

/* The tests build this file with QB_KEEP_INSTANCE too: an instance never destroyed. */
#ifndef QB_KEEP_INSTANCE
__attribute__((destructor)) static void DestroyArena(void) {
  if (!haveArena) return;
  char name[64];
  snprintf(name, sizeof name, "arena.%u.destroy", arenaIndex);
  mallctl(name, NULL, NULL, NULL, 0);
}
#endif
