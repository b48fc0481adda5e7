/*
 * Builds the text that describes the machine and the build: processor line, XML fragment, kernel
 * line and program version. Processor facts flow from CPUID registers through IdentifyProcessor
 * and CountProcessors into plain records, which the Format functions turn into text; the short
 * functions without parameters join these steps for the running machine. Because the CPUID source
 * is passed in as a function, decoding and counting also work on given register values. The one
 * lasting state is the cached clock rate. Counting may start short-lived threads pinned to single
 * processors, so it can throw when they fail or take too long.
 */
#include "sysinfo/SystemInfoUnit.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/ElfNote.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Thread.h"

namespace {

// Formats into a fixed buffer, so a result longer than 511 characters is cut there. Callers
// therefore append texts of unknown length outside this function.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, or a negative number on error. The
  // clamp turns these into at most 511 characters and into an empty string.
  return std::string(buffer, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1)));
}

// A fixed-point number, independent of the C library's locale.
std::string FixedPoint(double value, int decimals, char decimalSeparator) {
  char buffer[64];
  // to_chars always writes a point and rounds to the requested decimals: 2899.96 with one decimal
  // gives "2900.0". It writes no terminating zero, so the end comes from result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, result.ptr);
  std::replace(text.begin(), text.end(), '.', decimalSeparator);
  return text;
}

// Extracts the bits low to high, both included, shifted down to bit 0. For 0x00100800, bits 16 to
// 23 give 0x10. The field must be narrower than 32 bits, because shifting a 32-bit value by 32 is
// undefined.
std::uint32_t Bits(std::uint32_t value, int low, int high) {
  return (value >> low) & ((1u << (high - low + 1)) - 1);
}

// Register contents as the characters they hold, lowest byte first.
std::string RegisterText(std::initializer_list<std::uint32_t> registers) {
  std::string text;
  for (std::uint32_t value : registers) {
    char chars[4];
    std::memcpy(chars, &value, sizeof chars);
    // The explicit length keeps zero bytes, so every register adds exactly four characters;
    // UpToFirstZero cuts the padding afterwards where that is wanted.
    text.append(chars, sizeof chars);
  }
  return text;
}

// Without a zero, find returns npos and substr keeps the whole text.
std::string UpToFirstZero(const std::string& text) { return text.substr(0, text.find('\0')); }

}  // namespace

// ---- Program version ---------------------------------------------------------------

namespace {

// The version note that every executable carries (app/VersionNote.cpp.in).
constexpr const char* VersionNoteOwner = "QVU";
constexpr std::uint32_t VersionNoteType = 1;

}  // namespace

TFileVersion ReadFileVersion(const std::string& fileName) {
  TFileVersion version;
  const std::optional<std::string> note = ReadElfNote(fileName, VersionNoteOwner, VersionNoteType);
  // The copy below reads exactly four 32-bit numbers, so a note of another size is treated like an
  // absent one and the numeric fields stay 0.
  if (!note || note->size() != 4 * sizeof(std::uint32_t)) {
    version.Text = "No version info";
    return version;
  }
  std::uint32_t numbers[4];
  // Copied rather than cast, because the bytes of a string need not be aligned for 32-bit reads.
  // The numbers are taken in the machine's own byte order.
  std::memcpy(numbers, note->data(), sizeof numbers);
  version.Major = numbers[0];
  version.Minor = numbers[1];
  version.Release = numbers[2];
  version.Build = numbers[3];
  version.Text = Format("%u.%u.%u.%u", version.Major, version.Minor, version.Release, version.Build);
  return version;
}

std::string ProgramVersion() {
  const TFileVersion version = ReadFileVersion(ProgramPath());
  // Built from the numbers and not from Text, which carries a fourth number or the message for a
  // missing note.
  return Format("%u.%u.%u", version.Major, version.Minor, version.Release);
}

// ---- Clock rate ----------------------------------------------------------------------

