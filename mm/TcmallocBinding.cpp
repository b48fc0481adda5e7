// tcmalloc from gperftools.
#include <gperftools/malloc_extension_c.h>
#include <gperftools/tcmalloc.h>

#include "mm/MemoryManagerBinding.h"

#define QB_STR2(x) #x
#define QB_STR(x) QB_STR2(x)
extern const char* const MMName = "tcmalloc-" QB_STR(TC_VERSION_MAJOR) "." QB_STR(TC_VERSION_MINOR);
extern const char* const ResultMMName = MMName;

namespace {

bool TcmallocOwns(void* block, std::size_t) {
  // Only a definite yes counts: unknown ownership makes CheckBlocks refuse just as a block that is
  // not owned does. The size plays no part in the answer.
  return MallocExtension_GetOwnership(block) == MallocExtension_kOwned;
}

}  // namespace

std::string VerifyMemoryManagerServesHeap() { return Binding::CheckBlocks("tcmalloc", &TcmallocOwns); }
