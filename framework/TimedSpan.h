// The timed span of one benchmark and the peaks of its memory: the kernel's
// high-water marks of the span where the kernel can tell, the highest of the
// benchmark's own samples as a floor. The kernel is asked right before and right after
// the span, never inside it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/BenchmarkClassUnit.h"
#include "platform/KernelMemoryMarks.h"
#include "platform/ResourceUsage.h"

// Where a peak figure comes from.
enum class TPeakKind : char {
  Unknown = 0,    // not recorded (a row from before the kinds were)
  Kernel = 'K',   // the kernel's high-water mark of the span
  Sampled = 'S',  // the highest of the benchmark's own samples
};

struct TPeakKinds {
  TPeakKind AddressSpace = TPeakKind::Unknown;
  TPeakKind Resident = TPeakKind::Unknown;
};

// The kinds as text: two letters, the address-space peak's then the resident peak's,
// "K" the kernel's mark, "S" sampled; empty when either is unknown.
std::string PeakKindsText(TPeakKinds kinds);
// The kinds of such a text; unknown for any other text.
TPeakKinds ParsePeakKinds(std::string_view text);

// The two peaks above the benchmark's baselines, and where each comes from.
struct TSpanPeaks {
  std::int32_t PeakKB = 0;
  std::int32_t PeakResidentKB = 0;
  TPeakKinds Kinds;
};

// The kernel's marks right before a span: the resident mark reset, then both read.
struct TMarksBeforeSpan {
  bool ResidentReset = false;
  TKernelMemoryMarks Marks;
};
TMarksBeforeSpan MarkSpanStart();

// The peaks of a span from the marks before and after it and the benchmark's sampled
// peaks (above its baselines). The resident peak is the kernel's wherever the mark was
// reset and read; the address-space mark cannot be reset, so it is the kernel's only
// where the span raised it. The sampled figure is a floor of both.
TSpanPeaks SpanPeaks(const TMarksBeforeSpan& before, const TKernelMemoryMarks& after, std::int32_t baselineKB,
                     std::int32_t sampledPeakKB, std::int32_t sampledResidentKB);

// What the span left and cost beside its peaks.
struct TSpanCost {
  bool Known = false;
  std::int32_t ResidentAtEndKB = 0;  // the resident set right after the span, above the baseline
  TResourceUsage Usage;              // of the whole process in the span
  bool IdleSampled = false;          // the resident set was sampled again after the idle second
  std::int32_t ResidentAfterIdleKB = 0;  // and was this, above the baseline
};

// How long a run waits after its span, doing nothing, before the idle sample: long
// enough for a manager's own purging (decay, purge delay) to give memory back.
constexpr std::uint32_t IdleSampleMs = 1000;

struct TTimedSpan {
  std::uint64_t T0 = 0, T1 = 0;  // the time-stamp counter at both ends
  std::int64_t StartNs = 0;      // the performance counter just before the span
  std::int64_t EndNs = 0;        // and just after it
  std::int64_t ThreadCpuNs = 0;  // processor time of the calling thread in the span
  TSpanPeaks Peaks;
  TSpanCost Cost;
};

// Runs the benchmark's timed span with the kernel's marks and the process's resource
// usage read around it.
TTimedSpan RunTimedSpan(TQuillbarDEVazezmark& benchmark);
