// The contract validations. Every call reaches the manager through the entry-point
// table or the contract table, so that a preloaded manager is checked as a linked one;
// the C++ operators are called as a program calls them.
#include "validation/ContractValidations.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/AddressSpace.h"
#include "platform/HeapContract.h"
#include "platform/MemoryManager.h"
#include "platform/Process.h"
#include "platform/Thread.h"

namespace {

constexpr std::size_t MiB = std::size_t(1) << 20;

bool IsAligned(const void* p, std::size_t alignment) {
  return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

// The tag byte of the block with that index: never 0, so untouched zeros show.
unsigned char TagOf(std::size_t index) { return static_cast<unsigned char>(index % 251 + 1); }

bool HoldsTag(const void* p, std::size_t size, unsigned char tag) {
  const auto* bytes = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < size; ++i)
    if (bytes[i] != tag) return false;
  return true;
}

// A block under check: where it is, the bytes it must have, its tag.
struct TCheckedBlock {
  void* Address;
  std::size_t Size;
  unsigned char Tag;
};

// Every block still holds its tag, and no two blocks of at least one byte share an
// address, nor two blocks of none.
bool BlocksApartAndWhole(std::vector<TCheckedBlock> blocks) {
  for (const TCheckedBlock& b : blocks)
    if (!HoldsTag(b.Address, b.Size, b.Tag)) return false;
  std::sort(blocks.begin(), blocks.end(),
            [](const TCheckedBlock& a, const TCheckedBlock& b) { return a.Address < b.Address; });
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    const auto previousEnd = static_cast<const char*>(blocks[i - 1].Address) + blocks[i - 1].Size;
    if (blocks[i].Address == blocks[i - 1].Address || static_cast<const char*>(blocks[i].Address) < previousEnd)
      return false;
  }
  return true;
}

void FreeAll(const std::vector<TCheckedBlock>& blocks) {
  for (const TCheckedBlock& b : blocks) MemoryManager.Free(b.Address);
}

// ---- overflowing sizes ----

// A call that must refuse: null with errno ENOMEM. A block handed out anyway is freed.
bool Refused(void* block) {
  const int error = errno;
  if (block == nullptr) return error == ENOMEM;
  MemoryManager.Free(block);
  return false;
}

bool ValidateOverflowingSizes(TMMValidation&) {
  constexpr std::size_t half = (SIZE_MAX >> 1) + 2;  // half × 2 wraps to 2
  constexpr std::size_t beyondPtrdiff = static_cast<std::size_t>(PTRDIFF_MAX) + 1;
  bool passed = true;
  for (const auto& [count, size] : {std::pair{half, std::size_t(2)}, std::pair{std::size_t(1) << 33, std::size_t(1) << 31},
                                    std::pair{SIZE_MAX, SIZE_MAX}, std::pair{std::size_t(3), SIZE_MAX / 2}}) {
    errno = 0;
    passed &= Refused(MemoryManager.AllocateZeroed(count, size));
    errno = 0;
    passed &= Refused(HeapContract.ResizeArray(nullptr, count, size));
  }
  for (const std::size_t size : {SIZE_MAX, beyondPtrdiff, SIZE_MAX - 4096}) {
    errno = 0;
    passed &= Refused(MemoryManager.Allocate(size));
  }
  // A refused resize leaves the block as it was, and usable.
  constexpr std::size_t blockSize = 1000;
  auto* block = static_cast<unsigned char*>(MemoryManager.Allocate(blockSize));
  if (block == nullptr) return false;
  std::memset(block, 0xA5, blockSize);
  for (const std::size_t size : {SIZE_MAX, beyondPtrdiff}) {
    passed &= MemoryManager.Resize(block, size) == nullptr;
    passed &= HeapContract.ResizeArray(block, half, 2) == nullptr;
  }
  passed &= HoldsTag(block, blockSize, 0xA5);
  std::memset(block, 0x5A, blockSize);
  auto* grown = static_cast<unsigned char*>(MemoryManager.Resize(block, 2 * blockSize));
  if (grown == nullptr) {
    MemoryManager.Free(block);
    return false;
  }
  passed &= HoldsTag(grown, blockSize, 0x5A);
  MemoryManager.Free(grown);
  return passed;
}

// ---- aligned allocation ----

