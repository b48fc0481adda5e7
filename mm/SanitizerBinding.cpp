/*
 * Asks the AddressSanitizer runtime whether it owns sample heap blocks; the queries are declared
 * only in a sanitizer build, so other builds return a fixed refusal.
 */
#include "mm/SanitizerBinding.h"

#include <cstddef>

#include "mm/MemoryManagerBinding.h"
#include "platform/Sanitizer.h"

#if QB_ADDRESS_SANITIZER
// The sanitizer runtime's allocator queries (GCC ships no header for them).
extern "C" int __sanitizer_get_ownership(const volatile void* p);
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

std::string VerifySanitizerServesHeap() {
#if QB_ADDRESS_SANITIZER
  return Binding::CheckBlocks("the sanitizer's allocator", [](void* block, std::size_t size) {
    // The reported size must equal the requested 40000 bytes exactly; a larger one is refused too.
    return __sanitizer_get_ownership(block) != 0 && __sanitizer_get_allocated_size(block) == size;
  });
#else
  return "the build has no sanitizer";
#endif
}
