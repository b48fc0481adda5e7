/*
 * Keeps the list of benchmark descriptors, turns their relative weights into global ones, and
 * records how far memory use rises above the start-up level during a run. Descriptors are appended
 * to the registry first; the weights are computed from the complete list afterwards and share its
 * indices. A benchmark instance answers class-level questions by forwarding to its descriptor, and
 * holds two atomic peaks that are reset when a run begins and raised by samples during it.
 */
#include "framework/BenchmarkClassUnit.h"

#include <charconv>

#include "framework/Random.h"
#include "framework/UsageTimeline.h"
#include "platform/AddressSpace.h"
#include "platform/Clock.h"

const char* const CategoryNames[CategoryCount] = {
    "Single Thread ReallocMem",
    "Multi-threaded ReallocMem",
    "Single Thread GetMem and FreeMem",
    "Multi-threaded GetMem and FreeMem",
    "Single Thread Replay",
    "Multi-threaded Replay",
    "Memory Access Speed",
    "Multi-threaded cross-thread free",
    "Thread scaling",
    "Long runs",
};

// The default categories add up to 1.00; on top of them, each of the six cross-thread
// benchmarks weighs as much as one of the three of "Multi-threaded GetMem and FreeMem".
// Thread scaling repeats other benchmarks' work and the long runs last minutes: both are
// scored only in their own groups.
const double CategoryWeights[CategoryCount] = {0.08, 0.11, 0.10, 0.14, 0.20, 0.29, 0.08, 0.28, 0.14, 0.10};

const bool CategoryWithoutDefaults[CategoryCount] = {false, false, false, false, false,
                                                     false, false, true,  true,  true};

std::int32_t StartupUsageKB = 0;
std::int32_t StartupResidentKB = 0;

// Subtracts in unsigned 32-bit arithmetic, where wrapping is defined, and reads the result as
// signed: 1000 KB against a baseline of 1500 gives -500. Upper bits lost from a huge address space
// cancel out if the baseline was cut the same way and the true difference fits in 32 signed bits.
std::int32_t AddressSpaceAboveBaseline(std::uint64_t addressSpaceKB, std::int32_t baselineKB) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(addressSpaceKB) - static_cast<std::uint32_t>(baselineKB));
}

// With 9000 KB resident now, 3000 at start-up, a start-up usage of 5000 and a baseline of 5400,
// the result is 9000 - 3000 - 400 = 5600.
std::int32_t ResidentAboveBaseline(std::uint64_t residentKB, std::int32_t baselineKB) {
  return static_cast<std::int32_t>(residentKB) - StartupResidentKB - (baselineKB - StartupUsageKB);
}

TDynArray<const TBenchmarkClass*> BenchmarkRegistry;
TDynArray<double> GlobalWeights;

TQuillbarDEVazezmark::TQuillbarDEVazezmark(const TBenchmarkClass& benchmarkClass)
    : class_(benchmarkClass) {}

std::int32_t TQuillbarDEVazezmark::GetUsageBaseline() { return StartupUsageKB; }

void TQuillbarDEVazezmark::RunBenchmark() {
  ResetRandom();
  ResetPeakUsage();
}

std::string TQuillbarDEVazezmark::GetBenchmarkName() const { return class_.GetBenchmarkName(); }
std::string TQuillbarDEVazezmark::GetBenchmarkDescription() const {
  return class_.GetBenchmarkDescription();
}
double TQuillbarDEVazezmark::GetSpeedWeight() const { return class_.GetSpeedWeight(); }
double TQuillbarDEVazezmark::GetRelativeWeight() const { return class_.GetRelativeWeight(); }
bool TQuillbarDEVazezmark::IsDefaultBenchmark() const { return class_.IsDefaultBenchmark(); }
TBenchmarkCategory TQuillbarDEVazezmark::GetCategory() const { return class_.GetCategory(); }

void TQuillbarDEVazezmark::ResetPeakUsage() {
  peakUsageKB_.store(0, std::memory_order_relaxed);
  peakResidentKB_.store(0, std::memory_order_relaxed);
}