bool ValidateAlignedAllocation(TMMValidation&) {
  std::vector<TCheckedBlock> blocks;
  bool passed = true;
  // Keeps a block that must be aligned: its bytes tagged, its address for the checks.
  const auto keep = [&](void* p, std::size_t alignment, std::size_t size) {
    if (p == nullptr) {
      passed &= size == 0;  // only a block of no bytes may be null
      return;
    }
    passed &= IsAligned(p, alignment);
    const unsigned char tag = TagOf(blocks.size());
    std::memset(p, tag, size);
    blocks.push_back({p, size, tag});
  };
  for (std::size_t alignment = sizeof(void*); alignment <= MiB; alignment *= 2) {
    for (const std::size_t size : {std::size_t(0), std::size_t(1), alignment - 1, 3 * alignment}) {
      void* p = nullptr;
      const int result = HeapContract.AlignedAllocate(&p, alignment, size);
      if (result != 0) {
        passed = false;
        continue;
      }
      keep(p, alignment, size);
    }
    for (const std::size_t size : {alignment, 3 * alignment}) {
      keep(HeapContract.AlignedAlloc(alignment, size), alignment, size);
    }
    for (const std::size_t size : {std::size_t(1), alignment - 1, 3 * alignment})
      keep(HeapContract.Memalign(alignment, size), alignment, size);
  }
  passed &= BlocksApartAndWhole(blocks);
  FreeAll(blocks);
  // A bad alignment is refused and the out pointer left alone.
  for (const std::size_t alignment : {std::size_t(0), std::size_t(3), std::size_t(24), sizeof(void*) / 2}) {
    int sentinel = 0;
    void* p = &sentinel;
    const int result = HeapContract.AlignedAllocate(&p, alignment, 64);
    passed &= result == EINVAL && p == &sentinel;
    if (result == 0 && p != &sentinel) MemoryManager.Free(p);
  }
  return passed;
}

// ---- C++ ----

// Blocks of nothrow operator new until one is refused, at most count of them.
constexpr std::size_t ExhaustionBlock = 256 * MiB;

bool ExhaustionRefusedByNew() {
  std::vector<void*> held;
  held.reserve(64);
  bool refused = false;
  while (held.size() < 64) {
    void* p = ::operator new(ExhaustionBlock, std::nothrow);
    if (p == nullptr) {
      refused = true;
      break;
    }
    held.push_back(p);
  }
  // With the budget gone, plain new throws bad_alloc, aligned nothrow new gives null.
  bool threw = false;
  if (refused) {
    try {
      void* p = ::operator new(ExhaustionBlock);
      ::operator delete(p, ExhaustionBlock);
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    void* aligned = ::operator new(ExhaustionBlock, std::align_val_t(64), std::nothrow);
    refused = aligned == nullptr;
    if (aligned != nullptr) ::operator delete(aligned, std::align_val_t(64));
  }
  for (void* p : held) ::operator delete(p, ExhaustionBlock);
  return refused && threw;
}

bool ValidateCppOperators(TMMValidation&) {
  bool passed = true;
  std::size_t index = 0;
  for (std::size_t alignment = 32; alignment <= 4096; alignment *= 2) {
    for (const std::size_t size : {std::size_t(1), alignment, 3 * alignment + 5}) {
      void* p = ::operator new(size, std::align_val_t(alignment));
      void* q = ::operator new[](size, std::align_val_t(alignment));
      passed &= IsAligned(p, alignment) && IsAligned(q, alignment) && p != q;
      const unsigned char tag = TagOf(index++);
      std::memset(p, tag, size);
      std::memset(q, tag, size);
      passed &= HoldsTag(p, size, tag) && HoldsTag(q, size, tag);
      // The sized and aligned forms, and the aligned one without a size.
      if (index % 2 == 0) ::operator delete(p, size, std::align_val_t(alignment));
      else ::operator delete(p, std::align_val_t(alignment));
      ::operator delete[](q, size, std::align_val_t(alignment));
    }
  }
  for (const std::size_t size : {std::size_t(1), std::size_t(100), std::size_t(100000)}) {
    void* p = ::operator new(size);
    std::memset(p, 0x33, size);
    ::operator delete(p, size);
  }
  return passed && ExhaustionRefusedByNew();
}

// ---- usable size ----

// Sizes 0 to 4096 one by one, then by an eighth more each to 1 MiB.
std::vector<std::size_t> UsableSizeSteps() {
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size <= 4096; ++size) sizes.push_back(size);
  for (std::size_t size = 4096 + 4096 / 8; size < MiB; size += size / 8) sizes.push_back(size);
  sizes.push_back(MiB);
  return sizes;
}

