/*
 * Takes clock, processor and kernel memory readings on both sides of a benchmark run and turns
 * them into its times, costs and peaks. RunTimedSpan gets the opening marks from MarkSpanStart and
 * hands them with the closing ones to SpanPeaks, which picks kernel or sampled figures. The two
 * text functions carry that choice as letters.
 */
#include "framework/TimedSpan.h"

#include <algorithm>

#include "platform/AddressSpace.h"
#include "platform/Clock.h"

std::string PeakKindsText(TPeakKinds kinds) {
  // Unknown has the value 0 and would put a NUL character into the text.
  if (kinds.AddressSpace == TPeakKind::Unknown || kinds.Resident == TPeakKind::Unknown) return "";
  return {static_cast<char>(kinds.AddressSpace), static_cast<char>(kinds.Resident)};
}

TPeakKinds ParsePeakKinds(std::string_view text) {
  const auto kind = [](char c) { return c == 'K' || c == 'S' ? static_cast<TPeakKind>(c) : TPeakKind::Unknown; };
  // One bad letter discards both: "KS" gives Kernel and Sampled, "Kx" two Unknowns.
  if (text.size() != 2 || kind(text[0]) == TPeakKind::Unknown || kind(text[1]) == TPeakKind::Unknown) return {};
  return {kind(text[0]), kind(text[1])};
}

TMarksBeforeSpan MarkSpanStart() {
  TMarksBeforeSpan before;
  before.ResidentReset = ResetResidentHighWaterMark();
  before.Marks = ReadKernelMemoryMarks();
  return before;
}

TSpanPeaks SpanPeaks(const TMarksBeforeSpan& before, const TKernelMemoryMarks& after, std::int32_t baselineKB,
                     std::int32_t sampledPeakKB, std::int32_t sampledResidentKB) {
  TSpanPeaks peaks{sampledPeakKB, sampledResidentKB, {TPeakKind::Sampled, TPeakKind::Sampled}};
  // Equal marks, say 5000 KB before and after, show only that the span stayed within an earlier
  // peak, so the sampled figure stands.
  if (before.Marks.AddressSpaceKnown && after.AddressSpaceKnown &&
      after.PeakAddressSpaceKB > before.Marks.PeakAddressSpaceKB) {
    // The kind becomes Kernel even where the sampled figure is the larger.
    peaks.PeakKB = std::max(sampledPeakKB, AddressSpaceAboveBaseline(after.PeakAddressSpaceKB, baselineKB));
    peaks.Kinds.AddressSpace = TPeakKind::Kernel;
  }
  if (before.ResidentReset && before.Marks.ResidentKnown && after.ResidentKnown) {
    peaks.PeakResidentKB = std::max(sampledResidentKB, ResidentAboveBaseline(after.PeakResidentKB, baselineKB));
    peaks.Kinds.Resident = TPeakKind::Kernel;
  }
  return peaks;
}

TTimedSpan RunTimedSpan(TQuillbarDEVazezmark& benchmark) {
  TTimedSpan span;
  const TMarksBeforeSpan before = MarkSpanStart();
  // The readings nest, the time-stamp counter innermost, so that T0 to T1 includes none of the
  // others.
  const TResourceUsage usage0 = ReadResourceUsage();
  const std::int64_t cpu0 = ThreadCpuTimeNanoseconds();
  span.StartNs = QueryPerformanceCounter();
  span.T0 = ReadTimeStampCounter();
  benchmark.RunBenchmark();
  span.T1 = ReadTimeStampCounter();
  span.EndNs = QueryPerformanceCounter();
  span.ThreadCpuNs = ThreadCpuTimeNanoseconds() - cpu0;
  span.Cost.Usage = UsageBetween(usage0, ReadResourceUsage());
  const std::int32_t baseline = benchmark.GetUsageBaseline();
  span.Cost.ResidentAtEndKB = ResidentAboveBaseline(SampleMemory().ResidentKB, baseline);
  span.Cost.Known = true;
  const TKernelMemoryMarks after = ReadKernelMemoryMarks();
  span.Peaks = SpanPeaks(before, after, baseline, benchmark.PeakUsageKB(), benchmark.PeakResidentKB());
  return span;
}
