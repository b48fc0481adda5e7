/* A test library whose leak lives in a mapping of its own, unmapped at unload, so
   that the leak check passes; built with QB_KEEP_LEAK, it keeps the mapping. */
#include <stddef.h>
#include <sys/mman.h>

enum { RegionSize = 8 << 20 };

static char* region;

__attribute__((visibility("default"))) void LeakSomeMemory(void) {
  void* mapped = mmap(NULL, RegionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return;
  region = mapped;
  for (size_t i = 0; i < RegionSize; i += 4096) region[i] = 1;
}

#ifndef QB_KEEP_LEAK
__attribute__((destructor)) static void GiveBack(void) {
  if (region != NULL) munmap(region, RegionSize);
}
#endif
