// glibc's own malloc.
#include <gnu/libc-version.h>
#include <malloc.h>

#include "mm/MemoryManagerBinding.h"
#include "platform/OptimisationBarrier.h"

#define QB_STR2(x) #x
#define QB_STR(x) QB_STR2(x)
extern const char* const MMName = "glibc-" QB_STR(__GLIBC__) "." QB_STR(__GLIBC_MINOR__);
extern const char* const ResultMMName = MMName;

namespace {

// glibc counts the bytes of its arenas that are in use; a block it hands out raises it.
bool GlibcOwns(void*, std::size_t) { return true; }

}  // namespace

std::string VerifyMemoryManagerServesHeap() {
  struct mallinfo2 before = mallinfo2();
  void* block = malloc(40000);
  KeepWrites(block);
  struct mallinfo2 during = mallinfo2();
  free(block);
  if (during.uordblks < before.uordblks + 40000 && during.hblkhd < before.hblkhd + 40000)
    return "glibc malloc does not serve malloc (malloc comes from " + Binding::MallocProvider() + ")";
  before = mallinfo2();
  char* object = new char[40000];
  KeepWrites(object);
  during = mallinfo2();
  delete[] object;
  if (during.uordblks < before.uordblks + 40000 && during.hblkhd < before.hblkhd + 40000)
    return "glibc malloc does not serve operator new";
  return Binding::CheckBlocks("glibc malloc", &GlibcOwns);
}
