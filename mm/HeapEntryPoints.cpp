// Every linked manager replaces the C heap functions, so the table points at them.
#include <dlfcn.h>

#include <malloc.h>

#include <cstdlib>
#include <new>

#include "mm/MemoryManagerBinding.h"
#include "platform/OptimisationBarrier.h"

// Straight at the C heap functions: the table's call is the only one between the
// program and the manager.
void BindMemoryManager(TMemoryManagerEntryPoints& table) {
  table.Allocate = &std::malloc;
  table.Free = &std::free;
  table.Resize = &std::realloc;
  table.AllocateZeroed = &std::calloc;
}

namespace {

// The object that defines the symbol the dynamic linker resolves for name.
std::string ProviderOf(const char* name) {
  void* symbol = dlsym(RTLD_DEFAULT, name);
  Dl_info info{};
  if (symbol == nullptr || dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return "";
  return info.dli_fname;
}

}  // namespace

void BindHeapContract(THeapContractEntryPoints& table) {
  table.AlignedAllocate = &posix_memalign;
  table.AlignedAlloc = &aligned_alloc;
  table.Memalign = &memalign;
  table.ResizeArray = &reallocarray;
  table.UsableSize = ProviderOf("malloc_usable_size") == ProviderOf("malloc") ? &malloc_usable_size : nullptr;
}

namespace Binding {

std::string MallocProvider() {
  const std::string provider = ProviderOf("malloc");
  return provider.empty() ? "(unknown)" : provider;
}

std::string CheckBlocks(const char* managerName, bool (*owns)(void* block, std::size_t size)) {
  // Sizes above glibc's per-thread cache and below its mmap threshold.
  constexpr std::size_t size = 40000;
  void* block = std::malloc(size);
  KeepWrites(block);
  bool ok = block != nullptr && owns(block, size);
  std::free(block);
  if (!ok) return std::string(managerName) + " does not serve malloc (malloc comes from " + MallocProvider() + ")";
  char* object = new char[size];
  KeepWrites(object);
  ok = owns(object, size);
  delete[] object;
  if (!ok) return std::string(managerName) + " does not serve operator new";
  return {};
}

}  // namespace Binding
