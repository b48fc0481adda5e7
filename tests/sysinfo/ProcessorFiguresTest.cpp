// The processor line, the XML fragment and the processor counts from the register
// values of a fake identification instruction.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "sysinfo/SystemInfoUnit.h"

namespace {

// A processor that answers the leaves it was given and zeros for every other one,
// and remembers which leaves were asked.
struct TFakeProcessor {
  std::map<std::uint32_t, TCpuidRegisters> Leaves;
  // Mutable because Cpuid is const, while the function it returns logs each question here.
  mutable std::vector<std::uint32_t> Asked;

  // The returned function points back to this object and must not outlive it. A temporary fake
  // works only within the one full expression that uses it. The sub-leaf is ignored.
  TCpuidFunction Cpuid() const {
    return [this](std::uint32_t leaf, std::uint32_t subLeaf) {
      // Logged before the lookup, so a leaf that was never set up shows as asked too.
      Asked.push_back(leaf);
      auto it = Leaves.find(leaf);
      return it == Leaves.end() ? TCpuidRegisters{} : it->second;
    };
  }
  bool WasAsked(std::uint32_t leaf) const {
    for (std::uint32_t asked : Asked)
      if (asked == leaf) return true;
    return false;
  }
};

// Copies the bytes in memory order, which on a little-endian processor puts the first character in
// the lowest byte, as the instruction does. Needs four readable characters.
std::uint32_t Chars(const char* four) {
  std::uint32_t value;
  std::memcpy(&value, four, 4);
  return value;
}

// Leaf 0: highest leaf and the vendor in EBX, EDX, ECX.
TCpuidRegisters VendorLeaf(std::uint32_t highestLeaf, const char* vendor) {
  // The registers are listed as EAX, EBX, ECX, EDX, but the text runs through EBX, EDX, ECX.
  // "GenuineIntel" is therefore stored as "Genu", "ntel", "ineI".
  return {highestLeaf, Chars(vendor), Chars(vendor + 8), Chars(vendor + 4)};
}

std::uint32_t Signature(std::uint32_t type, std::uint32_t family, std::uint32_t model, std::uint32_t stepping,
                        std::uint32_t extendedFamily = 0, std::uint32_t extendedModel = 0) {
  // Packs the fields as leaf 1 returns them in EAX: family 15, model 2, stepping 9 and extended
  // family 1 give 0x100f29. The fields are not masked, so a value too large for its place would
  // spill into the next.
  return extendedFamily << 20 | extendedModel << 16 | type << 12 | family << 8 | model << 4 | stepping;
}

// Leaves 0x80000002 to 0x80000004 holding a brand text padded with zeros to 48 characters.
void SetBrand(TFakeProcessor& cpu, const std::string& brand) {
  char chars[48] = {};
  std::memcpy(chars, brand.data(), std::min<std::size_t>(brand.size(), 48));
  // Announces 0x80000004 as the highest extended leaf; with a lower one the brand is not read.
  cpu.Leaves[0x80000000] = {0x80000004, 0, 0, 0};
  // Each leaf carries 16 characters, so 0x80000003 holds characters 16 to 31.
  for (int i = 0; i < 3; ++i)
    cpu.Leaves[0x80000002 + i] = {Chars(chars + 16 * i), Chars(chars + 16 * i + 4), Chars(chars + 16 * i + 8),
                                  Chars(chars + 16 * i + 12)};
}

constexpr std::uint32_t MultiThreadingBit = 1u << 28;

TFakeProcessor IntelProcessor(std::uint32_t highestLeaf, std::uint32_t signature) {
  TFakeProcessor cpu;
  cpu.Leaves[0] = VendorLeaf(highestLeaf, "GenuineIntel");
  cpu.Leaves[1] = {signature, 0, 0, 0};
  return cpu;
}

// One logical processor adds no count suffix, which keeps the expected lines short.
const TProcessorCounts OneProcessor{1, 1, 1};

}  // namespace

// ---- Identification and the processor line ------------------------------------------

