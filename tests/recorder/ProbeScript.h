// The known sequence of heap calls that the recorder probe plays from several
// threads, in this global order, and the log records that each call must give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillbar::probe {

enum class Op {
  Malloc,         // a = size
  Calloc,         // a = count, b = size
  Realloc,        // a = size (a null block is reallocated from NULL)
  ReallocArray,   // a = count, b = size
  Free,           // block -1 frees NULL
  PosixMemalign,  // a = alignment, b = size
  AlignedAlloc,   // a = alignment, b = size
  Memalign,       // a = alignment, b = size
  Valloc,         // a = size
  Pvalloc,        // a = size
  New,            // a = size
  NewArray,       // a = size
  NewAligned,     // a = alignment, b = size (a multiple of the alignment)
  Delete,
  DeleteArray,
  DeleteAligned,  // a = alignment
  DeepMalloc,     // malloc from a library opened with RTLD_DEEPBIND; a = size
  DeepFree,       // free from that library
  Fork,           // the child allocates and exits; nothing is recorded
};

struct Step {
  int thread;
  Op op;
  int block;
  size_t a;
  size_t b;
};

constexpr int ThreadCount = 4;
constexpr int BlockCount = 32;

// Marker blocks (allocated and freed at once by the main thread) around the
// sequence, and the sizes that only the probe's child processes allocate.
constexpr int32_t StartMarkerSize = 999983;
constexpr int32_t EndMarkerSize = 999979;
constexpr int32_t ForkChildSizeBase = 70001;   // .. +6, 20000 blocks
constexpr int32_t SpawnChildSizeBase = 80001;  // .. +4, 100000 blocks
constexpr int ForkChildBlocks = 20000;
constexpr int SpawnChildBlocks = 100000;

// Threads take turns in step order; blocks pass from thread to thread.
inline const std::vector<Step> &script() {
  static const std::vector<Step> steps = {
      {0, Op::Malloc, 0, 24, 0},
      {1, Op::Calloc, 1, 10, 12},
      {2, Op::Malloc, 2, 0, 0},  // recorded as 1 byte
      {3, Op::Realloc, 0, 100000, 0},
      {0, Op::Realloc, 3, 40, 0},  // realloc(NULL, 40)
      {1, Op::ReallocArray, 1, 30, 8},
      {2, Op::PosixMemalign, 4, 64, 200},
      {3, Op::AlignedAlloc, 5, 256, 512},
      {0, Op::Memalign, 6, 32, 77},
      {1, Op::Valloc, 7, 1000, 0},
      {2, Op::Pvalloc, 8, 5000, 0},  // two whole pages
      {3, Op::Free, 2, 0, 0},        // freed by another thread than its owner
      {0, Op::New, 9, 48, 0},
      {1, Op::NewArray, 10, 1200, 0},
      {2, Op::NewAligned, 11, 128, 384},
      {3, Op::Free, -1, 0, 0},     // free(NULL): nothing
      {0, Op::Malloc, 12, 33, 0},  // takes the slot that block 2 gave back
      {1, Op::Realloc, 3, 0, 0},   // realloc(p, 0) is a free
      {2, Op::Fork, -1, 0, 0},
      {3, Op::Delete, 9, 0, 0},
      {0, Op::DeleteArray, 10, 0, 0},
      {1, Op::DeleteAligned, 11, 128, 0},
      {2, Op::DeepMalloc, 13, 4321, 0},
      {3, Op::Realloc, 0, 16, 0},       // shrinks
      {0, Op::ReallocArray, 14, 3, 5},  // from NULL
      {1, Op::Calloc, 15, 0, 9},        // recorded as 1 byte
      {2, Op::DeepFree, 13, 0, 0},
      {3, Op::Fork, -1, 0, 0},
      {0, Op::Free, 0, 0, 0},
      {1, Op::Free, 1, 0, 0},
      {2, Op::Free, 4, 0, 0},
      {3, Op::Free, 5, 0, 0},
      {0, Op::Free, 6, 0, 0},
      {1, Op::Free, 7, 0, 0},
      {2, Op::Free, 8, 0, 0},
      {3, Op::Free, 12, 0, 0},
      {0, Op::Free, 14, 0, 0},
      {1, Op::Free, 15, 0, 0},
  };
  return steps;
}

enum class Kind { Alloc, Realloc, Free };

struct Expected {
  Kind kind;
  int block;
  int32_t size;  // 0 for a free
};

// The records the script must produce, in order.
inline std::vector<Expected> expectedRecords(size_t pageSize) {
  std::vector<Expected> out;
  bool live[BlockCount] = {};
  auto atLeastOne = [](size_t n) { return (int32_t)(n == 0 ? 1 : n); };
  auto alloc = [&](int block, size_t n) {
    out.push_back({Kind::Alloc, block, atLeastOne(n)});
    live[block] = true;
  };
  auto release = [&](int block) {
    if (block >= 0 && live[block]) {
      out.push_back({Kind::Free, block, 0});
      live[block] = false;
    }
  };
  auto resize = [&](int block, size_t n) {
    if (!live[block])
      alloc(block, n);
    else if (n == 0)
      release(block);
    else
      out.push_back({Kind::Realloc, block, (int32_t)n});
  };
  for (const Step &s : script()) {
    switch (s.op) {
      case Op::Malloc:
      case Op::Valloc:
      case Op::New:
      case Op::NewArray:
      case Op::DeepMalloc:
        alloc(s.block, s.a);
        break;
      case Op::Calloc:
        alloc(s.block, s.a * s.b);
        break;
      case Op::PosixMemalign:
      case Op::AlignedAlloc:
      case Op::Memalign:
      case Op::NewAligned:
        alloc(s.block, s.b);
        break;
      case Op::Pvalloc:
        alloc(s.block, s.a == 0 ? pageSize : (s.a + pageSize - 1) / pageSize * pageSize);
        break;
      case Op::Realloc:
        resize(s.block, s.a);
        break;
      case Op::ReallocArray:
        resize(s.block, s.a * s.b);
        break;
      case Op::Free:
      case Op::Delete:
      case Op::DeleteArray:
      case Op::DeleteAligned:
      case Op::DeepFree:
        release(s.block);
        break;
      case Op::Fork:
        break;
    }
  }
  return out;
}

}  // namespace quillbar::probe