namespace {

// Busy-waits (no sleeping keeps the processor at full speed) until the performance
// counter reaches target; returns the last value read.
std::int64_t WaitForPerformanceCounter(std::int64_t target) {
  std::int64_t now;
  do {
    now = QueryPerformanceCounter();
  } while (now < target);
  return now;
}

// Counts time-stamp ticks over about a quarter of a second of the performance counter and scales
// them to one second.
double MeasureClockRateOnce() {
  constexpr std::int64_t frequency = PerformanceFrequency;
  // Half a second lets the processor leave its power-saving state.
  WaitForPerformanceCounter(QueryPerformanceCounter() + frequency / 2);
  // Both ends read the performance counter first and the time stamp right after it, so the small
  // delay between the two reads largely cancels out in the differences.
  const std::int64_t c0 = QueryPerformanceCounter();
  const std::uint64_t t0 = ReadTimeStampCounter();
  const std::int64_t c1 = WaitForPerformanceCounter(c0 + frequency / 4);
  const std::uint64_t t1 = ReadTimeStampCounter();
  // 128 bits: with a nanosecond counter the 64-bit product overflows after ~10 s of ticks.
  const unsigned __int128 product = static_cast<unsigned __int128>(t1 - t0) * frequency;
  // Divides by the time that really passed, so overshooting the target does no harm. With a
  // counter of 1,000,000,000 ticks per second, 750,000,000 time-stamp ticks in 250,000,000 counter
  // ticks give 3,000,000,000 per second.
  return static_cast<double>(product) / static_cast<double>(c1 - c0);
}

}  // namespace

double MeasureClockRate() {
  // Initialisation of a local static is thread-safe: callers that arrive during the measurement
  // wait for it and then share its result.
  static const double rate = MeasureClockRateOnce();
  return rate;
}

// ---- Processor counts ----------------------------------------------------------------

namespace {

// Stores the initial APIC identifier of the processor it runs on.
class TApicIdThread : public TThread {
 public:
  TApicIdThread(int processor, std::uint32_t* slot) : TThread(true), processor_(processor), slot_(slot) {}

 protected:
  void Execute() override {
    // Must come before the CPUID instruction, which reports the identifier of whichever processor
    // executes it.
    RestrictCurrentThreadToProcessor(processor_);
    *slot_ = Bits(ExecuteCpuid(1).Ebx, 24, 31);
  }

 private:
  int processor_;
  // Points to an element of the caller's vector. Each thread has its own element, so the writes
  // need no lock.
  std::uint32_t* slot_;
};

constexpr std::uint32_t ApicIdWaitMs = 1000;

// Waits for all threads together, at most timeoutMs; false when the time ran out.
bool WaitForAllThreads(std::vector<TThread*> pending, std::uint32_t timeoutMs) {
  const std::uint32_t start = GetTickCount();
  while (!pending.empty()) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 32 ms.
    const std::uint32_t elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMs) return false;
    // Passes on just the time that is left, so that many threads finishing one after another
    // cannot stretch the total beyond timeoutMs.
    const int index = WaitForAnyThread(pending.data(), static_cast<int>(pending.size()), timeoutMs - elapsed);
    if (index < 0) return false;
    pending.erase(pending.begin() + index);
  }
  return true;
}

}  // namespace

