/* Two preloaded heaps for the live-bytes tests, both on glibc's malloc beneath.

   Built with QB_SHIM_COUNT: an independent count of the live requested bytes. Every
   allocation adds its requested size, every free takes it away, every resize follows
   the block; the highest total is kept. The clock read right before a timed span
   (CLOCK_MONOTONIC_RAW) marks where a benchmark's own traffic starts: the shim keeps
   the live total at each of the first such reads. At exit it writes the peak and those
   totals, "PEAK LIVE0 LIVE1 ...", to the file QB_SHIM_REPORT names.

   Built with QB_SHIM_KEEP: a manager that keeps everything it is given back: free does
   nothing and a resize always moves to a new block, leaving the old one.

   While the next definitions are looked up, requests come from a small static
   buffer. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define SHIM_EXPORT __attribute__((visibility("default")))

static void* (*nextMalloc)(size_t);
static void (*nextFree)(void*);
static void* (*nextRealloc)(void*, size_t);
static void* (*nextCalloc)(size_t, size_t);
static int (*nextMemalign)(void**, size_t, size_t);
static size_t (*nextUsableSize)(void*);
static _Alignas(16) char bootstrap[65536];
static size_t bootstrapUsed;
static int resolving;

static void* BootstrapBlock(size_t size) {
  size = (size + 15) & ~(size_t)15;
  if (bootstrapUsed + size > sizeof bootstrap) return NULL;
  void* block = bootstrap + bootstrapUsed;
  bootstrapUsed += size;
  return block;
}

static int InBootstrap(const void* block) {
  return (const char*)block >= bootstrap && (const char*)block < bootstrap + sizeof bootstrap;
}

static int Resolved(void) {
  if (nextMalloc != NULL) return 1;
  if (resolving) return 0;
  resolving = 1;
  nextFree = (void (*)(void*))dlsym(RTLD_NEXT, "free");
  nextRealloc = (void* (*)(void*, size_t))dlsym(RTLD_NEXT, "realloc");
  nextCalloc = (void* (*)(size_t, size_t))dlsym(RTLD_NEXT, "calloc");
  nextMemalign = (int (*)(void**, size_t, size_t))dlsym(RTLD_NEXT, "posix_memalign");
  nextUsableSize = (size_t (*)(void*))dlsym(RTLD_NEXT, "malloc_usable_size");
  nextMalloc = (void* (*)(size_t))dlsym(RTLD_NEXT, "malloc");
  resolving = 0;
  return 1;
}

/* ---- the live count: block sizes by address, one lock ---- */

#ifdef QB_SHIM_COUNT
#define SLOTS ((size_t)1 << 24)
struct TSlot {
  uintptr_t Block; /* 0: empty */
  size_t Size;
};
static struct TSlot* slots;
static int lock;
static int64_t live, peak;
/* The live total at each of the first clock reads. */
#define MARKS 64
static int64_t marks[MARKS];
static int markCount;

static void Lock(void) {
  while (__atomic_exchange_n(&lock, 1, __ATOMIC_ACQUIRE)) {
  }
}
static void Unlock(void) { __atomic_store_n(&lock, 0, __ATOMIC_RELEASE); }

static size_t Home(uintptr_t block) { return (size_t)((block >> 4) * 0x9E3779B97F4A7C15ull >> 40) & (SLOTS - 1); }

