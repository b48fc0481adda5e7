// Running one benchmark: progress lines, the measured interval, the result row.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/BenchmarkClassUnit.h"
#include "framework/LatencyHistogram.h"
#include "framework/LongRunFigures.h"
#include "framework/TimedSpan.h"
#include "framework/UsageTimeline.h"

// What one run produced, handed to the results list.
struct TRunRecord {
  std::string BenchmarkName;
  std::string MMName;
  std::string TimeRan;  // "YYYYMMDD HH:NN:SS.ZZZ"
  std::uint32_t Ticks;  // low 32 bits of MTicks
  std::uint32_t PeakKB;
  std::uint32_t PeakResidentKB;
  TUsageTimelinePoints Timeline;  // every usage sample of the run
  TPeakKinds PeakKinds{};  // where PeakKB and PeakResidentKB come from
  TSpanCost Cost{};        // unknown for a record made elsewhere
  std::optional<TLongRunFigures> LongRun{};  // a long run's figures
};

// The front end a run reports to: the window, or the console.
class TRunHost {
 public:
  virtual ~TRunHost() = default;
  virtual void ShowProgressPage() = 0;
  virtual void AppendProgressLine(const std::string& line) = 0;
  virtual void ReplaceLastProgressLine(const std::string& line) = 0;
  // Lets the window repaint without accepting input.
  virtual void Pump() = 0;
  // Appends the row to the results list and brings the session's records up to date.
  virtual void RecordResult(const TRunRecord& record) = 0;
};

// What one run of a benchmark measured, or why it could not run. The clock readings
// (performance counter, ns) lie just outside the timed span; they let the harness
// tell its own time apart from the benchmark's.
struct TBenchmarkMeasurement {
  bool Skipped = false;
  std::string SkipReason;  // may be empty
  std::uint64_t MTicks = 0;
  std::int32_t PeakKB = 0;
  std::int32_t PeakResidentKB = 0;
  std::int64_t StartedNs = 0;    // the run was asked for (a child: before it was started)
  std::int64_t ReadyNs = 0;      // the process that runs it is ready to create the instance
  std::int64_t CreatedNs = 0;    // the instance exists
  std::int64_t SpanStartNs = 0;  // just before the timed span
  std::int64_t SpanEndNs = 0;    // just after it
  std::int64_t DestroyedNs = 0;  // the instance is gone (after the idle second, where there is one)
  TUsageTimelinePoints Timeline;  // the usage samples, where the process keeps them
  TPeakKinds PeakKinds{};
  TSpanCost Cost{};
  std::optional<TLatencyFigures> Latency;  // where the process times its heap calls
  std::optional<TLongRunFigures> LongRun;  // for a benchmark that counts its own live bytes
};

// Where a benchmark runs: in this process (MeasureBenchmark) or in a child process.
// Errors of the benchmark propagate as exceptions whose message is its outcome.
using TBenchmarkMeasurer = std::function<TBenchmarkMeasurement(const TBenchmarkClass&)>;

// Creates the instance, runs the timed span, destroys the instance, in this process;
// an error propagates after the instance is destroyed.
TBenchmarkMeasurement MeasureBenchmark(const TBenchmarkClass& benchmarkClass);
// As MeasureBenchmark, and then, outside the span and with the instance still there,
// waits IdleSampleMs and samples the resident set again.
TBenchmarkMeasurement MeasureBenchmarkAndIdle(const TBenchmarkClass& benchmarkClass);

// Local time of day as "HH:nn:ss".
std::string FormatTimeOfDay();
// Local date and time as "YYYYMMDD HH:NN:SS.ZZZ".
std::string FormatTimeRan();
// "%-45s  MTicks = %6d    Mem = %7d    Res = %7d"; a sampled peak is marked with a
// "~" right after its figure.
std::string FormatRunResult(const std::string& name, std::uint64_t mticks, std::int32_t peakKB,
                            std::int32_t peakResidentKB, TPeakKinds kinds = {});
// What a long run's progress line adds after its peaks: "    Slope = %s K/min    Final/Median = %s    Live = %d K",
// "?" for a figure the run could not give.
std::string FormatLongRunResult(const TLongRunFigures& figures);
// How often a run command runs each benchmark: "Runs per benchmark", --repeat, -R:N.
constexpr int MaximumRunsPerBenchmark = 1000;
// A whole number from 1 to MaximumRunsPerBenchmark; nothing for anything else.
std::optional<int> ParseRunsPerBenchmark(const std::string& text);
// Tick difference in units of 2^20 ticks.
constexpr std::uint64_t MTicks(std::uint64_t t0, std::uint64_t t1) { return (t1 - t0) >> 20; }

// Runs one benchmark with its progress lines and records its row; errors propagate,
// and nothing is recorded for the benchmark then.
void RunSingleBenchmark(const TBenchmarkClass& benchmarkClass, TRunHost& host,
                        const TBenchmarkMeasurer& measure = MeasureBenchmark);

// As RunSingleBenchmark, but an error of the benchmark ends only this benchmark: its
// progress line becomes "<name>: <error>", nothing is recorded, and false is returned.
// Errors of the host (recording the row) still propagate.
bool RunBenchmarkToOutcome(const TBenchmarkClass& benchmarkClass, TRunHost& host,
                           const TBenchmarkMeasurer& measure = MeasureBenchmark);
