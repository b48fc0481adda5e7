// tbbmalloc through its proxy, which replaces malloc and operator new.
#include <oneapi/tbb/version.h>

#include "mm/MemoryManagerBinding.h"

extern "C" size_t __TBB_malloc_safer_msize(void* object, size_t (*originalMsize)(void*));

#define QB_STR2(x) #x
#define QB_STR(x) QB_STR2(x)
extern const char* const MMName = "tbbmalloc-" QB_STR(TBB_VERSION_MAJOR) "." QB_STR(TBB_VERSION_MINOR);
extern const char* const ResultMMName = MMName;

namespace {

// The safe variant answers 0 for a block tbbmalloc does not recognise.
bool TbbmallocOwns(void* block, std::size_t size) {
  return __TBB_malloc_safer_msize(block, nullptr) >= size;
}

}  // namespace

std::string VerifyMemoryManagerServesHeap() { return Binding::CheckBlocks("tbbmalloc", &TbbmallocOwns); }