// Eight neighbours of one size, each written up to its usable size with its own tag;
// then every byte of each is still its own, and the usable size has not changed.
bool UsableSizeHolds(std::size_t size, std::size_t& tagIndex) {
  constexpr int count = 8;
  void* blocks[count];
  std::size_t usable[count];
  unsigned char tags[count];
  bool passed = true;
  int allocated = 0;
  for (; allocated < count; ++allocated) {
    void* p = MemoryManager.Allocate(size);
    if (p == nullptr && size != 0) {
      passed = false;
      break;
    }
    blocks[allocated] = p;
    usable[allocated] = p == nullptr ? 0 : HeapContract.UsableSize(p);
    tags[allocated] = TagOf(tagIndex++);
    passed &= p == nullptr || usable[allocated] >= size;
    if (p != nullptr) std::memset(p, tags[allocated], usable[allocated]);
  }
  for (int i = 0; i < allocated; ++i) {
    if (blocks[i] == nullptr) continue;
    passed &= HoldsTag(blocks[i], usable[i], tags[i]) && HeapContract.UsableSize(blocks[i]) == usable[i];
  }
  for (int i = 0; i < allocated; ++i) MemoryManager.Free(blocks[i]);
  return passed;
}

// A manager without malloc_usable_size has nothing to check.
bool ValidateUsableSize(TMMValidation&) {
  if (HeapContract.UsableSize == nullptr) return true;
  std::size_t tagIndex = 0;
  for (const std::size_t size : UsableSizeSteps())
    if (!UsableSizeHolds(size, tagIndex)) return false;
  return true;
}

// ---- edge calls ----

bool ShrinkAndGrowKeepBytes(std::size_t size, std::size_t smaller, std::size_t larger) {
  auto* p = static_cast<unsigned char*>(MemoryManager.Allocate(size));
  if (p == nullptr) return false;
  for (std::size_t i = 0; i < size; ++i) p[i] = TagOf(i);
  auto* shrunk = static_cast<unsigned char*>(MemoryManager.Resize(p, smaller));
  if (shrunk == nullptr) {
    MemoryManager.Free(p);
    return false;
  }
  bool passed = true;
  for (std::size_t i = 0; i < smaller; ++i) passed &= shrunk[i] == TagOf(i);
  auto* grown = static_cast<unsigned char*>(MemoryManager.Resize(shrunk, larger));
  if (grown == nullptr) {
    MemoryManager.Free(shrunk);
    return false;
  }
  for (std::size_t i = 0; i < smaller; ++i) passed &= grown[i] == TagOf(i);
  std::memset(grown, 0x77, larger);
  MemoryManager.Free(grown);
  return passed;
}

bool ValidateEdgeCalls(TMMValidation&) {
  MemoryManager.Free(nullptr);
  bool passed = true;
  for (const std::size_t size : {std::size_t(1), std::size_t(100), std::size_t(100000), 4 * MiB}) {
    void* p = MemoryManager.Resize(nullptr, size);
    if (p == nullptr) return false;
    std::memset(p, 0x44, size);
    passed &= HoldsTag(p, size, 0x44);
    MemoryManager.Free(p);
  }
  // malloc(0): null or a block of its own, each freeable.
  std::vector<void*> empty;
  for (int i = 0; i < 32; ++i) empty.push_back(MemoryManager.Allocate(0));
  std::vector<void*> handedOut;
  for (void* p : empty)
    if (p != nullptr) handedOut.push_back(p);
  std::sort(handedOut.begin(), handedOut.end());
  passed &= std::adjacent_find(handedOut.begin(), handedOut.end()) == handedOut.end();
  for (void* p : empty) MemoryManager.Free(p);
  passed &= ShrinkAndGrowKeepBytes(64, 8, 256);
  passed &= ShrinkAndGrowKeepBytes(10000, 100, 200000);
  passed &= ShrinkAndGrowKeepBytes(MiB, 1000, 4 * MiB);
  passed &= ShrinkAndGrowKeepBytes(4 * MiB, 300000, 8 * MiB);
  return passed;
}

