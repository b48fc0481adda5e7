// The kernel's own record of the process's memory: the high-water marks of the mapped
// address space (VmPeak) and of the resident set (VmHWM), which see every page the
// process ever held, however rarely it samples its usage.
#pragma once
#include <cstddef>
#include <cstdint>

// The figures of /proc/self/status, in KB; a figure the kernel did not give is unknown.
struct TKernelMemoryMarks {
  bool AddressSpaceKnown = false;  // VmPeak and VmSize were read
  bool ResidentKnown = false;      // VmHWM was read
  std::uint64_t PeakAddressSpaceKB = 0;  // VmPeak
  std::uint64_t AddressSpaceKB = 0;      // VmSize
  std::uint64_t PeakResidentKB = 0;      // VmHWM
};

// Reads the marks with read(2) into a stack buffer, so that it calls no memory manager
// and may sit right beside a timed span.
TKernelMemoryMarks ReadKernelMemoryMarks();

// The marks in the text of a status file (n characters).
TKernelMemoryMarks ParseKernelMemoryMarks(const char* text, std::size_t n);

// Resets the resident high-water mark to the resident set of now (writes "5" to
// /proc/self/clear_refs, Linux 4.0 and later); false when the kernel refuses it.
bool ResetResidentHighWaterMark();

// A test hook: switched off, nothing is reset or read and every mark is unknown, as on
// a kernel that keeps none.
void SetKernelMemoryMarksEnabled(bool enabled);
