// The process's address space: the budget it may use, what it uses, what is left,
// and the resident set.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// Default budget of mapped address space: half of the physical memory, at most 64 GiB,
// so that a manager that keeps what it is given back (or a benchmark that asks too much)
// ends with "Out of memory" instead of taking the machine's memory and being killed.
constexpr std::uint64_t MaximumDefaultAddressSpaceBudget = 64ull << 30;
std::uint64_t DefaultAddressSpaceBudget();

// Parses a budget such as "64G", "256M", "1048576", "unlimited"; nullopt when malformed.
// "unlimited" gives UINT64_MAX.
std::optional<std::uint64_t> ParseAddressSpaceBudget(const std::string& text);

// The budget that QUILLBAR_ADDRESS_SPACE asks for, or the default when it is not set;
// UINT64_MAX for "unlimited". Raises an error for a malformed setting.
std::uint64_t ConfiguredAddressSpaceBudget();

// Sets RLIMIT_AS to the configured budget; raises an error for a malformed setting or
// a refused limit. Only the processes that run the measured work apply it. An
// AddressSanitizer build checks the setting but sets no limit: the sanitizer's shadow
// memory alone is larger than any budget.
void ApplyAddressSpaceBudget();

// The environment entry "QUILLBAR_ADDRESS_SPACE=..." that gives a child process the
// configured budget, whether or not this process applied it.
std::string ChildAddressSpaceSetting();

// The same entry for the budget given (UINT64_MAX: "unlimited").
std::string AddressSpaceSetting(std::uint64_t budget);

// The budget in force (the soft RLIMIT_AS), in bytes; the usable user address space
// when there is no limit.
std::uint64_t AddressSpaceBudgetBytes();

// Mapped virtual address space of the process, in bytes.
std::uint64_t AddressSpaceInUseBytes();

// Budget minus space in use, never below 0.
std::uint64_t AvailableAddressSpaceBytes();

// The memory the machine can give without swapping (MemAvailable of /proc/meminfo), in
// bytes; 0 when the kernel does not tell.
std::uint64_t AvailableMemoryBytes();

// Address space in use and resident set, both in KB rounded down, from one read.
struct TMemorySample {
  std::uint64_t AddressSpaceKB;
  std::uint64_t ResidentKB;
};
TMemorySample SampleMemory();

// Address space in use, in KB rounded down (safe from any thread).
std::uint32_t GetAddressSpaceUsageKB();

// Closes the calling thread's status file; threads call it as they end.
void ReleaseThreadMemorySampler();