bool HasOddApicId(const TProcessorCounts& counts) {
  const std::vector<int> processors = AllowedProcessors();
  // The process may be allowed fewer processors than are online. With a count of 0 no thread
  // starts and the answer is false.
  const std::size_t count = std::min<std::size_t>(counts.LogicalCount, processors.size());
  // Sized in full before the threads start, since they hold pointers to its elements; growing it
  // later could move them.
  std::vector<std::uint32_t> ids(count, 0);
  // Destroying a thread waits for its body, so no thread outlives the slots it writes.
  std::vector<std::unique_ptr<TApicIdThread>> threads;
  std::vector<TThread*> pending;
  threads.reserve(count);
  pending.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    threads.emplace_back(NewThread<TApicIdThread>(processors[i], &ids[i]));
    threads.back()->Resume();
    pending.push_back(threads.back().get());
  }
  if (!WaitForAllThreads(pending, ApicIdWaitMs))
    throw EOSError(ETIMEDOUT, "Waiting for the processor identification threads");
  // Checked once all threads have ended. A thread that failed before writing leaves its slot at 0,
  // which would otherwise pass for an even identifier.
  for (auto& thread : threads)
    if (thread->FatalException()) std::rethrow_exception(thread->FatalException());
  // The lowest bit of the identifier tells the two hardware threads of a core apart, so an odd one
  // shows that a second thread is in use.
  return std::any_of(ids.begin(), ids.end(), [](std::uint32_t id) { return id % 2 == 1; });
}

// Starts from one thread per core and one core per package, refines these as far as the leaves
// allow, and returns early with what is known. hasOddApicId is called only when the figures
// suggest several threads per core, which spares the pinned threads otherwise.
TProcessorCounts CountProcessors(const TCpuidFunction& cpuid, std::uint32_t logicalCount,
                                 const std::function<bool(const TProcessorCounts&)>& hasOddApicId) {
  TProcessorCounts counts;
  counts.LogicalCount = logicalCount;
  const TCpuidRegisters leaf0 = cpuid(0, 0);
  const std::uint32_t highestLeaf = leaf0.Eax;
  const bool amd = RegisterText({leaf0.Ebx, leaf0.Edx, leaf0.Ecx}) == "AuthenticAMD";
  // The field holds the number of cores minus one: 7 means 8 cores. The added 1 also keeps the
  // later divisor from being 0.
  if (!amd && highestLeaf >= 4) counts.CoresPerPackage = Bits(cpuid(4, 0).Eax, 26, 31) + 1;
  if (highestLeaf < 1) return counts;
  const TCpuidRegisters leaf1 = cpuid(1, 0);
  if (Bits(leaf1.Edx, 28, 28) == 0) return counts;  // one logical processor per package
  const std::uint32_t logicalPerPackage = Bits(leaf1.Ebx, 16, 23);
  if (logicalPerPackage == 0) return counts;
  if (amd) {
    // Leaf 0x80000000 reports the highest extended leaf, so the core count is read only where leaf
    // 0x80000008 exists.
    if (cpuid(0x80000000, 0).Eax < 0x80000008) return counts;
    counts.CoresPerPackage = Bits(cpuid(0x80000008, 0).Ecx, 0, 7) + 1;
  }
  // 16 logical processors and 8 cores per package give 2 threads per core. If the core field is
  // larger than the logical count, the integer division gives 0, and max raises it to 1 because
  // ProcessorCountSuffix divides by this value.
  counts.ThreadsPerCore = std::max<std::uint32_t>(1, logicalPerPackage / counts.CoresPerPackage);
  // Hardware threads that are reported but disabled leave every APIC identifier even.
  if (counts.ThreadsPerCore > 1 && !hasOddApicId(counts)) counts.ThreadsPerCore = 1;
  return counts;
}

TProcessorCounts CountProcessors() {
  return CountProcessors(ExecuteCpuid, OnlineProcessorCount(),
                         [](const TProcessorCounts& counts) { return HasOddApicId(counts); });
}

// ---- Processor identification and the processor line ----------------------------------

