/*
 * Takes one benchmark from its creation to its result row. Measure creates the instance, times the
 * span and gathers the figures; ShowAndRecord turns them into a progress line and a record for the
 * host. The measurer is a parameter, so the same reporting serves a run made elsewhere. A start
 * line is appended first and later replaced by the outcome, so no other line may be appended in
 * between. The two public runners differ in whether an error of the measurer passes on or becomes
 * that line.
 */
#include "framework/RunProtocol.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "framework/BuildNames.h"
#include "framework/LatencyEntryPoints.h"
#include "platform/AddressSpace.h"
#include "platform/Clock.h"

std::optional<int> ParseRunsPerBenchmark(const std::string& text) {
  // At most four digits keep the sum at 9999 or less, so it cannot overflow before the range
  // check. Leading zeros count as digits: "0005" is 5, "00005" is refused.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int runs = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    runs = runs * 10 + (c - '0');
  }
  if (runs < 1 || runs > MaximumRunsPerBenchmark) return std::nullopt;
  return runs;
}

std::string FormatTimeOfDay() {
  TLocalTime t = LocalNow();
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", t.Hour, t.Minute, t.Second);
  return buffer;
}

std::string FormatTimeRan() {
  TLocalTime t = LocalNow();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d %02d:%02d:%02d.%03d", t.Year, t.Month, t.Day,
                t.Hour, t.Minute, t.Second, t.Millisecond);
  return buffer;
}

std::string FormatRunResult(const std::string& name, std::uint64_t mticks, std::int32_t peakKB,
                            std::int32_t peakResidentKB, TPeakKinds kinds) {
  char buffer[128];
  // An unmarked Mem figure gets a blank in place of the "~", which keeps the Res column aligned.
  std::snprintf(buffer, sizeof buffer, "  MTicks = %6" PRIu64 "    Mem = %7d%s   Res = %7d%s", mticks, peakKB,
                kinds.AddressSpace == TPeakKind::Sampled ? "~" : " ", peakResidentKB,
                kinds.Resident == TPeakKind::Sampled ? "~" : "");
  std::string padded = name;
  // A name of 45 characters or more is not cut; its figures just move right. It stays out of the
  // fixed buffer, so its length cannot truncate them.
  if (padded.size() < 45) padded.append(45 - padded.size(), ' ');
  return padded + buffer;
}

std::string FormatLongRunResult(const TLongRunFigures& f) {
  return "    Slope = " + (f.ResidentSlopeKBPerMinute ? SlopeText(*f.ResidentSlopeKBPerMinute) : "?") +
         " K/min    Final/Median = " + (f.FinalToMedianResident ? RatioText(*f.FinalToMedianResident) : "?") +
         "    Live = " + std::to_string(f.LiveAtEndKB) + " K";
}

namespace {

TBenchmarkMeasurement Measure(const TBenchmarkClass& benchmarkClass, bool idleSample) {
  TBenchmarkMeasurement measurement;
  // No child has to be started here, so both readings are the same.
  measurement.StartedNs = measurement.ReadyNs = QueryPerformanceCounter();
  {
    // The inner block ends the instance's life before DestroyedNs is read, and the unique_ptr
    // destroys it when the span throws.
    std::unique_ptr<TQuillbarDEVazezmark> benchmark(benchmarkClass.Create());
    measurement.CreatedNs = QueryPerformanceCounter();
    // A skipped run returns with the span readings and DestroyedNs still 0.
    if (!benchmark->CanRun) {
      measurement.Skipped = true;
      measurement.SkipReason = benchmark->SkipReason;
      return measurement;
    }
    TUsageTimeline* timeline = ActiveUsageTimeline();
    // Reset comes after the creation, so the timeline starts afresh for the span.
    if (timeline != nullptr) timeline->Reset();
    TLatencySpan latency(ActiveLatencyRecorder());
    const TTimedSpan span = RunTimedSpan(*benchmark);
    measurement.Latency = latency.End();
    measurement.SpanStartNs = span.StartNs;
    measurement.SpanEndNs = span.EndNs;
    // Rounded down: 3000000000 ticks give 2861.
    measurement.MTicks = MTicks(span.T0, span.T1);
    measurement.PeakKB = span.Peaks.PeakKB;
    measurement.PeakResidentKB = span.Peaks.PeakResidentKB;
    measurement.PeakKinds = span.Peaks.Kinds;
    measurement.Cost = span.Cost;
    if (timeline != nullptr)
      measurement.Timeline = TimelinePoints(*timeline, span.T0, span.T1, span.StartNs, span.EndNs);
    // Must follow the filling of Timeline, which the slope and the ratio are computed from.
    // Without a timeline those two stay empty, but the live bytes are still reported.
    if (const std::optional<TOwnLiveBytes> live = benchmark->OwnLiveBytes())
      measurement.LongRun = LongRunFiguresOf(measurement.Timeline, *live);
    if (idleSample) {
      // The instance stays, so that the baseline it holds stays out of the figure.
      Sleep(IdleSampleMs);
      measurement.Cost.ResidentAfterIdleKB =
          ResidentAboveBaseline(SampleMemory().ResidentKB, benchmark->GetUsageBaseline());
      // Tells a measured figure of 0 from one that was not sampled.
      measurement.Cost.IdleSampled = true;
    }
  }
  measurement.DestroyedNs = QueryPerformanceCounter();
  return measurement;
}

}  // namespace

