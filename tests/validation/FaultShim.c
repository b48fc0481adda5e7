/* A preloadable shim over the process's malloc family that injects one named fault,
   QUILLBAR_FAULT, into the calls that the executable itself makes (the calls through
   its entry-point table), and only once the program has set its address-space budget:
   its start-up check, which comes first, still sees the real manager, and calls from
   the C++ library, the leak-check library and the rest go straight through. Every
   other call, and every call without QUILLBAR_FAULT, reaches the manager unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#define SHIM_EXPORT __attribute__((visibility("default")))

enum TFault {
  FaultNone,
  FaultMisaligned8,      /* blocks 8 bytes past a 16-byte boundary */
  FaultMisaligned2,      /* blocks 2 bytes past a 16-byte boundary */
  FaultReallocKeeps4K,   /* a resize keeps only the first 4 KB of the content */
  FaultOverlapping,      /* every second block is the one before again, while live */
  FaultReallocMoves,     /* every resize moves the block, same size included */
  FaultCallocNoZero,     /* zero-filled allocation is plain allocation */
  FaultIgnoredDoubleFree,/* a free of a block that is already free returns quietly */
  FaultRacyReallocCopy,  /* a resize copies through one buffer shared by all threads */
  FaultFreeDoesNothing,  /* free keeps the block */
  FaultBogusOnExhaustion,/* an allocation that finds no memory returns 0x1000 */
  FaultCallocWraps,      /* calloc allocates the wrapped-around product */
  FaultLyingUsableSize,  /* malloc_usable_size reports 64 bytes more than there are */
  FaultUnalignedMemalign,/* posix_memalign ignores the alignment */
  FaultUnalignedNew,     /* aligned operator new ignores the alignment */
  FaultSharedEmptyBlock, /* malloc(0) hands out one and the same block every time */
  FaultForkUnsafeLock,   /* a lock around every call, with no fork handler */
  FaultThreadCacheKept,  /* blocks freed by threads other than the first are kept */
  FaultHangOnDoubleFree, /* a free of a block that is already free never returns */
  FaultReallocShortByOne /* a resize copies one byte short: the last byte kept is not the old one */
};

static const struct {
  const char* Name;
  enum TFault Fault;
} FaultNames[] = {
    {"none", FaultNone},
    {"misaligned-8", FaultMisaligned8},
    {"misaligned-2", FaultMisaligned2},
    {"realloc-keeps-4k", FaultReallocKeeps4K},
    {"overlapping", FaultOverlapping},
    {"realloc-moves", FaultReallocMoves},
    {"calloc-no-zero", FaultCallocNoZero},
    {"ignored-double-free", FaultIgnoredDoubleFree},
    {"racy-realloc-copy", FaultRacyReallocCopy},
    {"free-does-nothing", FaultFreeDoesNothing},
    {"bogus-on-exhaustion", FaultBogusOnExhaustion},
    {"calloc-wraps", FaultCallocWraps},
    {"lying-usable-size", FaultLyingUsableSize},
    {"unaligned-memalign", FaultUnalignedMemalign},
    {"unaligned-new", FaultUnalignedNew},
    {"shared-empty-block", FaultSharedEmptyBlock},
    {"fork-unsafe-lock", FaultForkUnsafeLock},
    {"thread-cache-kept", FaultThreadCacheKept},
    {"hang-on-double-free", FaultHangOnDoubleFree},
    {"realloc-one-byte-short", FaultReallocShortByOne},
};

static enum TFault fault = FaultNone;
static volatile int armed, budgetSet;
static uintptr_t exeLow, exeHigh;

static void* (*realMalloc)(size_t);
static void (*realFree)(void*);
static void* (*realRealloc)(void*, size_t);
static void* (*realCalloc)(size_t, size_t);
static size_t (*realUsableSize)(void*);
static int (*realPosixMemalign)(void**, size_t, size_t);
static void* (*realNew)(size_t);
static void* (*realAlignedNew)(size_t, size_t);
static int (*realSetrlimit)(__rlimit_resource_t, const struct rlimit*);
static int (*realGetrlimit)(__rlimit_resource_t, struct rlimit*);

