/* Test allocators that the preload build must refuse. Built as is, the library exports
   malloc and free and nothing else; with QB_FORWARD_EVERY_ENTRY_POINT it also exports
   realloc, calloc, posix_memalign, malloc_usable_size and operator new and delete.
   Every call goes on to the next definition in the search order (glibc's), so that a
   process starts with either preloaded, and its blocks come from glibc's heap. While
   the next definitions are looked up, requests come from a small static buffer. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <string.h>

#define SHIM_EXPORT __attribute__((visibility("default")))

static void* (*nextMalloc)(size_t);
static void (*nextFree)(void*);
static void* (*nextRealloc)(void*, size_t);
static int (*nextMemalign)(void**, size_t, size_t);
static size_t (*nextUsableSize)(void*);
static _Alignas(16) char bootstrap[16384];
static size_t bootstrapUsed;
static int resolving;

/* The bootstrap buffer is zero and never reused, so its blocks are zero-filled too. */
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

/* False while the next definitions are being looked up. */
static int Resolved(void) {
  if (nextMalloc != NULL) return 1;
  if (resolving) return 0;
  resolving = 1;
  nextFree = (void (*)(void*))dlsym(RTLD_NEXT, "free");
  nextRealloc = (void* (*)(void*, size_t))dlsym(RTLD_NEXT, "realloc");
  nextMemalign = (int (*)(void**, size_t, size_t))dlsym(RTLD_NEXT, "posix_memalign");
  nextUsableSize = (size_t (*)(void*))dlsym(RTLD_NEXT, "malloc_usable_size");
  nextMalloc = (void* (*)(size_t))dlsym(RTLD_NEXT, "malloc");
  resolving = 0;
  return 1;
}

SHIM_EXPORT void* malloc(size_t size) { return Resolved() ? nextMalloc(size) : BootstrapBlock(size); }

SHIM_EXPORT void free(void* block) {
  if (block == NULL || InBootstrap(block) || !Resolved()) return;
  nextFree(block);
}

#ifdef QB_FORWARD_EVERY_ENTRY_POINT
SHIM_EXPORT void* calloc(size_t count, size_t size) {
  if (!Resolved()) return BootstrapBlock(count * size);
  void* block = nextMalloc(count * size);
  if (block != NULL) memset(block, 0, count * size);
  return block;
}

SHIM_EXPORT void* realloc(void* block, size_t size) {
  if (!Resolved()) return NULL;
  if (!InBootstrap(block)) return nextRealloc(block, size);
  void* moved = nextMalloc(size);
  const size_t left = (size_t)(bootstrap + sizeof bootstrap - (char*)block);
  if (moved != NULL) memcpy(moved, block, size < left ? size : left);
  return moved;
}

SHIM_EXPORT int posix_memalign(void** out, size_t alignment, size_t size) {
  return Resolved() ? nextMemalign(out, alignment, size) : 12 /* ENOMEM */;
}

SHIM_EXPORT size_t malloc_usable_size(void* block) {
  return block == NULL || InBootstrap(block) || !Resolved() ? 0 : nextUsableSize(block);
}

/* operator new, new[], delete and delete[], by their mangled names. */
SHIM_EXPORT void* _Znwm(size_t size) { return malloc(size); }
SHIM_EXPORT void* _Znam(size_t size) { return malloc(size); }
SHIM_EXPORT void _ZdlPv(void* block) { free(block); }
SHIM_EXPORT void _ZdaPv(void* block) { free(block); }
#endif
