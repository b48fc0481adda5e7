// The processor: its identification instruction, the processors the system has
// online and those the process may run on, and pinning a thread to one of them.
#pragma once
#include <cstdint>
#include <vector>

// The four result registers of the identification instruction.
struct TCpuidRegisters {
  std::uint32_t Eax = 0;
  std::uint32_t Ebx = 0;
  std::uint32_t Ecx = 0;
  std::uint32_t Edx = 0;
};

// Executes the identification instruction with leaf in EAX and sub-leaf in ECX.
TCpuidRegisters ExecuteCpuid(std::uint32_t leaf, std::uint32_t subLeaf = 0);

// Size of the second-level cache in KB: from the extended leaf 80000006h, else from
// the deterministic cache leaf 4; 0 when neither tells.
std::uint32_t SecondLevelCacheKB();

// Number of logical processors the system has online.
std::uint32_t OnlineProcessorCount();

// Numbers of the processors the calling process may run on, ascending.
std::vector<int> AllowedProcessors();

// Restricts the calling thread to one processor and moves it there; raises the
// system's error when refused.
void RestrictCurrentThreadToProcessor(int processor);