/* ---- set-up ---- */

/* dlsym may allocate; what it asks for while the names are looked up comes from here. */
static char bootstrap[16384] __attribute__((aligned(16)));
static size_t bootstrapUsed;
static int resolving;

static int FromBootstrap(const void* p) {
  return (const char*)p >= bootstrap && (const char*)p < bootstrap + sizeof bootstrap;
}

static void* BootstrapAllocate(size_t size) {
  size = (size + 15) & ~(size_t)15;
  if (bootstrapUsed + size > sizeof bootstrap) return NULL;
  void* p = bootstrap + bootstrapUsed;
  bootstrapUsed += size;
  return p;
}

static void Resolve(void) {
  if (realMalloc != NULL || resolving) return;
  resolving = 1;
  realCalloc = (void* (*)(size_t, size_t))dlsym(RTLD_NEXT, "calloc");
  realFree = (void (*)(void*))dlsym(RTLD_NEXT, "free");
  realRealloc = (void* (*)(void*, size_t))dlsym(RTLD_NEXT, "realloc");
  realUsableSize = (size_t(*)(void*))dlsym(RTLD_NEXT, "malloc_usable_size");
  realPosixMemalign = (int (*)(void**, size_t, size_t))dlsym(RTLD_NEXT, "posix_memalign");
  realNew = (void* (*)(size_t))dlsym(RTLD_NEXT, "_Znwm");
  realAlignedNew = (void* (*)(size_t, size_t))dlsym(RTLD_NEXT, "_ZnwmSt11align_val_t");
  realSetrlimit = (int (*)(__rlimit_resource_t, const struct rlimit*))dlsym(RTLD_NEXT, "setrlimit");
  realGetrlimit = (int (*)(__rlimit_resource_t, struct rlimit*))dlsym(RTLD_NEXT, "getrlimit");
  realMalloc = (void* (*)(size_t))dlsym(RTLD_NEXT, "malloc");
  resolving = 0;
}

/* The executable is the first object the dynamic linker lists. */
static int FindExecutable(struct dl_phdr_info* info, size_t size __attribute__((unused)),
                          void* data __attribute__((unused))) {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)* segment = &info->dlpi_phdr[i];
    if (segment->p_type != PT_LOAD || !(segment->p_flags & PF_X)) continue;
    const uintptr_t low = info->dlpi_addr + segment->p_vaddr;
    const uintptr_t high = low + segment->p_memsz;
    if (exeLow == 0 || low < exeLow) exeLow = low;
    if (high > exeHigh) exeHigh = high;
  }
  return 1;
}

__attribute__((constructor)) static void StartShim(void) {
  Resolve();
  const char* name = getenv("QUILLBAR_FAULT");
  if (name == NULL) return;
  for (size_t i = 0; i < sizeof FaultNames / sizeof FaultNames[0]; ++i)
    if (strcmp(name, FaultNames[i].Name) == 0) fault = FaultNames[i].Fault;
  dl_iterate_phdr(&FindExecutable, NULL);
}

/* The program sets its budget right after its start-up check: from then on, faults.
   Overlapping blocks and resizes that lose a byte would wreck the start-up steps that
   follow (the registry), so those faults wait for the program's first question about
   its budget after setting it, which only validations and benchmarks ask: every
   validation that these faults must fail asks it before its first block, or resizes
   its block again after asking. */
SHIM_EXPORT int setrlimit(__rlimit_resource_t resource, const struct rlimit* limit) {
  Resolve();
  const int result = realSetrlimit(resource, limit);
  if (resource == RLIMIT_AS) budgetSet = 1;
  if (resource == RLIMIT_AS && fault != FaultOverlapping && fault != FaultReallocShortByOne) armed = 1;
  return result;
}

