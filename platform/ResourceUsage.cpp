/*
 * Converts the kernel's counters into TResourceUsage and subtracts two readings field by field;
 * both functions fill the struct by position, so the order of its fields matters.
 */
#include "platform/ResourceUsage.h"

#include <sys/resource.h>

TResourceUsage ReadResourceUsage() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return {};
  // 2 s and 500 us give 2000500.
  const auto us = [](const timeval& t) { return std::int64_t{t.tv_sec} * 1000000 + t.tv_usec; };
  return {us(usage.ru_utime), us(usage.ru_stime), usage.ru_minflt, usage.ru_majflt, usage.ru_nvcsw, usage.ru_nivcsw};
}

TResourceUsage UsageBetween(const TResourceUsage& before, const TResourceUsage& after) {
  return {after.UserUs - before.UserUs,
          after.SystemUs - before.SystemUs,
          after.MinorFaults - before.MinorFaults,
          after.MajorFaults - before.MajorFaults,
          after.VoluntarySwitches - before.VoluntarySwitches,
          after.InvoluntarySwitches - before.InvoluntarySwitches};
}