// ---- fork with threads ----

// Allocates and frees blocks of changing sizes until told to stop.
class TChurnThread : public TThread {
 public:
  TChurnThread(std::atomic<bool>& stop, unsigned seed) : TThread(false), stop_(stop), seed_(seed) {}

 protected:
  void Execute() override {
    void* held[16] = {};
    std::uint32_t x = seed_ * 2654435761u + 1;
    for (unsigned i = 0; !stop_.load(std::memory_order_relaxed); ++i) {
      x = x * 1664525u + 1013904223u;
      void*& slot = held[i % 16];
      MemoryManager.Free(slot);
      slot = MemoryManager.Allocate(16 + (x >> 20));
      if (slot != nullptr) static_cast<char*>(slot)[0] = 1;
    }
    for (void* p : held) MemoryManager.Free(p);
  }

 private:
  std::atomic<bool>& stop_;
  unsigned seed_;
};

// The forked child: a little heap work, then exit code 0.
int ForkedChildWork() {
  void* blocks[64];
  for (int i = 0; i < 64; ++i) {
    blocks[i] = MemoryManager.Allocate(static_cast<std::size_t>(16 + i * 97));
    if (blocks[i] == nullptr) return 1;
    std::memset(blocks[i], i, static_cast<std::size_t>(16 + i * 97));
  }
  for (void* p : blocks) MemoryManager.Free(p);
  return 0;
}

bool ValidateForkWithThreads(TMMValidation&) {
  constexpr int threadCount = 8;
  constexpr int forks = 200;
  std::atomic<bool> stop{false};
  TChurnThread* threads[threadCount];
  for (int i = 0; i < threadCount; ++i) threads[i] = NewThread<TChurnThread>(stop, static_cast<unsigned>(i));
  bool passed = true;
  try {
    for (int i = 0; i < forks && passed; ++i) {
      const TProcessOutcome child = RunForkedChild(&ForkedChildWork, ForkedChildTimeLimitMs);
      passed = !child.TimedOut && child.Signal == 0 && child.ExitCode == 0;
    }
  } catch (...) {
    passed = false;  // the threads are stopped first
  }
  stop.store(true);
  for (TChurnThread* thread : threads) delete thread;
  return passed;
}

// ---- threads that end ----

// Allocates 1 MiB in blocks of 16 to 112 bytes, frees them, ends.
class TShortLivedThread : public TThread {
 public:
  TShortLivedThread() : TThread(false) {}
  bool Passed = false;

 protected:
  void Execute() override {
    constexpr int count = 16384;  // 16384 blocks of 64 bytes on average: 1 MiB
    void* blocks[count];
    bool passed = true;
    for (int i = 0; i < count; ++i) {
      const std::size_t size = 16 + static_cast<std::size_t>(i % 4) * 32;
      blocks[i] = MemoryManager.Allocate(size);
      if (blocks[i] == nullptr) passed = false;
      else static_cast<char*>(blocks[i])[size - 1] = 1;
    }
    for (void* p : blocks) MemoryManager.Free(p);
    Passed = passed;
  }
};

bool ValidateThreadsThatEnd(TMMValidation&) {
  constexpr int threadCount = 2000;
  constexpr int together = 8;
  const auto residentBytes = [] { return SampleMemory().ResidentKB * 1024; };
  const std::uint64_t residentBefore = residentBytes();
  std::uint64_t spaceAtHalf = 0;
  bool passed = true;
  for (int started = 0; started < threadCount && passed; started += together) {
    TShortLivedThread* threads[together];
    for (TShortLivedThread*& thread : threads) thread = NewThread<TShortLivedThread>();
    for (TShortLivedThread* thread : threads) {
      thread->WaitFor();
      passed &= thread->Passed;
      delete thread;
    }
    if (started + together == threadCount / 2) spaceAtHalf = AddressSpaceInUseBytes();
    // Memory that piles up thread by thread fails at once, long before 2 GB of it.
    passed &= residentBytes() <= residentBefore + 2 * ThreadsThatEndResidentBoundBytes;
  }
  if (!passed) return false;
  // Given back: the resident set is near where it was, and the second thousand
  // threads took no more address space than the bound.
  return residentBytes() <= residentBefore + ThreadsThatEndResidentBoundBytes &&
         AddressSpaceInUseBytes() <= spaceAtHalf + ThreadsThatEndResidentBoundBytes;
}