SHIM_EXPORT int getrlimit(__rlimit_resource_t resource, struct rlimit* limit) {
  Resolve();
  if (resource == RLIMIT_AS && budgetSet) armed = 1;
  return realGetrlimit(resource, limit);
}

static int Faulty(const void* returnAddress) {
  const uintptr_t a = (uintptr_t)returnAddress;
  return armed && fault != FaultNone && a >= exeLow && a < exeHigh;
}

/* ---- a set of addresses, for the faults that must remember blocks ---- */

enum { SetSlots = 1 << 19 };
static uintptr_t setSlots[SetSlots];
static size_t setCount;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

static size_t SlotOf(uintptr_t key) { return (size_t)((key >> 4) * 0x9E3779B97F4A7C15ull >> 46); }

static int SetContains(uintptr_t key) {
  for (size_t i = SlotOf(key);; i = (i + 1) & (SetSlots - 1)) {
    if (setSlots[i] == key) return 1;
    if (setSlots[i] == 0) return 0;
  }
}

/* False when the set is full. */
static int SetAdd(uintptr_t key) {
  if (setCount >= SetSlots / 2) return 0;
  size_t i = SlotOf(key);
  while (setSlots[i] != 0 && setSlots[i] != key) i = (i + 1) & (SetSlots - 1);
  if (setSlots[i] == 0) ++setCount;
  setSlots[i] = key;
  return 1;
}

/* Linear probing: later keys of the same run move back into the gap. */
static int SetRemove(uintptr_t key) {
  size_t i = SlotOf(key);
  while (setSlots[i] != key) {
    if (setSlots[i] == 0) return 0;
    i = (i + 1) & (SetSlots - 1);
  }
  setSlots[i] = 0;
  --setCount;
  for (size_t j = (i + 1) & (SetSlots - 1); setSlots[j] != 0; j = (j + 1) & (SetSlots - 1)) {
    const size_t home = SlotOf(setSlots[j]);
    if (((j - home) & (SetSlots - 1)) >= ((j - i) & (SetSlots - 1))) {
      setSlots[i] = setSlots[j];
      setSlots[j] = 0;
      i = j;
    }
  }
  return 1;
}

/* ---- misaligned blocks ----
   The set knows the shifted blocks, so that a free of any other block from the
   executable reaches the manager as it is; the 16 bytes before each shifted block's
   boundary hold its size. The one-byte-short resize uses the same blocks unshifted:
   it needs the size asked for, which the manager's usable size rounds up. */

static size_t Shift(void) {
  if (fault == FaultReallocShortByOne) return 0;
  return fault == FaultMisaligned8 ? 8 : 2;
}

static void* MisalignedAllocate(size_t size) {
  char* real = realMalloc(size + 32);
  if (real == NULL) return NULL;
  char* block = real + 16 + Shift();
  pthread_mutex_lock(&lock);
  const int added = SetAdd((uintptr_t)block);
  pthread_mutex_unlock(&lock);
  if (!added) return real; /* no room to remember it: an aligned block */
  memcpy(real + 8, &size, sizeof size);
  return block;
}

static int ForgetMisaligned(void* block) {
  pthread_mutex_lock(&lock);
  const int known = SetRemove((uintptr_t)block);
  pthread_mutex_unlock(&lock);
  return known;
}

static char* RealOfMisaligned(void* block) { return (char*)block - Shift() - 16; }

static void MisalignedFree(void* block) { realFree(ForgetMisaligned(block) ? RealOfMisaligned(block) : block); }

