/* mimalloc: the leak comes from a private heap, destroyed at unload. */
#include <mimalloc.h>

#include "testlib/LeakSize.h"

static mi_heap_t* heap;

QB_EXPORT void LeakSomeMemory(void) {
  if (heap == NULL) heap = mi_heap_new();
  if (heap == NULL) return;
  for (int i = 0; i < LeakBlockCount; ++i) {
    volatile char* block = mi_heap_malloc(heap, LeakBlockSize);
    if (block != NULL) block[0] = 1;
  }
}

/* The tests build this file with QB_KEEP_INSTANCE too: an instance never destroyed. */
#ifndef QB_KEEP_INSTANCE
__attribute__((destructor)) static void DestroyHeap(void) {
  if (heap != NULL) mi_heap_destroy(heap);
}
#endif