namespace {

void RaiseTo(std::atomic<std::int32_t>& peak, std::int32_t value) {
  std::int32_t current = peak.load(std::memory_order_relaxed);
  // A failed exchange reloads current, so the loop ends once another thread has stored a value at
  // least as high, and a lower sample can't overwrite a higher one.
  while (value > current && !peak.compare_exchange_weak(current, value, std::memory_order_relaxed)) {
  }
}

}  // namespace

void TQuillbarDEVazezmark::UpdatePeakUsage() {
  const std::int32_t baseline = GetUsageBaseline();
  const TMemorySample sample = SampleMemory();
  const std::int32_t addressSpaceKB = AddressSpaceAboveBaseline(sample.AddressSpaceKB, baseline);
  const std::int32_t residentKB = ResidentAboveBaseline(sample.ResidentKB, baseline);
  RaiseTo(peakUsageKB_, addressSpaceKB);
  RaiseTo(peakResidentKB_, residentKB);
  // The timeline gets the sample itself, which may be below the peak or even negative; the peaks
  // start at 0 and only rise.
  if (TUsageTimeline* timeline = ActiveUsageTimeline())
    timeline->Append(ReadTimeStampCounter(), addressSpaceKB, residentKB);
}

void RegisterBenchmark(const TBenchmarkClass& benchmarkClass) {
  const NativeInt n = BenchmarkRegistry.Length();
  // GlobalWeights doesn't grow here, so ComputeGlobalWeights has to run after the last
  // registration before the two arrays can be indexed together.
  BenchmarkRegistry.SetLength(n + 1);
  BenchmarkRegistry[n] = &benchmarkClass;
}

void ComputeGlobalWeights() {
  double sums[CategoryCount] = {};
  const NativeInt count = BenchmarkRegistry.Length();
  for (NativeInt i = 0; i < count; ++i) {
    const TBenchmarkClass& c = *BenchmarkRegistry[i];
    if (c.IsDefaultBenchmark() || CategoryWithoutDefaults[c.GetCategory()])
      sums[c.GetCategory()] += c.GetRelativeWeight();
  }
  GlobalWeights.SetLength(count);
  for (NativeInt i = 0; i < count; ++i) {
    const TBenchmarkClass& c = *BenchmarkRegistry[i];
    const double sum = sums[c.GetCategory()];
    // Three default members of relative weight 1 in a category of weight 0.14 get 0.14 / 3, about
    // 0.047 each. A non-default member is divided by the same sum without being part of it, so its
    // weight comes on top of the category's. A category with no counted members has sum 0 and
    // gives 0.
    GlobalWeights[i] = sum != 0 ? c.GetRelativeWeight() * CategoryWeights[c.GetCategory()] / sum : 0.0;
  }
}

NativeInt FindBenchmarkByName(const std::string& name) {
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i)
    if (BenchmarkRegistry[i]->GetBenchmarkName() == name) return i;
  return -1;
}

namespace {

TUnregisteredBenchmarkFinder unregisteredFinder = nullptr;

}  // namespace

void SetUnregisteredBenchmarkFinder(TUnregisteredBenchmarkFinder finder) { unregisteredFinder = finder; }

const TBenchmarkClass* FindBenchmarkClass(const std::string& name) {
  const NativeInt index = FindBenchmarkByName(name);
  if (index >= 0) return BenchmarkRegistry[index];
  return unregisteredFinder != nullptr ? unregisteredFinder(name) : nullptr;
}

std::string FormatGlobalWeight(double weight, char decimalSeparator) {
  // to_chars ignores the C locale, which the window has set to the user's.
  char buffer[64];
  const std::to_chars_result end =
      std::to_chars(buffer, buffer + sizeof buffer, weight * 100.0, std::chars_format::fixed, 2);
  // Two decimals are always printed, so stripping zeros stops at the point at the latest: 0.1 goes
  // from "10.00" to "10." to "10", keeping the zero of the ten.
  std::string text(buffer, end.ptr);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  const std::size_t point = text.find('.');
  if (point != std::string::npos) text[point] = decimalSeparator;
  return text + " %";
}
