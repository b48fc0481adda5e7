// The kernel's high-water marks: parsing the status text, and a real reset and read
// around memory that is touched and given back between two reads.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <string>

#include "platform/KernelMemoryMarks.h"
#include "platform/OptimisationBarrier.h"
#include "platform/Sanitizer.h"

TEST(KernelMemoryMarks, ParsesTheStatusLinesThatAreThere) {
  const std::string full = "Name:\tx\nVmPeak:\t   3060 kB\nVmSize:\t    3000 kB\nVmLck:\t0 kB\nVmHWM:\t    1672 kB\n";
  struct TCase {
    std::string text;
    bool addressSpace, resident;
    std::uint64_t peak, size, hwm;
  };
  const TCase cases[] = {
      {full, true, true, 3060, 3000, 1672},
      // A kernel without the resident mark still gives the address-space one.
      {"VmPeak:\t10 kB\nVmSize:\t9 kB\nVmRSS:\t5 kB\n", true, false, 10, 9, 0},
      // A name must start its line; a field without a number is unknown.
      {"xVmPeak:\t10 kB\nVmSize:\t9 kB\nVmHWM:\tkB\n", false, false, 0, 9, 0},
      // The order of the lines does not matter, nor a last line without its end.
      {"VmHWM: 16 kB\nVmSize: 9 kB\nVmPeak: 10 kB", true, true, 10, 9, 16},
      {"", false, false, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    const TKernelMemoryMarks marks = ParseKernelMemoryMarks(c.text.data(), c.text.size());
    EXPECT_EQ(marks.AddressSpaceKnown, c.addressSpace) << c.text;
    EXPECT_EQ(marks.ResidentKnown, c.resident) << c.text;
    if (c.addressSpace) {
      EXPECT_EQ(marks.PeakAddressSpaceKB, c.peak) << c.text;
    }
    EXPECT_EQ(marks.AddressSpaceKB, c.size) << c.text;
    EXPECT_EQ(marks.PeakResidentKB, c.hwm) << c.text;
  }
}

// 64 MiB touched and unmapped between two reads show in both marks; after a reset the
// resident mark is back near the resident set of now.
TEST(KernelMemoryMarks, SeeTouchedMemoryThatIsGoneAgainAndTheResidentMarkResets) {
  if (AddressSanitizerBuild) GTEST_SKIP() << "the sanitizer's shadow memory moves both marks";
  constexpr std::size_t Size = std::size_t{64} << 20;
  ASSERT_TRUE(ResetResidentHighWaterMark());
  const TKernelMemoryMarks before = ReadKernelMemoryMarks();
  ASSERT_TRUE(before.AddressSpaceKnown && before.ResidentKnown);
  void* block = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(block, MAP_FAILED);
  std::memset(block, 1, Size);
  KeepWrites(block);
  munmap(block, Size);
  const TKernelMemoryMarks after = ReadKernelMemoryMarks();
  // The kernel's resident counters are per processor and read approximately: a
  // slack of 1 MiB.
  EXPECT_GE(after.PeakResidentKB, before.PeakResidentKB + (Size >> 10) - 1024);
  EXPECT_GE(after.PeakAddressSpaceKB, before.AddressSpaceKB + (Size >> 10));
  ASSERT_TRUE(ResetResidentHighWaterMark());
  EXPECT_LT(ReadKernelMemoryMarks().PeakResidentKB, after.PeakResidentKB - (Size >> 11));
}

TEST(KernelMemoryMarks, SwitchedOffTheyAreUnknownAndNothingIsReset) {
  SetKernelMemoryMarksEnabled(false);
  const TKernelMemoryMarks marks = ReadKernelMemoryMarks();
  const bool reset = ResetResidentHighWaterMark();
  SetKernelMemoryMarksEnabled(true);
  EXPECT_FALSE(marks.AddressSpaceKnown);
  EXPECT_FALSE(marks.ResidentKnown);
  EXPECT_FALSE(reset);
}