// ---- cross-thread aligned free ----

struct TAlignedBlock {
  void* Address;
  std::size_t Alignment;
  std::size_t Size;
  bool FromNew;  // operator new: freed by aligned delete; otherwise posix_memalign, free
};

// Checks the blocks another thread allocated, then frees them.
class TAlignedFreeThread : public TThread {
 public:
  explicit TAlignedFreeThread(std::vector<TAlignedBlock>& blocks) : TThread(false), blocks_(blocks) {}
  bool Passed = false;

 protected:
  void Execute() override {
    bool passed = true;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      const TAlignedBlock& b = blocks_[i];
      passed &= IsAligned(b.Address, b.Alignment) && HoldsTag(b.Address, b.Size, TagOf(i));
      if (b.FromNew) ::operator delete(b.Address, b.Size, std::align_val_t(b.Alignment));
      else MemoryManager.Free(b.Address);
    }
    Passed = passed;
  }

 private:
  std::vector<TAlignedBlock>& blocks_;
};

bool ValidateCrossThreadAlignedFree(TMMValidation&) {
  bool passed = true;
  for (int round = 0; round < 20 && passed; ++round) {
    std::vector<TAlignedBlock> blocks;
    for (std::size_t i = 0; i < 1000; ++i) {
      const std::size_t alignment = std::size_t(32) << (i % 8);  // 32 to 4096
      const std::size_t size = 1 + (i * 37) % (2 * alignment);
      const bool fromNew = i % 2 == 1;
      void* p = nullptr;
      if (fromNew) p = ::operator new(size, std::align_val_t(alignment));
      else if (HeapContract.AlignedAllocate(&p, alignment, size) != 0) p = nullptr;
      if (p == nullptr) {
        passed = false;
        break;
      }
      std::memset(p, TagOf(blocks.size()), size);
      blocks.push_back({p, alignment, size, fromNew});
    }
    TAlignedFreeThread* freer = NewThread<TAlignedFreeThread>(blocks);
    freer->WaitFor();
    passed &= freer->Passed;
    delete freer;
  }
  return passed;
}

}  // namespace

const std::vector<TValidationStep>& ContractValidationList() {
  static const std::vector<TValidationStep> list = {
      {"Contract: overflowing sizes", &ValidateOverflowingSizes, 0, 0, nullptr,
       "calloc and reallocarray whose product overflows, malloc of SIZE_MAX and PTRDIFF_MAX + 1: null and "
       "ENOMEM; realloc to such a size: null, the block kept"},
      {"Contract: aligned allocation", &ValidateAlignedAllocation, 0, 0, nullptr,
       "posix_memalign, aligned_alloc, memalign from 8 B to 1 MiB alignment: aligned, writable, apart; a bad "
       "alignment gives EINVAL and leaves the pointer alone"},
      {"Contract: C++ new and delete", &ValidateCppOperators, 0, ExhaustionBudgetBytes, nullptr,
       "aligned operator new from 32 to 4096, sized and aligned delete; at exhaustion nothrow new gives null "
       "and new throws std::bad_alloc"},
      {"Contract: usable size", &ValidateUsableSize, 0, 0, nullptr,
       "malloc_usable_size (where the manager has one) at least the size asked, from 0 to 1 MiB, stable, and "
       "every byte up to it writable without touching a neighbour"},
      {"Contract: edge calls", &ValidateEdgeCalls, 0, 0, nullptr,
       "free(NULL), realloc(NULL, n) as malloc, malloc(0) null or distinct, realloc smaller then larger keeps "
       "the common bytes"},
      {"Contract: fork with threads", &ValidateForkWithThreads, 0, 0, nullptr,
       "200 forks while 8 threads allocate: every child allocates, frees and exits within 5 s"},
      {"Contract: threads that end", &ValidateThreadsThatEnd, 0, 0, nullptr,
       "2,000 threads that each allocate and free 1 MiB and end: the resident set back within 64 MiB, the "
       "address space not growing"},
      {"Contract: cross-thread aligned free", &ValidateCrossThreadAlignedFree, 0, 0, nullptr,
       "aligned blocks of posix_memalign and aligned new, checked and freed on another thread by free and "
       "aligned delete"},
  };
  return list;
}