TEST(ProcessorLine, FamilyFifteenPutsTheExtendedFieldsInFront) {
  // Base family 15 with extended family 1 gives 15 + 16 * 1 = 31, printed as 01f in the line.
  TFakeProcessor cpu = IntelProcessor(2, Signature(0, 15, 2, 9, 1, 0));
  SetBrand(cpu, "  Intel(R) Test CPU 3.00GHz");
  const TProcessorIdentity identity = IdentifyProcessor(cpu.Cpuid());
  EXPECT_EQ(identity.Family, 31u);
  EXPECT_EQ(identity.Model, 2u);
  const TProcessorCounts counts{2, 2, 1};
  const std::string line =
      "Intel(R) Test CPU 3.00GHz (GenuineIntel, type 0, family 01f, model 02, stepping 9), 2999.9 MHz"
      ", 2 logical CPUs, 1 physical CPUs";
  // The line drops the brand's leading blanks and rounds to 2999.9 MHz, while the fragment further
  // down keeps the blanks and four decimals.
  EXPECT_EQ(FormatProcessorLine(identity, 2999876543.21, counts), line);
  EXPECT_EQ(FormatFamilyInDecimal(identity),
            "Family 16 in decimal (the line's family 01f, the fragment's family=\"31\", is the extended family 01 in "
            "front of the base family f)");
  EXPECT_EQ(FormatProcessorXml(identity, 2999876543.21, counts),
            "<cpu infocount=\"2\" type=\"0\" family=\"31\" model=\"2\" stepping=\"9\" mhz=\"2999.8765\" "
            "vendor=\"GenuineIntel\" brand=\"  Intel(R) Test CPU 3.00GHz\" cpucount=\"2, 2, 1\">" +
                line + "</cpu>");
}

TEST(ProcessorLine, OtherFamiliesIgnoreTheExtendedFields) {
  // Extended family 3 and extended model 9 are set but must leave no trace, because the base
  // family is 6. Model and stepping appear as e and a in the line and as 14 and 10 in the
  // fragment.
  TFakeProcessor cpu = IntelProcessor(0xd, Signature(1, 6, 0xe, 0xa, 3, 9));
  SetBrand(cpu, "Brand");
  const TProcessorIdentity identity = IdentifyProcessor(cpu.Cpuid());
  EXPECT_EQ(FormatProcessorLine(identity, 1e9, OneProcessor),
            "Brand (GenuineIntel, type 1, family 6, model e, stepping a), 1000.0 MHz");
  EXPECT_EQ(FormatFamilyInDecimal(identity), "Family 6 in decimal");
  EXPECT_NE(FormatProcessorXml(identity, 1e9, OneProcessor).find("type=\"1\" family=\"6\" model=\"14\" stepping=\"10\""),
            std::string::npos);
}

TEST(ProcessorLine, BrandEndsAtTheFirstZeroAndKeepsTrailingBlanks) {
  TFakeProcessor cpu = IntelProcessor(1, Signature(0, 6, 8, 3));
  // The length of 20 is given because the text contains a zero character, where construction from
  // the bare literal would stop.
  SetBrand(cpu, std::string("   Fast CPU  \0hidden", 20));
  const TProcessorIdentity identity = IdentifyProcessor(cpu.Cpuid());
  EXPECT_EQ(identity.Brand, "   Fast CPU  ");
  // Three blanks stand before the bracket: two belong to the brand and one separates.
  EXPECT_EQ(FormatProcessorLine(identity, 5e8, OneProcessor),
            "Fast CPU   (GenuineIntel, type 0, family 6, model 8, stepping 3), 500.0 MHz");
  EXPECT_NE(FormatProcessorXml(identity, 5e8, OneProcessor).find("brand=\"   Fast CPU  \""), std::string::npos);
}

TEST(ProcessorLine, FullFortyEightCharacterBrand) {
  TFakeProcessor cpu = IntelProcessor(1, Signature(0, 6, 8, 3));
  // Fills the three leaves to the last byte, so no zero ends the text and the reader has to stop
  // at 48 by itself.
  const std::string brand = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuv";
  ASSERT_EQ(brand.size(), 48u);
  SetBrand(cpu, brand);
  EXPECT_EQ(IdentifyProcessor(cpu.Cpuid()).Brand, brand);
}

