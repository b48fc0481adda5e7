// mimalloc, replacing malloc; operator new comes from libstdc++ and calls its malloc.
#include <mimalloc.h>

#include <array>

#include "mm/MemoryManagerBinding.h"

namespace {

// "mimalloc-" and the header's version, major + two-digit minor, as major.minor.patch.
constexpr std::array<char, 32> MimallocName() {
  std::array<char, 32> name{};
  const char prefix[] = "mimalloc-";
  std::size_t n = 0;
  for (; prefix[n]; ++n) name[n] = prefix[n];
  const int parts[3] = {MI_MALLOC_VERSION / 100, MI_MALLOC_VERSION % 100 / 10, MI_MALLOC_VERSION % 10};
  for (int i = 0; i < 3; ++i) {
    if (i) name[n++] = '.';
    if (parts[i] >= 10) name[n++] = static_cast<char>('0' + parts[i] / 10);
    name[n++] = static_cast<char>('0' + parts[i] % 10);
  }
  return name;
}
constexpr std::array<char, 32> MimallocNameText = MimallocName();

}  // namespace

extern const char* const MMName = MimallocNameText.data();
extern const char* const ResultMMName = MMName;

namespace {

bool MimallocOwns(void* block, std::size_t) { return mi_is_in_heap_region(block); }

}  // namespace

std::string VerifyMemoryManagerServesHeap() { return Binding::CheckBlocks("mimalloc", &MimallocOwns); }