namespace {

struct TLegacyName {
  const char* Vendor;
  std::uint32_t Family;
  std::uint32_t FirstModel;
  std::uint32_t LastModel;
  const char* Name;
};

// LegacyProcessorName takes the first row that fits, with both model bounds included. Rows of
// family 15 match only when the extended family is 0, since IdentifyProcessor otherwise raises the
// family above 15.
constexpr TLegacyName LegacyNames[] = {
    {"GenuineIntel", 4, 0, 1, "Intel 486 DX"},
    {"GenuineIntel", 4, 2, 2, "Intel 486 SX"},
    {"GenuineIntel", 4, 3, 3, "Intel 486 DX/2"},
    {"GenuineIntel", 4, 4, 4, "Intel 486 SL"},
    {"GenuineIntel", 4, 5, 5, "Intel 486 SX/2"},
    {"GenuineIntel", 4, 7, 7, "Intel 486 DX/2-WB"},
    {"GenuineIntel", 4, 8, 8, "Intel 486 DX/4"},
    {"GenuineIntel", 4, 9, 9, "Intel 486 DX/4-WB"},
    {"GenuineIntel", 5, 0, 2, "Intel Pentium"},
    {"GenuineIntel", 5, 4, 4, "Intel Pentium MMX"},
    {"GenuineIntel", 5, 7, 7, "Intel Mobile Pentium"},
    {"GenuineIntel", 5, 8, 8, "Intel Mobile Pentium MMX"},
    {"GenuineIntel", 6, 1, 1, "Intel Pentium Pro"},
    {"GenuineIntel", 6, 3, 3, "Intel Pentium II [Klamath]"},
    {"GenuineIntel", 6, 5, 5, "Intel Pentium II [Deschutes]"},
    {"GenuineIntel", 6, 6, 6, "Intel Celeron [Mendocino]"},
    {"GenuineIntel", 6, 7, 7, "Intel Pentium III [Katmai]"},
    {"GenuineIntel", 6, 8, 8, "Intel Pentium III [Coppermine]"},
    {"GenuineIntel", 6, 9, 9, "Intel Pentium M [Banias]"},
    {"GenuineIntel", 6, 10, 10, "Intel Pentium III Xeon"},
    {"GenuineIntel", 6, 11, 11, "Intel Pentium III"},
    {"GenuineIntel", 6, 13, 13, "Intel Pentium M [Dothan]"},
    {"GenuineIntel", 6, 14, 14, "Intel Core [Yonah]"},
    {"GenuineIntel", 6, 15, 15, "Intel Core 2 [Conroe]"},
    {"GenuineIntel", 15, 0, 1, "Pentium 4 [Willamette]"},
    {"GenuineIntel", 15, 2, 2, "Pentium 4 [Northwood]"},
    {"GenuineIntel", 15, 3, 4, "Pentium 4 [Prescott]"},
    {"AuthenticAMD", 4, 3, 3, "AMD 486 DX/2"},
    {"AuthenticAMD", 4, 7, 7, "AMD 486 DX/2-WB"},
    {"AuthenticAMD", 4, 8, 8, "AMD 486 DX/4"},
    {"AuthenticAMD", 4, 9, 9, "AMD 486 DX/4-WB"},
    {"AuthenticAMD", 4, 14, 14, "AMD Am5x86-WT"},
    {"AuthenticAMD", 4, 15, 15, "AMD Am5x86-WB"},
    {"AuthenticAMD", 5, 0, 0, "AMD K5/SSA5"},
    {"AuthenticAMD", 5, 1, 3, "AMD K5"},
    {"AuthenticAMD", 5, 6, 7, "AMD K6"},
    {"AuthenticAMD", 5, 8, 8, "AMD K6-2"},
    {"AuthenticAMD", 5, 9, 9, "AMD K6-3"},
    {"AuthenticAMD", 5, 13, 13, "AMD K6-2+ / K6-III+"},
    {"AuthenticAMD", 6, 0, 2, "AMD Athlon"},
    {"AuthenticAMD", 6, 3, 3, "AMD Duron"},
    {"AuthenticAMD", 6, 4, 4, "AMD Athlon [Thunderbird]"},
    {"AuthenticAMD", 6, 6, 6, "AMD Athlon [Palamino]"},
    {"AuthenticAMD", 6, 7, 7, "AMD Duron [Morgan]"},
    {"AuthenticAMD", 6, 8, 8, "AMD Athlon [Thoroughbred]"},
    {"AuthenticAMD", 6, 10, 10, "AMD Athlon [Barton]"},
    {"AuthenticAMD", 15, 4, 4, "AMD Athlon 64"},
    {"AuthenticAMD", 15, 5, 5, "AMD Athlon 64 FX / Opteron"},
};

// After the adjustment only base family 15 gives a family of 15 or more.
bool HasExtendedSignature(const TProcessorIdentity& identity) { return identity.Family >= 15; }

// Vendor and signature, with the brand or legacy name in front; empty without leaf 1.
std::string ProcessorText(const TProcessorIdentity& identity) {
  if (identity.HighestLeaf < 1) return {};
  // The precisions set the minimum number of hexadecimal digits. Family 191 with the extended
  // format prints as "0bf"; smaller families need a single digit.
  const char* format = HasExtendedSignature(identity) ? "%s, type %.1x, family %.3x, model %.2x, stepping %.1x"
                                                      : "%s, type %.1x, family %.1x, model %.1x, stepping %.1x";
  std::string text =
      Format(format, identity.Vendor.c_str(), identity.Type, identity.Family, identity.Model, identity.Stepping);
  std::string name;
  // Leading spaces of the brand are dropped. For a blank brand find_first_not_of returns npos, and
  // min reduces it to the size, because substr throws for a start beyond the end.
  if (identity.HasBrand)
    name = identity.Brand.substr(std::min(identity.Brand.find_first_not_of(' '), identity.Brand.size()));
  else
    name = LegacyProcessorName(identity.Vendor, identity.Family, identity.Model);
  if (identity.HasBrand || !name.empty()) text = name + " (" + text + ")";
  return text;
}

// Derives the totals from the logical count: 16 logical processors with 2 threads per core and 8
// cores per package give ", 16 logical CPUs, 8 CPU cores, 1 physical CPUs".
std::string ProcessorCountSuffix(const TProcessorCounts& counts) {
  if (counts.LogicalCount <= 1) return {};
  std::string suffix;
  if (counts.ThreadsPerCore > 1) suffix += Format(", %u logical CPUs", counts.LogicalCount);
  if (counts.CoresPerPackage > 1) suffix += Format(", %u CPU cores", counts.LogicalCount / counts.ThreadsPerCore);
  suffix += Format(", %u physical CPUs", counts.LogicalCount / (counts.ThreadsPerCore * counts.CoresPerPackage));
  return suffix;
}

}  // namespace