TEST(ProcessorLine, WithoutBrandLeavesTheLegacyNameStandsInFront) {
  TFakeProcessor cpu = IntelProcessor(2, Signature(0, 6, 8, 3));
  // One leaf short of the three the brand needs, so the name comes from the table for vendor,
  // family and model instead.
  cpu.Leaves[0x80000000] = {0x80000003, 0, 0, 0};
  cpu.Leaves[0x80000002] = {Chars("Nope"), 0, 0, 0};  // present but not enough leaves: unused
  const TProcessorIdentity identity = IdentifyProcessor(cpu.Cpuid());
  EXPECT_FALSE(identity.HasBrand);
  EXPECT_EQ(FormatProcessorLine(identity, 8e8, OneProcessor),
            "Intel Pentium III [Coppermine] (GenuineIntel, type 0, family 6, model 8, stepping 3), 800.0 MHz");
  EXPECT_NE(FormatProcessorXml(identity, 8e8, OneProcessor).find("brand=\"\""), std::string::npos);
}

TEST(ProcessorLine, AProcessorMissingFromTheTableHasNoName) {
  for (const char* vendor : {"GenuineIntel", "CentaurHauls"}) {
    TFakeProcessor cpu;
    cpu.Leaves[0] = VendorLeaf(1, vendor);
    cpu.Leaves[1] = {Signature(0, 6, 12, 1), 0, 0, 0};
    // With neither a brand nor a table name the vendor opens the line, and the brackets are
    // dropped.
    EXPECT_EQ(FormatProcessorLine(IdentifyProcessor(cpu.Cpuid()), 1e9, OneProcessor),
              std::string(vendor) + ", type 0, family 6, model c, stepping 1, 1000.0 MHz");
  }
}

TEST(ProcessorLine, HighestLeafZeroGivesNoProcessorText) {
  // The signature has type 2, family 6 and a brand is present, yet with highest leaf 0 none of it
  // may show up.
  TFakeProcessor cpu = IntelProcessor(0, Signature(2, 6, 8, 3));
  SetBrand(cpu, "Never read");
  const TProcessorIdentity identity = IdentifyProcessor(cpu.Cpuid());
  EXPECT_FALSE(cpu.WasAsked(1));
  // The processor text is empty, so the line opens with the comma that precedes the clock rate.
  EXPECT_EQ(FormatProcessorLine(identity, 1234567890, TProcessorCounts{4, 1, 1}), ", 1234.6 MHz, 4 physical CPUs");
  EXPECT_EQ(FormatFamilyInDecimal(identity), "");
  // The vendor still appears because leaf 0 itself delivers it; the numbers that leaf 1 would give
  // stay 0.
  EXPECT_EQ(FormatProcessorXml(identity, 1234567890, OneProcessor),
            "<cpu infocount=\"0\" type=\"0\" family=\"0\" model=\"0\" stepping=\"0\" mhz=\"1234.5679\" "
            "vendor=\"GenuineIntel\" brand=\"\" cpucount=\"1, 1, 1\">, 1234.6 MHz</cpu>");
}

TEST(ProcessorLine, DecimalSeparatorOnlyInTheClockRate) {
  TFakeProcessor cpu = IntelProcessor(1, Signature(0, 6, 8, 3));
  SetBrand(cpu, "CPU @ 3.00GHz");
  // The given separator goes into the rate alone, and the point in the brand's "3.00" remains.
  // 2999.96 MHz rounds up to 3000,0.
  EXPECT_EQ(FormatProcessorLine(IdentifyProcessor(cpu.Cpuid()), 2999960000, OneProcessor, ','),
            "CPU @ 3.00GHz (GenuineIntel, type 0, family 6, model 8, stepping 3), 3000,0 MHz");
}

struct TSuffixCase {
  TProcessorCounts Counts;
  const char* Suffix;
};

void PrintTo(const TSuffixCase& c, std::ostream* os) {
  *os << c.Counts.LogicalCount << " logical, " << c.Counts.ThreadsPerCore << " per core, "
      << c.Counts.CoresPerPackage << " per package";
}

class ProcessorCountSuffix : public testing::TestWithParam<TSuffixCase> {};

TEST_P(ProcessorCountSuffix, FollowsTheCounts) {
  TFakeProcessor cpu;  // highest leaf 0: the line is only clock rate and suffix
  const TProcessorIdentity identity = IdentifyProcessor(cpu.Cpuid());
  EXPECT_EQ(FormatProcessorLine(identity, 1e9, GetParam().Counts), std::string(", 1000.0 MHz") + GetParam().Suffix);
}

