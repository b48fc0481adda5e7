#include "framework/RunProtocol.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "framework/BuildNames.h"
#include "platform/Clock.h"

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

std::string FormatRunResult(const std::string& name, std::uint64_t mticks, std::int32_t peakKB) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "  MTicks = %6" PRIu64 "    Mem = %7d", mticks, peakKB);
  std::string padded = name;
  if (padded.size() < 45) padded.append(45 - padded.size(), ' ');
  return padded + buffer;
}

void RunSingleBenchmark(const TBenchmarkClass& benchmarkClass, TRunHost& host) {
  host.ShowProgressPage();
  host.AppendProgressLine(FormatTimeOfDay() + " Running Benchmark: " +
                          benchmarkClass.GetBenchmarkName() + "...");
  std::unique_ptr<TQuillbarDEVazezmark> benchmark(benchmarkClass.Create());
  if (!benchmark->CanRun) {
    host.ReplaceLastProgressLine(benchmark->GetBenchmarkName() + ": Skipped");
    if (!benchmark->SkipReason.empty()) host.AppendProgressLine(benchmark->SkipReason);
    host.Pump();
    return;
  }
  const std::uint64_t t0 = ReadTimeStampCounter();
  benchmark->RunBenchmark();
  const std::uint64_t t1 = ReadTimeStampCounter();
  const std::uint64_t mticks = MTicks(t0, t1);
  host.ReplaceLastProgressLine(FormatTimeOfDay() + " " +
                               FormatRunResult(benchmark->GetBenchmarkName(), mticks,
                                               benchmark->PeakUsageKB()));
  host.Pump();
  host.RecordResult({benchmark->GetBenchmarkName(), ResultMMName, FormatTimeRan(),
                     static_cast<std::uint32_t>(mticks),
                     static_cast<std::uint32_t>(benchmark->PeakUsageKB())});
}