std::string LegacyProcessorName(const std::string& vendor, std::uint32_t family, std::uint32_t model) {
  for (const TLegacyName& entry : LegacyNames)
    if (vendor == entry.Vendor && family == entry.Family && model >= entry.FirstModel && model <= entry.LastModel)
      return entry.Name;
  return {};
}

TProcessorIdentity IdentifyProcessor(const TCpuidFunction& cpuid) {
  TProcessorIdentity identity;
  const TCpuidRegisters leaf0 = cpuid(0, 0);
  identity.HighestLeaf = leaf0.Eax;
  // Leaf 0 spreads the vendor text over EBX, EDX and ECX in this order, not in alphabetical order.
  identity.Vendor = UpToFirstZero(RegisterText({leaf0.Ebx, leaf0.Edx, leaf0.Ecx}));
  if (identity.HighestLeaf < 1) return identity;
  const std::uint32_t signature = cpuid(1, 0).Eax;
  identity.Type = Bits(signature, 12, 13);
  identity.Family = Bits(signature, 8, 11);
  identity.Model = Bits(signature, 4, 7);
  identity.Stepping = Bits(signature, 0, 3);
  if (identity.Family == 15) {
    // The extended fields stand in front of the base fields in hexadecimal.
    identity.Family += 16 * Bits(signature, 20, 27);
    // Base model 4 with extended model 4 becomes 68, or 0x44.
    identity.Model += 16 * Bits(signature, 16, 19);
  }
  // 0x80000004 is the last of the three brand leaves, so all of them can be read when it exists.
  identity.HasBrand = cpuid(0x80000000, 0).Eax >= 0x80000004;
  if (identity.HasBrand) {
    std::string brand;
    // Each leaf yields 16 characters, which must be joined in ascending order to make the 48.
    for (std::uint32_t leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
      const TCpuidRegisters r = cpuid(leaf, 0);
      brand += RegisterText({r.Eax, r.Ebx, r.Ecx, r.Edx});
    }
    identity.Brand = UpToFirstZero(brand);
  }
  return identity;
}

