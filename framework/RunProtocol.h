// Running one benchmark: progress lines, the measured interval, the result row.
#pragma once
#include <cstdint>
#include <string>

#include "framework/BenchmarkClassUnit.h"

// What one run produced, handed to the results list.
struct TRunRecord {
  std::string BenchmarkName;
  std::string MMName;
  std::string TimeRan;  // "YYYYMMDD HH:NN:SS.ZZZ"
  std::uint32_t Ticks;  // low 32 bits of MTicks
  std::uint32_t PeakKB;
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

// Local time of day as "HH:nn:ss".
std::string FormatTimeOfDay();
// Local date and time as "YYYYMMDD HH:NN:SS.ZZZ".
std::string FormatTimeRan();
// "%-45s  MTicks = %6d    Mem = %7d"
std::string FormatRunResult(const std::string& name, std::uint64_t mticks, std::int32_t peakKB);
// Tick difference in units of 2^20 ticks.
constexpr std::uint64_t MTicks(std::uint64_t t0, std::uint64_t t1) { return (t1 - t0) >> 20; }

// Creates, runs and destroys one benchmark; errors propagate after the instance is
// destroyed, and nothing is recorded for it then.
void RunSingleBenchmark(const TBenchmarkClass& benchmarkClass, TRunHost& host);
