/*
 * Checks how the address space budget is parsed, chosen by default and applied as the process's
 * RLIMIT_AS, and how usage is measured against it. Expected values come from sources independent
 * of the tested functions: /proc/meminfo, getrlimit and a mapping of known size. The limit and the
 * environment variable belong to the whole process, so a test that changes them either puts them
 * back or works in a child process. Builds with AddressSanitizer skip the tests that need a budget
 * in force.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <sys/resource.h>

#include "platform/AddressSpace.h"
#include "platform/Errors.h"
#include "platform/OptimisationBarrier.h"
#include "platform/Sanitizer.h"
#include "tests/support/TestSupport.h"

TEST(AddressSpace, ParsesBudgets) {
  struct Case { const char* text; std::optional<std::uint64_t> bytes; };
  // Suffixes count in powers of 1024, and "unlimited" is a value of its own, distinct from the
  // empty result of a refused text. The last entry exceeds the 64-bit maximum of about 1.8e19 and
  // must be refused, not wrapped.
  const Case cases[] = {
      {"64G", 64ull << 30}, {"256M", 256ull << 20}, {"2GiB", 2ull << 30}, {"512k", 512ull << 10},
      {"1048576", 1048576}, {"unlimited", UINT64_MAX}, {"", std::nullopt}, {"G", std::nullopt},
      {"12X", std::nullopt}, {"0", std::nullopt}, {"-1G", std::nullopt}, {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseAddressSpaceBudget(c.text), c.bytes) << c.text;
}

// Half of the memory the kernel reports, swap not counted, at most 64 GiB.
TEST(AddressSpace, DefaultBudgetIsHalfOfThePhysicalMemoryAtMost64GiB) {
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  std::uint64_t totalKB = 0;
  while (meminfo >> name && name != "MemTotal:") meminfo.ignore(1 << 10, '\n');
  // Without a MemTotal line this read fails and totalKB stays 0, which the assertion below
  // catches.
  meminfo >> totalKB;
  ASSERT_GT(totalKB, 0u);
  // With 16 GiB reported the budget is 8 GiB; with 256 GiB the half would be 128 GiB and the cap
  // of 64 GiB applies.
  const std::uint64_t expected = std::min<std::uint64_t>(totalKB * 1024 / 2, 64ull << 30);
  EXPECT_NEAR(static_cast<double>(DefaultAddressSpaceBudget()), static_cast<double>(expected), 4096.0);
}

TEST(AddressSpace, DefaultBudgetIsInForceAndUsageMovesWithMappings) {
  if (AddressSanitizerBuild) GTEST_SKIP() << "an AddressSanitizer build sets no budget";
  EXPECT_EQ(AddressSpaceBudgetBytes(), DefaultAddressSpaceBudget());
  EXPECT_LE(DefaultAddressSpaceBudget(), MaximumDefaultAddressSpaceBudget);
  // Holds only on a machine with at least 2 GiB of memory, as the default is half of it.
  EXPECT_GE(DefaultAddressSpaceBudget(), 1ull << 30);
  const std::uint64_t before = AddressSpaceInUseBytes();
  const std::uint64_t available = AvailableAddressSpaceBytes();
  // The two figures are read one after the other, so 64 MiB of slack allows for mappings that
  // change in between.
  EXPECT_LE(available + before, DefaultAddressSpaceBudget() + (64u << 20));
  void* big = std::malloc(256u << 20);  // mmapped by glibc
  ASSERT_NE(big, nullptr);
  // Keeps the compiler from dropping the otherwise unused block, without which usage would not
  // move.
  KeepWrites(big);
  const std::uint64_t during = AddressSpaceInUseBytes();
  std::free(big);
  EXPECT_GE(during, before + (256u << 20));
  const TMemorySample sample = SampleMemory();
  EXPECT_GT(sample.ResidentKB, 0u);
  EXPECT_GE(sample.AddressSpaceKB, sample.ResidentKB);
}

// The shadow memory of AddressSanitizer is mapped before main and is larger than any
// budget: such a build checks the setting and leaves the limit as it found it.
TEST(AddressSpace, AnAddressSanitizerBuildChecksTheSettingButSetsNoLimit) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
  const char* saved = std::getenv("QUILLBAR_ADDRESS_SPACE");
  // Copied, because the setenv calls below may invalidate the pointer that getenv returned.
  const std::string old = saved ? saved : "";
  setenv("QUILLBAR_ADDRESS_SPACE", "two", 1);
  // An unreadable setting is refused in both kinds of build, before the limit matters.
  EXPECT_THROW(ApplyAddressSpaceBudget(), EQuillbarError);
  setenv("QUILLBAR_ADDRESS_SPACE", "16G", 1);
  ApplyAddressSpaceBudget();
  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &after), 0);
  if (AddressSanitizerBuild) EXPECT_EQ(after.rlim_cur, before.rlim_cur);
  else EXPECT_EQ(after.rlim_cur, 16ull << 30);
  setrlimit(RLIMIT_AS, &before);
  if (saved) setenv("QUILLBAR_ADDRESS_SPACE", old.c_str(), 1);
  else unsetenv("QUILLBAR_ADDRESS_SPACE");
}

// A hard limit that the caller set (ulimit -v) bounds the budget: a larger budget, or
// none, becomes that limit instead of a refused setrlimit that would fail every child.
TEST(AddressSpace, AHardLimitOfTheCallerBoundsTheBudget) {
  if (AddressSanitizerBuild) GTEST_SKIP() << "an AddressSanitizer build sets no budget";
  constexpr std::uint64_t hard = 16ull << 30;
  for (const char* setting : {"unlimited", "32G", "8G"}) {
    // A process without privileges cannot raise its hard limit again, so each setting is tried in
    // a child and the test process keeps its own limits.
    RunInChildrenTogether(1, [setting](int) {
      const rlimit lowered{hard, hard};
      if (setrlimit(RLIMIT_AS, &lowered) != 0) throw std::runtime_error("cannot lower the hard limit");
      setenv("QUILLBAR_ADDRESS_SPACE", setting, 1);
      ApplyAddressSpaceBudget();
      rlimit after{};
      getrlimit(RLIMIT_AS, &after);
      // Only "8G" lies below the hard limit of 16 GiB and is taken as it is; "32G" and "unlimited"
      // both end at 16 GiB.
      const std::uint64_t wanted = std::string(setting) == "8G" ? 8ull << 30 : hard;
      // The hard limit must stay as the caller set it; the budget moves the soft limit alone.
      if (after.rlim_cur != wanted || after.rlim_max != hard)
        throw std::runtime_error(std::string(setting) + ": limit " + std::to_string(after.rlim_cur) + " of " +
                                 std::to_string(after.rlim_max));
    });
  }
}
