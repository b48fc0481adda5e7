// Every linked manager replaces the C heap functions, so the table points at them.
#include <dlfcn.h>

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

namespace Binding {

std::string MallocProvider() {
  void* symbol = dlsym(RTLD_DEFAULT, "malloc");
  Dl_info info{};
  if (symbol == nullptr || dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return "(unknown)";
  return info.dli_fname;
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
