// The description of the machine and of the build: the processor line, the
// operating-system line, the program version, the processor XML fragment, and the
// build constants MMName, ResultMMName and CompilerName.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "framework/BuildNames.h"
#include "platform/OSVersion.h"
#include "platform/Processor.h"

struct TProcessorCounts {
  std::uint32_t LogicalCount = 1;     // logical processors the system has online
  std::uint32_t ThreadsPerCore = 1;   // hardware threads per core, at least 1
  std::uint32_t CoresPerPackage = 1;  // cores per processor package, at least 1
};

struct TFileVersion {
  std::uint32_t Major = 0;
  std::uint32_t Minor = 0;
  std::uint32_t Release = 0;
  std::uint32_t Build = 0;
  std::string Text;  // "major.minor.release.build", or "No version info"
};

// ---- The texts that describe the build and the machine --------------------------

// The running executable's file version as "major.minor.release"; "0.0.0" without one.
std::string ProgramVersion();

// The version note of a file.
TFileVersion ReadFileVersion(const std::string& fileName);

// The processor line: brand, vendor and signature, clock rate in MHz, processor
// counts. The first call (of this or ProcessorXmlFragment) measures the clock rate,
// about 0.75 s of busy waiting. The separator is the clock rate's decimal point.
std::string ProcessorDescription(char decimalSeparator = '.');

// "Family 26 in decimal (...)": the processor line's family as /proc/cpuinfo counts it,
// base plus extended family; empty without leaf 1.
std::string ProcessorFamilyInDecimal();

// The operating-system line: "<name> (<platform>.<major>.<minor>.<build>) <version text>".
std::string OSDescription();

// "Kernel Linux 6.1.0-28-amd64 (the line's "Linux.6.1.0": …)": the kernel release in
// full, and how the operating-system line shows it.
std::string KernelReleaseLine();

// One line: the element "<cpu ...>" with the raw processor figures as attributes
// and the processor line as its text.
std::string ProcessorXmlFragment();

// ---- The parts of the processor description -------------------------------------

// Time-stamp-counter ticks per second; measured once per process, then cached.
double MeasureClockRate();

TProcessorCounts CountProcessors();

// True when at least one of the first counts.LogicalCount processors that the process
// may run on has an odd initial APIC identifier, i.e. hardware threads are enabled.
bool HasOddApicId(const TProcessorCounts& counts);

// The name of an old processor without brand string, from its vendor and its
// (adjusted) family and model; empty when not listed.
std::string LegacyProcessorName(const std::string& vendor, std::uint32_t family, std::uint32_t model);

// ---- The same from raw figures (any identification instruction, e.g. a fake) ------

using TCpuidFunction = std::function<TCpuidRegisters(std::uint32_t leaf, std::uint32_t subLeaf)>;

// What leaves 0, 1 and the brand leaves report.
struct TProcessorIdentity {
  std::uint32_t HighestLeaf = 0;
  std::string Vendor;          // 12 characters of leaf 0
  std::uint32_t Type = 0;      // all 0 when the highest leaf is 0
  std::uint32_t Family = 0;    // with the extended family in front for base family 15
  std::uint32_t Model = 0;     // with the extended model in front for base family 15
  std::uint32_t Stepping = 0;
  bool HasBrand = false;       // the brand leaves exist
  std::string Brand;           // the 48 brand characters up to the first zero, untrimmed
};

TProcessorIdentity IdentifyProcessor(const TCpuidFunction& cpuid);

TProcessorCounts CountProcessors(const TCpuidFunction& cpuid, std::uint32_t logicalCount,
                                 const std::function<bool(const TProcessorCounts&)>& hasOddApicId);

std::string FormatProcessorLine(const TProcessorIdentity& identity, double clockRate,
                                const TProcessorCounts& counts, char decimalSeparator = '.');

std::string FormatFamilyInDecimal(const TProcessorIdentity& identity);

std::string FormatProcessorXml(const TProcessorIdentity& identity, double clockRate,
                               const TProcessorCounts& counts);

std::string FormatOSDescription(const TOSVersionRecord& record);

std::string FormatKernelRelease(const TOSVersionRecord& record);
