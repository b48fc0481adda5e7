/*
 * Asks the processor through cpuid, and the kernel through sysconf and the affinity calls.
 * AllowedProcessors and RestrictCurrentThreadToProcessor use the same processor numbers, from 0 to
 * below CPU_SETSIZE.
 */
#include "platform/Processor.h"

#include <cpuid.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Errors.h"

TCpuidRegisters ExecuteCpuid(std::uint32_t leaf, std::uint32_t subLeaf) {
  TCpuidRegisters r;
  __cpuid_count(leaf, subLeaf, r.Eax, r.Ebx, r.Ecx, r.Edx);
  return r;
}

std::uint32_t SecondLevelCacheKB() {
  // Leaf 80000000h returns the highest extended leaf, so the cache leaf is read only where it
  // exists; the upper half of its ECX is the size in KB.
  if (ExecuteCpuid(0x80000000u).Eax >= 0x80000006u) {
    const std::uint32_t kb = ExecuteCpuid(0x80000006u).Ecx >> 16;
    if (kb != 0) return kb;
  }
  if (ExecuteCpuid(0).Eax < 4) return 0;
  // Leaf 4 lists one cache per sub-leaf until a null type; level 2 is the one wanted.
  for (std::uint32_t subLeaf = 0; subLeaf < 64; ++subLeaf) {
    const TCpuidRegisters r = ExecuteCpuid(4, subLeaf);
    const std::uint32_t type = r.Eax & 0x1F;
    if (type == 0) break;
    constexpr std::uint32_t InstructionCache = 2;
    if (((r.Eax >> 5) & 0x7) != 2 || type == InstructionCache) continue;
    // These fields hold each count minus one: 8 ways, 1 partition, 64-byte lines and 1024 sets
    // make 524288 bytes, or 512 KB.
    const std::uint64_t ways = ((r.Ebx >> 22) & 0x3FF) + 1;
    const std::uint64_t partitions = ((r.Ebx >> 12) & 0x3FF) + 1;
    const std::uint64_t lineSize = (r.Ebx & 0xFFF) + 1;
    const std::uint64_t sets = static_cast<std::uint64_t>(r.Ecx) + 1;
    return static_cast<std::uint32_t>(ways * partitions * lineSize * sets / 1024);
  }
  return 0;
}

std::uint32_t OnlineProcessorCount() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 on failure; the result is at least 1 either way.
  return count > 0 ? static_cast<std::uint32_t>(count) : 1;
}

std::vector<int> AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) throw EOSError(errno);
  std::vector<int> processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
  return processors;
}

void RestrictCurrentThreadToProcessor(int processor) {
  if (processor < 0 || processor >= CPU_SETSIZE) throw EOSError(EINVAL);
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  // The kernel moves the calling thread before the call returns.
  const int error = pthread_setaffinity_np(pthread_self(), sizeof set, &set);
  if (error != 0) throw EOSError(error);
}
