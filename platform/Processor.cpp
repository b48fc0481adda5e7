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

std::uint32_t OnlineProcessorCount() {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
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
