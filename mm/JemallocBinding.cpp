// jemalloc, replacing malloc in the whole process.
#include <jemalloc/jemalloc.h>

#include "mm/MemoryManagerBinding.h"
#include "platform/OptimisationBarrier.h"

// The second macro level makes the preprocessor expand the version macro before it is quoted; with
// one level the name would hold the macro's own name instead of its digits.
#define QB_STR2(x) #x
#define QB_STR(x) QB_STR2(x)
extern const char* const MMName =
    "jemalloc-" QB_STR(JEMALLOC_VERSION_MAJOR) "." QB_STR(JEMALLOC_VERSION_MINOR) "." QB_STR(JEMALLOC_VERSION_BUGFIX);
extern const char* const ResultMMName = MMName;

namespace {

std::uint64_t ThreadAllocated() {
  std::uint64_t value = 0;
  size_t size = sizeof value;
  // A failed query gives 0 for both readings, and 0 >= 0 + 40000 is false, so AllocationCounted
  // then reports the allocation as not counted.
  if (mallctl("thread.allocated", &value, &size, nullptr, 0) != 0) return 0;
  return value;
}

// jemalloc's per-thread count of allocated bytes covers every block it hands out.
bool JemallocOwns(void*, std::size_t) { return true; }

bool AllocationCounted(bool useNew) {
  const std::uint64_t before = ThreadAllocated();
  if (useNew) {
    char* object = new char[40000];
  KeepWrites(object);
    const std::uint64_t after = ThreadAllocated();
    delete[] object;
    return after >= before + 40000;
  }
  void* block = malloc(40000);
  KeepWrites(block);
  const std::uint64_t after = ThreadAllocated();
  free(block);
  return after >= before + 40000;
}

}  // namespace

std::string VerifyMemoryManagerServesHeap() {
  if (!AllocationCounted(false))
    return "jemalloc does not serve malloc (malloc comes from " + Binding::MallocProvider() + ")";
  if (!AllocationCounted(true)) return "jemalloc does not serve operator new";
  // JemallocOwns accepts whatever block it is given, so this last step can only refuse a null
  // block from malloc; the counter tests above decide who serves the heap.
  return Binding::CheckBlocks("jemalloc", &JemallocOwns);
}