std::string FormatProcessorLine(const TProcessorIdentity& identity, double clockRate,
                                const TProcessorCounts& counts, char decimalSeparator) {
  return ProcessorText(identity) + ", " + FixedPoint(clockRate / 1000000, 1, decimalSeparator) + " MHz" +
         ProcessorCountSuffix(counts);
}

std::string FormatFamilyInDecimal(const TProcessorIdentity& identity) {
  if (identity.HighestLeaf < 1) return {};
  if (!HasExtendedSignature(identity)) return Format("Family %u in decimal", identity.Family);
  // Undoes the joining in IdentifyProcessor: 191 is 0xbf, so the base is 15, the extended family
  // 11, and the decimal family 26.
  const std::uint32_t base = identity.Family & 0xf, extended = identity.Family >> 4;
  return Format("Family %u in decimal (the line's family %.3x, the fragment's family=\"%u\", is the extended family "
                "%.2x in front of the base family %.1x)",
                base + extended, identity.Family, identity.Family, extended, base);
}

std::string FormatProcessorXml(const TProcessorIdentity& identity, double clockRate,
                               const TProcessorCounts& counts) {
  // Only the attributes go through Format and its length limit; the processor line is appended
  // whole. The brand attribute keeps leading spaces that the line drops, and both clock figures
  // use a point whatever separator ProcessorDescription is given.
  return Format("<cpu infocount=\"%u\" type=\"%u\" family=\"%u\" model=\"%u\" stepping=\"%u\" mhz=\"%s\" "
                "vendor=\"%s\" brand=\"%s\" cpucount=\"%u, %u, %u\">",
                identity.HighestLeaf, identity.Type, identity.Family, identity.Model, identity.Stepping,
                FixedPoint(clockRate / 1000000, 4, '.').c_str(), identity.Vendor.c_str(), identity.Brand.c_str(),
                counts.LogicalCount, counts.ThreadsPerCore, counts.CoresPerPackage) +
         FormatProcessorLine(identity, clockRate, counts) + "</cpu>";
}

std::string ProcessorDescription(char decimalSeparator) {
  // Identification and counting are repeated on every call; only the clock rate is cached.
  return FormatProcessorLine(IdentifyProcessor(ExecuteCpuid), MeasureClockRate(), CountProcessors(),
                             decimalSeparator);
}

std::string ProcessorFamilyInDecimal() { return FormatFamilyInDecimal(IdentifyProcessor(ExecuteCpuid)); }

std::string ProcessorXmlFragment() {
  return FormatProcessorXml(IdentifyProcessor(ExecuteCpuid), MeasureClockRate(), CountProcessors());
}

// ---- Operating system ------------------------------------------------------------------

std::string FormatOSDescription(const TOSVersionRecord& record) {
  // The record's texts are joined outside Format, so a long version text is not cut.
  return record.Name + " (" + record.Platform + "." +
         Format("%u.%u.%u", record.Major, record.Minor, record.Build) + ") " + record.VersionText;
}

std::string FormatKernelRelease(const TOSVersionRecord& record) {
  return "Kernel " + record.Platform + " " + record.Release + " (the line's \"" + record.Platform + "." +
         Format("%u.%u.%u", record.Major, record.Minor, record.Build) + "\": the kernel's name, then major.minor.build)";
}

std::string OSDescription() { return FormatOSDescription(ReadOSVersion()); }

std::string KernelReleaseLine() { return FormatKernelRelease(ReadOSVersion()); }