// Cores are logical processors divided by threads per core, and packages are cores divided by
// cores per package: 16, 2, 4 gives 8 cores in 2 packages. A level is named only when it differs
// from the one below, and a single logical processor gets no suffix whatever the other two say.
INSTANTIATE_TEST_SUITE_P(
    Counts, ProcessorCountSuffix,
    testing::Values(TSuffixCase{{1, 1, 1}, ""}, TSuffixCase{{1, 2, 4}, ""},
                    TSuffixCase{{2, 2, 1}, ", 2 logical CPUs, 1 physical CPUs"},
                    TSuffixCase{{2, 1, 1}, ", 2 physical CPUs"},
                    TSuffixCase{{15, 1, 15}, ", 15 CPU cores, 1 physical CPUs"},
                    TSuffixCase{{16, 2, 4}, ", 16 logical CPUs, 8 CPU cores, 2 physical CPUs"}));

// ---- Legacy names ------------------------------------------------------------------------

struct TLegacyCase {
  const char* Vendor;
  std::uint32_t Family;
  std::uint32_t Model;
  const char* Name;
};

void PrintTo(const TLegacyCase& c, std::ostream* os) {
  *os << c.Vendor << " family " << c.Family << " model " << c.Model;
}

class LegacyName : public testing::TestWithParam<TLegacyCase> {};

TEST_P(LegacyName, FromVendorFamilyAndModel) {
  EXPECT_EQ(LegacyProcessorName(GetParam().Vendor, GetParam().Family, GetParam().Model), GetParam().Name);
}

// An empty name means the table has no entry. The family is the combined one, so 31 does not find
// the entries of family 15, and the vendor must match in case.
INSTANTIATE_TEST_SUITE_P(
    Table, LegacyName,
    testing::Values(TLegacyCase{"GenuineIntel", 4, 0, "Intel 486 DX"}, TLegacyCase{"GenuineIntel", 4, 1, "Intel 486 DX"},
                    TLegacyCase{"GenuineIntel", 4, 6, ""}, TLegacyCase{"GenuineIntel", 5, 2, "Intel Pentium"},
                    TLegacyCase{"GenuineIntel", 5, 3, ""}, TLegacyCase{"GenuineIntel", 6, 15, "Intel Core 2 [Conroe]"},
                    TLegacyCase{"GenuineIntel", 15, 4, "Pentium 4 [Prescott]"}, TLegacyCase{"GenuineIntel", 15, 5, ""},
                    TLegacyCase{"GenuineIntel", 31, 2, ""}, TLegacyCase{"AuthenticAMD", 4, 15, "AMD Am5x86-WB"},
                    TLegacyCase{"AuthenticAMD", 5, 3, "AMD K5"}, TLegacyCase{"AuthenticAMD", 5, 4, ""},
                    TLegacyCase{"AuthenticAMD", 5, 13, "AMD K6-2+ / K6-III+"}, TLegacyCase{"AuthenticAMD", 6, 5, ""},
                    TLegacyCase{"AuthenticAMD", 15, 5, "AMD Athlon 64 FX / Opteron"},
                    TLegacyCase{"AuthenticAMD", 4, 0, ""}, TLegacyCase{"CyrixInstead", 5, 2, ""},
                    TLegacyCase{"genuineintel", 5, 2, ""}));

// ---- Processor counts --------------------------------------------------------------------

namespace {

// Counts with a fake processor; the APIC answer is given, and its calls are counted.
struct TCountRun {
  TProcessorCounts Counts;
  int ApicQuestions = 0;
  // The counts as they stood when the question was asked, before an even answer resets the threads
  // to one.
  TProcessorCounts AskedWith;
};

TCountRun Count(const TFakeProcessor& cpu, std::uint32_t logical, bool oddApicId) {
  TCountRun run;
  // The callback writes into run through a reference, so it may be called only while this function
  // is running.
  run.Counts = CountProcessors(cpu.Cpuid(), logical, [&](const TProcessorCounts& counts) {
    ++run.ApicQuestions;
    run.AskedWith = counts;
    return oddApicId;
  });
  return run;
}

TFakeProcessor WithLeaf1(const char* vendor, std::uint32_t highestLeaf, std::uint32_t logicalPerPackage,
                         bool multiThreading) {
  TFakeProcessor cpu;
  cpu.Leaves[0] = VendorLeaf(highestLeaf, vendor);
  // The logical count sits in bits 16 to 23 of EBX. The top byte is filled with AB so that a
  // reader that does not mask it off gets a wrong count.
  cpu.Leaves[1] = {0, logicalPerPackage << 16 | 0xAB000000u, 0, multiThreading ? MultiThreadingBit : 0};
  return cpu;
}

void ExpectCounts(const TProcessorCounts& actual, TProcessorCounts expected) {
  EXPECT_EQ(actual.LogicalCount, expected.LogicalCount);
  EXPECT_EQ(actual.ThreadsPerCore, expected.ThreadsPerCore);
  EXPECT_EQ(actual.CoresPerPackage, expected.CoresPerPackage);
}

}  // namespace