static void Remember(void* block, size_t size) {
  if (slots == NULL) {
    slots = mmap(NULL, SLOTS * sizeof *slots, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (slots == MAP_FAILED) _exit(97);
  }
  size_t i = Home((uintptr_t)block);
  while (slots[i].Block != 0 && slots[i].Block != (uintptr_t)block) i = (i + 1) & (SLOTS - 1);
  if (slots[i].Block != 0) live -= (int64_t)slots[i].Size;
  slots[i].Block = (uintptr_t)block;
  slots[i].Size = size;
  live += (int64_t)size;
  if (live > peak) peak = live;
}

/* Takes the block out (linear probing: later entries of its run move up); returns its
   size, or -1 for a block that is not in the books. */
static int64_t Forget(void* block) {
  if (slots == NULL || block == NULL) return -1;
  size_t i = Home((uintptr_t)block);
  while (slots[i].Block != (uintptr_t)block) {
    if (slots[i].Block == 0) return -1;
    i = (i + 1) & (SLOTS - 1);
  }
  const int64_t size = (int64_t)slots[i].Size;
  live -= size;
  slots[i].Block = 0;
  for (size_t j = (i + 1) & (SLOTS - 1); slots[j].Block != 0; j = (j + 1) & (SLOTS - 1)) {
    const size_t home = Home(slots[j].Block);
    /* Moves up unless its home lies cyclically in (i, j]. */
    if ((j > i && (home <= i || home > j)) || (j < i && home <= i && home > j)) {
      slots[i] = slots[j];
      slots[j].Block = 0;
      i = j;
    }
  }
  return size;
}

#define COUNT_IN(block, size) \
  do {                        \
    Lock();                   \
    Remember(block, size);    \
    Unlock();                 \
  } while (0)
#define COUNT_OUT(block) \
  do {                   \
    Lock();              \
    Forget(block);       \
    Unlock();            \
  } while (0)

SHIM_EXPORT int clock_gettime(clockid_t clock, struct timespec* time) {
  if (clock == CLOCK_MONOTONIC_RAW) {
    Lock();
    if (markCount < MARKS) marks[markCount++] = live;
    Unlock();
  }
  return (int)syscall(SYS_clock_gettime, clock, time);
}

__attribute__((destructor)) static void Report(void) {
  const char* file = getenv("QB_SHIM_REPORT");
  if (file == NULL) return;
  const int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  char line[64];
  int n = snprintf(line, sizeof line, "%lld", (long long)peak);
  if (n > 0 && write(fd, line, (size_t)n) != n) _exit(98);
  for (int i = 0; i < markCount; i++) {
    n = snprintf(line, sizeof line, " %lld", (long long)marks[i]);
    if (n > 0 && write(fd, line, (size_t)n) != n) _exit(98);
  }
  if (write(fd, "\n", 1) != 1) _exit(98);
  close(fd);
}
#else
#define COUNT_IN(block, size) (void)0
#define COUNT_OUT(block) (void)0
#endif

/* ---- the entry points ---- */

SHIM_EXPORT void* malloc(size_t size) {
  if (!Resolved()) return BootstrapBlock(size);
  void* block = nextMalloc(size);
  if (block != NULL) COUNT_IN(block, size);
  return block;
}

SHIM_EXPORT void free(void* block) {
  if (block == NULL || InBootstrap(block) || !Resolved()) return;
#ifdef QB_SHIM_KEEP
  return;
#else
  COUNT_OUT(block);
  nextFree(block);
#endif
}

SHIM_EXPORT void* calloc(size_t count, size_t size) {
  if (!Resolved()) return BootstrapBlock(count * size);
  void* block = nextCalloc(count, size);
  if (block != NULL) COUNT_IN(block, count * size);
  return block;
}

SHIM_EXPORT void* realloc(void* block, size_t size) {
  if (!Resolved()) return NULL;
  if (block == NULL) return malloc(size);
  if (InBootstrap(block)) {
    void* moved = nextMalloc(size);
    const size_t left = (size_t)(bootstrap + sizeof bootstrap - (char*)block);
    if (moved != NULL) {
      memcpy(moved, block, size < left ? size : left);
      COUNT_IN(moved, size);
    }
    return moved;
  }
#ifdef QB_SHIM_KEEP
  void* moved = nextMalloc(size);
  if (moved != NULL) {
    const size_t old = nextUsableSize(block);
    memcpy(moved, block, size < old ? size : old);
  }
  return moved;
#else
  if (size == 0) {
    free(block);
    return NULL;
  }
  /* The old block is out of the books before glibc may hand its address out again. */
  Lock();
  const int64_t old = Forget(block);
  Unlock();
  void* moved = nextRealloc(block, size);
  if (moved != NULL) {
    COUNT_IN(moved, size);
  } else if (old >= 0) {
    COUNT_IN(block, (size_t)old); /* a failed resize keeps the block */
  }
  return moved;
#endif
}

SHIM_EXPORT int posix_memalign(void** out, size_t alignment, size_t size) {
  if (!Resolved()) return 12; /* ENOMEM */
  const int result = nextMemalign(out, alignment, size);
  if (result == 0) COUNT_IN(*out, size);
  return result;
}

SHIM_EXPORT void* aligned_alloc(size_t alignment, size_t size) {
  void* block = NULL;
  return posix_memalign(&block, alignment, size) == 0 ? block : NULL;
}

SHIM_EXPORT void* memalign(size_t alignment, size_t size) { return aligned_alloc(alignment, size); }

SHIM_EXPORT size_t malloc_usable_size(void* block) {
  return block == NULL || InBootstrap(block) || !Resolved() ? 0 : nextUsableSize(block);
}