static void* MisalignedResize(void* block, size_t size) {
  pthread_mutex_lock(&lock);
  const int known = SetContains((uintptr_t)block);
  pthread_mutex_unlock(&lock);
  if (!known && fault != FaultReallocShortByOne) return realRealloc(block, size);
  void* fresh = MisalignedAllocate(size);
  if (fresh != NULL && !known) {
    /* A block from before the fault: from now on one that knows its size. */
    const size_t old = realUsableSize(block);
    memcpy(fresh, block, old < size ? old : size);
    realFree(block);
    return fresh;
  }
  if (fresh == NULL) return NULL;
  size_t old;
  memcpy(&old, RealOfMisaligned(block) + 8, sizeof old);
  const size_t kept = old < size ? old : size;
  if (fault == FaultReallocShortByOne && kept > 0) {
    memcpy(fresh, block, kept - 1);
    ((char*)fresh)[kept - 1] = (char)~((char*)block)[kept - 1];
  } else {
    memcpy(fresh, block, kept);
  }
  MisalignedFree(block);
  return fresh;
}

/* ---- overlapping blocks ---- */

static void* lastBlock; /* the executable's last block, while live */
static int repeatNext;

static void* OverlappingAllocate(size_t size) {
  pthread_mutex_lock(&lock);
  void* block = NULL;
  if (repeatNext && lastBlock != NULL && realUsableSize(lastBlock) >= size) {
    block = lastBlock;
    SetAdd((uintptr_t)block); /* handed out twice: the first free keeps it */
  }
  repeatNext = !repeatNext;
  if (block == NULL) block = lastBlock = realMalloc(size);
  pthread_mutex_unlock(&lock);
  return block;
}

/* True when the block is still someone else's and must not go back to the manager. */
static int OverlappingRelease(void* block) {
  pthread_mutex_lock(&lock);
  const int shared = SetRemove((uintptr_t)block);
  if (!shared && block == lastBlock) lastBlock = NULL;
  pthread_mutex_unlock(&lock);
  return shared;
}

static void* OverlappingResize(void* block, size_t size) {
  pthread_mutex_lock(&lock);
  const int shared = SetContains((uintptr_t)block);
  pthread_mutex_unlock(&lock);
  if (!shared) {
    void* moved = realRealloc(block, size);
    pthread_mutex_lock(&lock);
    if (moved != NULL && block == lastBlock) lastBlock = moved;
    pthread_mutex_unlock(&lock);
    return moved;
  }
  void* fresh = realMalloc(size);
  if (fresh == NULL) return NULL;
  const size_t old = realUsableSize(block);
  memcpy(fresh, block, old < size ? old : size);
  OverlappingRelease(block);
  return fresh;
}

/* ---- resizes that move, lose content or race ---- */

static void* MovingResize(void* block, size_t size) {
  void* fresh = realMalloc(size);
  if (fresh == NULL) return NULL;
  const size_t old = realUsableSize(block);
  memcpy(fresh, block, old < size ? old : size);
  realFree(block);
  return fresh;
}

static void* ResizeKeeping4K(void* block, size_t size) {
  const size_t old = realUsableSize(block);
  char* resized = realRealloc(block, size);
  const size_t kept = old < size ? old : size;
  if (resized != NULL && kept > 4096) memset(resized + 4096, 0x5A, kept - 4096);
  return resized;
}

static char sharedCopyBuffer[4096];

static void* RacyResize(void* block, size_t size) {
  char* fresh = realMalloc(size);
  if (fresh == NULL) return NULL;
  const size_t old = realUsableSize(block);
  const size_t count = old < size ? old : size;
  for (size_t done = 0; done < count; done += sizeof sharedCopyBuffer) {
    const size_t piece = count - done < sizeof sharedCopyBuffer ? count - done : sizeof sharedCopyBuffer;
    memcpy(sharedCopyBuffer, (char*)block + done, piece);
    sched_yield();
    memcpy(fresh + done, sharedCopyBuffer, piece);
  }
  realFree(block);
  return fresh;
}

/* ---- double frees: blocks freed by the executable and not handed out since ---- */