TBenchmarkMeasurement MeasureBenchmark(const TBenchmarkClass& benchmarkClass) { return Measure(benchmarkClass, false); }

TBenchmarkMeasurement MeasureBenchmarkAndIdle(const TBenchmarkClass& benchmarkClass) {
  return Measure(benchmarkClass, true);
}

namespace {

void ShowStart(const TBenchmarkClass& benchmarkClass, TRunHost& host) {
  host.ShowProgressPage();
  host.AppendProgressLine(FormatTimeOfDay() + " Running Benchmark: " + benchmarkClass.GetBenchmarkName() + "...");
}

void ShowAndRecord(const TBenchmarkClass& benchmarkClass, TRunHost& host, const TBenchmarkMeasurement& m) {
  const std::string name = benchmarkClass.GetBenchmarkName();
  // A skipped benchmark gets its reason as a second line, if there is one, and no result row.
  if (m.Skipped) {
    host.ReplaceLastProgressLine(name + ": Skipped");
    if (!m.SkipReason.empty()) host.AppendProgressLine(m.SkipReason);
    host.Pump();
    return;
  }
  host.ReplaceLastProgressLine(FormatTimeOfDay() + " " +
                                FormatRunResult(name, m.MTicks, m.PeakKB, m.PeakResidentKB, m.PeakKinds) +
                                (m.LongRun ? FormatLongRunResult(*m.LongRun) : ""));
  // The figures are on display before the row is recorded, so they remain visible if recording
  // throws.
  host.Pump();
  host.RecordResult({name, ResultMMName, FormatTimeRan(), static_cast<std::uint32_t>(m.MTicks),
                     static_cast<std::uint32_t>(m.PeakKB), static_cast<std::uint32_t>(m.PeakResidentKB),
                     m.Timeline, m.PeakKinds, m.Cost, m.LongRun});
}

}  // namespace

void RunSingleBenchmark(const TBenchmarkClass& benchmarkClass, TRunHost& host, const TBenchmarkMeasurer& measure) {
  ShowStart(benchmarkClass, host);
  ShowAndRecord(benchmarkClass, host, measure(benchmarkClass));
}

bool RunBenchmarkToOutcome(const TBenchmarkClass& benchmarkClass, TRunHost& host, const TBenchmarkMeasurer& measure) {
  ShowStart(benchmarkClass, host);
  // Declared outside the try block so that ShowAndRecord can run after it: an error while
  // recording is then not mistaken for the benchmark's outcome.
  TBenchmarkMeasurement measurement;
  try {
    measurement = measure(benchmarkClass);
  } catch (const std::exception& e) {
    // One progress line, also for a system error's two-line message.
    std::string outcome = e.what();
    std::replace(outcome.begin(), outcome.end(), '\n', ' ');
    host.ReplaceLastProgressLine(benchmarkClass.GetBenchmarkName() + ": " + outcome);
    host.Pump();
    return false;
  }
  ShowAndRecord(benchmarkClass, host, measurement);
  // Also true for a skipped benchmark; only an error gives false.
  return true;
}
