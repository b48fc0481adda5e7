/*
 * Wraps anonymous mmap and munmap: a refused mapping becomes an exception, and the caller keeps
 * the size to unmap it.
 */
#include "platform/PrivateMemory.h"

#include <sys/mman.h>

#include <cerrno>

#include "platform/Errors.h"

void* MapPrivateMemory(std::size_t bytes) {
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  // Failure is MAP_FAILED, not null; zero bytes also end here, with EINVAL.
  if (memory == MAP_FAILED) throw EOSError(errno, "Cannot map the harness's private memory");
  return memory;
}

void* MapUntouchedMemory(std::size_t bytes) {
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw EOSError(errno, "Cannot map the replay's slot table");
  return memory;
}

void UnmapPrivateMemory(void* memory, std::size_t bytes) { munmap(memory, bytes); }