static void Reissued(void* block) {
  if ((fault != FaultIgnoredDoubleFree && fault != FaultHangOnDoubleFree) || block == NULL) return;
  pthread_mutex_lock(&lock);
  SetRemove((uintptr_t)block);
  pthread_mutex_unlock(&lock);
}

/* True when the block is already free and the free is to be ignored. */
static int AlreadyFree(void* block) {
  pthread_mutex_lock(&lock);
  const int known = SetContains((uintptr_t)block);
  if (!known) SetAdd((uintptr_t)block);
  pthread_mutex_unlock(&lock);
  return known;
}

static void* Bogus(void* block) {
  return block == NULL && fault == FaultBogusOnExhaustion ? (void*)0x1000 : block;
}

/* ---- the contract's faults ---- */

/* Held across every faulty call, and nobody releases it in a child forked meanwhile. */
static pthread_mutex_t forkUnsafeLock = PTHREAD_MUTEX_INITIALIZER;

static void* LockedAllocate(size_t size) {
  pthread_mutex_lock(&forkUnsafeLock);
  void* block = realMalloc(size);
  sched_yield();
  pthread_mutex_unlock(&forkUnsafeLock);
  return block;
}

static void LockedFree(void* block) {
  pthread_mutex_lock(&forkUnsafeLock);
  realFree(block);
  pthread_mutex_unlock(&forkUnsafeLock);
}

/* Not the process's first thread: a thread whose cache is never given back. */
static int OnLaterThread(void) { return gettid() != getpid(); }

static char sharedEmptyBlock[16];

/* ---- the entry points ---- */

static void* FaultyAllocate(size_t size) {
  switch (fault) {
    case FaultMisaligned8:
    case FaultMisaligned2:
    case FaultReallocShortByOne: return MisalignedAllocate(size);
    case FaultOverlapping: return OverlappingAllocate(size);
    case FaultForkUnsafeLock: return LockedAllocate(size);
    case FaultSharedEmptyBlock:
      if (size == 0) return sharedEmptyBlock;
      return realMalloc(size);
    default: {
      void* block = realMalloc(size);
      Reissued(block);
      return Bogus(block);
    }
  }
}

SHIM_EXPORT void* malloc(size_t size) {
  if (realMalloc == NULL) {
    if (resolving) return BootstrapAllocate(size);
    Resolve();
  }
  if (Faulty(__builtin_return_address(0))) return FaultyAllocate(size);
  void* block = realMalloc(size);
  Reissued(block);
  return block;
}

SHIM_EXPORT void free(void* block) {
  if (block == NULL || FromBootstrap(block) || block == (void*)sharedEmptyBlock) return;
  if (realFree == NULL) Resolve();
  if (!Faulty(__builtin_return_address(0))) {
    realFree(block);
    return;
  }
  switch (fault) {
    case FaultMisaligned8:
    case FaultMisaligned2:
    case FaultReallocShortByOne: MisalignedFree(block); return;
    case FaultOverlapping:
      if (!OverlappingRelease(block)) realFree(block);
      return;
    case FaultIgnoredDoubleFree:
      if (!AlreadyFree(block)) realFree(block);
      return;
    case FaultFreeDoesNothing: return;
    case FaultHangOnDoubleFree:
      if (!AlreadyFree(block)) realFree(block);
      else
        for (;;) pause();
      return;
    case FaultForkUnsafeLock: LockedFree(block); return;
    case FaultThreadCacheKept:
      if (!OnLaterThread()) realFree(block);
      return;
    default: realFree(block); return;
  }
}

/* The C++ library's operator delete ends in a jump to free, which would make its
   frees look like the executable's own: they go straight to the manager, as the
   blocks of its operator new come from it. */
static void PassThroughFree(void* block) {
  if (block == NULL || FromBootstrap(block)) return;
  if (realFree == NULL) Resolve();
  realFree(block);
}