TEST(CountProcessors, IntelCoresFromLeafFourThreadsFromLeafOne) {
  TFakeProcessor cpu = WithLeaf1("GenuineIntel", 0xb, 16, true);
  // The bits from 26 up hold cores minus one, so 3 means 4 cores; the low bits are filler to be
  // ignored. Leaf 1 reports 16 logical processors per package, and 16 / 4 gives 4 threads per
  // core.
  cpu.Leaves[4] = {3u << 26 | 0x1f, 0, 0, 0};
  const TCountRun odd = Count(cpu, 16, true);
  ExpectCounts(odd.Counts, {16, 4, 4});
  EXPECT_EQ(odd.ApicQuestions, 1);
  ExpectCounts(odd.AskedWith, {16, 4, 4});
  // Hardware threads reported but every APIC identifier even: threads are off.
  const TCountRun even = Count(cpu, 16, false);
  ExpectCounts(even.Counts, {16, 1, 4});
  // The identity of an empty fake adds no processor text, leaving only rate and counts. With
  // threads at 1 the 16 logical processors count as cores, and 16 / 4 makes 4 packages.
  EXPECT_EQ(FormatProcessorLine(IdentifyProcessor(TFakeProcessor().Cpuid()), 1e9, even.Counts),
            ", 1000.0 MHz, 16 CPU cores, 4 physical CPUs");
}

TEST(CountProcessors, TwoLogicalWithThreadsAndOneCore) {
  // The highest leaf is 2, so leaf 4 is out of reach and the package counts as one core; both
  // logical processors are then its threads.
  const TCountRun run = Count(WithLeaf1("GenuineIntel", 2, 2, true), 2, true);
  ExpectCounts(run.Counts, {2, 2, 1});
  EXPECT_EQ(FormatProcessorLine(IdentifyProcessor(TFakeProcessor().Cpuid()), 1e9, run.Counts),
            ", 1000.0 MHz, 2 logical CPUs, 1 physical CPUs");
}

TEST(CountProcessors, ThreadsReportedButAllApicIdsEven) {
  // The same processor as in the test above; the even identifiers alone turn its two threads into
  // two physical processors.
  const TCountRun run = Count(WithLeaf1("GenuineIntel", 2, 2, true), 2, false);
  EXPECT_EQ(run.ApicQuestions, 1);
  ExpectCounts(run.Counts, {2, 1, 1});
  EXPECT_EQ(FormatProcessorLine(IdentifyProcessor(TFakeProcessor().Cpuid()), 1e9, run.Counts),
            ", 1000.0 MHz, 2 physical CPUs");
}

TEST(CountProcessors, NoMultiThreadingBitOrNoLogicalCountKeepsOneThread) {
  TFakeProcessor noBit = WithLeaf1("GenuineIntel", 4, 8, false);
  // The cores are still read from leaf 4, 7 + 1 = 8, although the bit is missing; only the thread
  // count stays at 1.
  noBit.Leaves[4] = {7u << 26, 0, 0, 0};
  const TCountRun a = Count(noBit, 8, true);
  ExpectCounts(a.Counts, {8, 1, 8});
  EXPECT_EQ(a.ApicQuestions, 0);
  // The bit is set, but a count of 0 per package gives nothing to divide. Leaf 4 answers zeros,
  // which means 0 + 1 = 1 core.
  const TCountRun b = Count(WithLeaf1("GenuineIntel", 4, 0, true), 8, true);
  ExpectCounts(b.Counts, {8, 1, 1});
  EXPECT_EQ(b.ApicQuestions, 0);
}

