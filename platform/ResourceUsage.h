// What the process has cost the machine so far: processor times, page faults and
// context switches of all its threads, the ended ones included (getrusage).
#pragma once
#include <cstdint>

struct TResourceUsage {
  std::int64_t UserUs = 0;    // processor time in user mode, microseconds
  std::int64_t SystemUs = 0;  // in the kernel
  std::int64_t MinorFaults = 0;  // page faults served without reading a file
  std::int64_t MajorFaults = 0;  // page faults that waited for a read
  std::int64_t VoluntarySwitches = 0;    // the process waited (a lock, a sleep, I/O)
  std::int64_t InvoluntarySwitches = 0;  // the scheduler took the processor away
};

// The process's usage so far; zeros where the kernel gives none.
TResourceUsage ReadResourceUsage();

// What was used between two readings.
TResourceUsage UsageBetween(const TResourceUsage& before, const TResourceUsage& after);
