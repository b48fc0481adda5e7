/*
 * Prepares the process for benchmarks in a fixed order and returns a text at the first step that
 * refuses. The heap check precedes all binding, and the optional recorders are prepared before
 * memory is sampled, so their memory falls into the start-up baselines. The registry is filled
 * before the global weights are computed.
 */
#include "app/Startup.h"

#include <exception>

#include "benchmarks/BenchmarkRegistration.h"
#include "benchmarks/access/FastCopyAndFill.h"
#include "framework/BenchmarkClassUnit.h"
#include "framework/BuildNames.h"
#include "framework/LatencyEntryPoints.h"
#include "framework/Random.h"
#include "framework/SettlePauses.h"
#include "framework/UsageTimeline.h"
#include "mm/MemoryManagerBinding.h"
#include "mm/SanitizerBinding.h"
#include "platform/AddressSpace.h"
#include "platform/Files.h"
#include "platform/Processor.h"
#include "platform/Sanitizer.h"

std::string RunStartupSteps(TBudgetUse budget, TTimelineUse timeline, std::uint32_t latencyEvery) {
  // Under AddressSanitizer its allocator serves the heap, by design of that build.
  std::string refusal = AddressSanitizerBuild ? VerifySanitizerServesHeap() : VerifyMemoryManagerServesHeap();
  if (!refusal.empty())
    return std::string("This build measures ") + MMName + ", but " + refusal +
           ". Results would be for the wrong allocator; refusing to run.";
  BindMemoryManager(MemoryManager);
  BindHeapContract(HeapContract);
  IgnoreFileSizeSignal();
  try {
    if (budget == TBudgetUse::Apply) ApplyAddressSpaceBudget();
    else ConfiguredAddressSpaceBudget();
    // The result is dropped: the call is made for its exception, so that a bad setting ends
    // start-up here and not in the middle of a run.
    ConfiguredPauses();
  } catch (const std::exception& e) {
    return e.what();
  }
  try {
    if (timeline == TTimelineUse::Keep) PrepareUsageTimeline();
    if (latencyEvery > 0) PrepareLatencyRecorder(latencyEvery);
  } catch (const std::exception& e) {
    return e.what();
  }
  const TMemorySample sample = SampleMemory();
  StartupUsageKB = static_cast<std::int32_t>(sample.AddressSpaceKB);
  StartupResidentKB = static_cast<std::int32_t>(sample.ResidentKB);
  RandomizeFromClock();
  SetStreamingThreshold(SecondLevelCacheKB());
  RegisterAllBenchmarks();
  ComputeGlobalWeights();
  return {};
}