TEST(CountProcessors, ThreadsPerCoreIsAtLeastOne) {
  TFakeProcessor cpu = WithLeaf1("GenuineIntel", 4, 2, true);
  // Two logical processors over 4 cores is 0 in whole numbers and must be raised to 1, since later
  // divisions use it. One thread also makes the APIC question needless.
  cpu.Leaves[4] = {3u << 26, 0, 0, 0};
  const TCountRun run = Count(cpu, 4, true);
  ExpectCounts(run.Counts, {4, 1, 4});
  EXPECT_EQ(run.ApicQuestions, 0);
}

TEST(CountProcessors, HighestLeafZeroAsksNothingMore) {
  TFakeProcessor cpu = WithLeaf1("GenuineIntel", 0, 8, true);
  cpu.Leaves[4] = {7u << 26, 0, 0, 0};
  const TCountRun run = Count(cpu, 6, true);
  ExpectCounts(run.Counts, {6, 1, 1});
  // Leaves 1 and 4 hold usable counts here, so the exact list of questions shows that they were
  // not consulted.
  EXPECT_EQ(cpu.Asked, std::vector<std::uint32_t>{0});
}

TEST(CountProcessors, AmdCoresFromTheExtendedLeafNotLeafFour) {
  TFakeProcessor cpu = WithLeaf1("AuthenticAMD", 0x10, 16, true);
  // Leaf 4 claims 16 cores as a decoy; for this vendor the count comes from 0x80000008.
  cpu.Leaves[4] = {15u << 26, 0, 0, 0};
  cpu.Leaves[0x80000000] = {0x80000008, 0, 0, 0};
  // The low byte 7 means 8 cores, and the set bits above it must be masked off. 16 / 8 then gives
  // 2 threads per core.
  cpu.Leaves[0x80000008] = {0, 0, 0xF007, 0};  // bits 0 to 7: cores - 1
  const TCountRun run = Count(cpu, 16, true);
  ExpectCounts(run.Counts, {16, 2, 8});
  EXPECT_FALSE(cpu.WasAsked(4));
  ExpectCounts(Count(cpu, 16, false).Counts, {16, 1, 8});
}

TEST(CountProcessors, AmdOneThreadPerCoreAsksNoApicIds) {
  TFakeProcessor cpu = WithLeaf1("AuthenticAMD", 0x10, 15, true);
  cpu.Leaves[0x80000000] = {0x80000008, 0, 0, 0};
  // 14 + 1 = 15 cores for 15 logical processors leaves one thread each, so there is nothing for
  // the APIC identifiers to decide.
  cpu.Leaves[0x80000008] = {0, 0, 14, 0};
  const TCountRun run = Count(cpu, 15, true);
  ExpectCounts(run.Counts, {15, 1, 15});
  EXPECT_EQ(run.ApicQuestions, 0);
}

TEST(CountProcessors, AmdWithoutTheExtendedLeafStopsWithOneThread) {
  TFakeProcessor cpu = WithLeaf1("AuthenticAMD", 1, 2, true);
  // The highest extended leaf is one below the leaf with the core count. The 2 logical processors
  // per package from leaf 1 are then not taken for threads either.
  cpu.Leaves[0x80000000] = {0x80000007, 0, 0, 0};
  cpu.Leaves[0x80000008] = {0, 0, 0, 0};
  const TCountRun run = Count(cpu, 2, true);
  ExpectCounts(run.Counts, {2, 1, 1});
  EXPECT_EQ(run.ApicQuestions, 0);
  EXPECT_FALSE(cpu.WasAsked(0x80000008));
}

TEST(CountProcessors, AmdStopsAtTheSameLeafOneChecks) {
  TFakeProcessor noBit = WithLeaf1("AuthenticAMD", 1, 2, false);
  noBit.Leaves[0x80000000] = {0x80000008, 0, 0, 0};
  // Would mean 2 cores if it were read. Unlike the Intel path, which reads leaf 4 even without the
  // bit, this one stops first and keeps one core.
  noBit.Leaves[0x80000008] = {0, 0, 1, 0};
  ExpectCounts(Count(noBit, 2, true).Counts, {2, 1, 1});
  EXPECT_FALSE(noBit.WasAsked(0x80000008));
  // With highest leaf 0 the count ends after the first question, before the extended leaves are
  // even asked about.
  TFakeProcessor noLeaf1 = WithLeaf1("AuthenticAMD", 0, 2, true);
  ExpectCounts(Count(noLeaf1, 2, true).Counts, {2, 1, 1});
  EXPECT_EQ(noLeaf1.Asked, std::vector<std::uint32_t>{0});
}