SHIM_EXPORT void _ZdlPv(void* block) { PassThroughFree(block); }
SHIM_EXPORT void _ZdaPv(void* block) { PassThroughFree(block); }
SHIM_EXPORT void _ZdlPvm(void* block, size_t size __attribute__((unused))) { PassThroughFree(block); }
SHIM_EXPORT void _ZdaPvm(void* block, size_t size __attribute__((unused))) { PassThroughFree(block); }

SHIM_EXPORT void* realloc(void* block, size_t size) {
  if (realRealloc == NULL) Resolve();
  if (FromBootstrap(block)) {
    void* fresh = realMalloc(size);
    if (fresh != NULL) memcpy(fresh, block, size);
    return fresh;
  }
  if (!Faulty(__builtin_return_address(0))) {
    void* resized = realRealloc(block, size);
    Reissued(resized);
    return resized;
  }
  if (block == NULL) return FaultyAllocate(size);
  switch (fault) {
    case FaultMisaligned8:
    case FaultMisaligned2:
    case FaultReallocShortByOne: return MisalignedResize(block, size);
    case FaultOverlapping: return OverlappingResize(block, size);
    case FaultReallocMoves: return MovingResize(block, size);
    case FaultReallocKeeps4K: return ResizeKeeping4K(block, size);
    case FaultRacyReallocCopy: return RacyResize(block, size);
    default: {
      void* resized = realRealloc(block, size);
      Reissued(resized);
      return Bogus(resized);
    }
  }
}

SHIM_EXPORT void* calloc(size_t count, size_t size) {
  if (realCalloc == NULL) {
    if (resolving) return BootstrapAllocate(count * size); /* static, so zero */
    Resolve();
  }
  if (!Faulty(__builtin_return_address(0))) {
    void* block = realCalloc(count, size);
    Reissued(block);
    return block;
  }
  switch (fault) {
    case FaultMisaligned8:
    case FaultMisaligned2:
    case FaultReallocShortByOne:
    case FaultOverlapping: {
      void* block = FaultyAllocate(count * size);
      if (block != NULL) memset(block, 0, count * size);
      return block;
    }
    case FaultCallocNoZero: return realMalloc(count * size);
    case FaultCallocWraps: {
      void* block = realMalloc(count * size);
      if (block != NULL) memset(block, 0, count * size);
      return block;
    }
    default: {
      void* block = realCalloc(count, size);
      Reissued(block);
      return Bogus(block);
    }
  }
}

SHIM_EXPORT size_t malloc_usable_size(void* block) {
  if (realUsableSize == NULL) Resolve();
  if (fault == FaultReallocShortByOne && block != NULL && Faulty(__builtin_return_address(0))) {
    pthread_mutex_lock(&lock);
    const int known = SetContains((uintptr_t)block);
    pthread_mutex_unlock(&lock);
    size_t asked;
    if (known) {
      memcpy(&asked, RealOfMisaligned(block) + 8, sizeof asked);
      return asked; /* the manager knows only the block around the header */
    }
  }
  const size_t size = realUsableSize(block);
  if (fault == FaultLyingUsableSize && Faulty(__builtin_return_address(0)) && block != NULL) return size + 64;
  return size;
}

SHIM_EXPORT int posix_memalign(void** block, size_t alignment, size_t size) {
  if (realPosixMemalign == NULL) Resolve();
  if (fault != FaultUnalignedMemalign || !Faulty(__builtin_return_address(0)))
    return realPosixMemalign(block, alignment, size);
  void* plain = realMalloc(size);
  if (plain == NULL) return ENOMEM;
  *block = plain;
  return 0;
}

/* operator new(size_t, std::align_val_t) */
SHIM_EXPORT void* _ZnwmSt11align_val_t(size_t size, size_t alignment) {
  if (realAlignedNew == NULL) Resolve();
  if (fault == FaultUnalignedNew && Faulty(__builtin_return_address(0))) return realNew(size);
  return realAlignedNew(size, alignment);
}
