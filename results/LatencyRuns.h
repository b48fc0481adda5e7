// Latency runs kept beside the results file: one JSON file per run in a folder
// "DEVazez_<compiler>.latency/", named after the benchmark, the memory manager and the
// time of the run. They are never rows of the results file and never in the scores.
// The report shows the latest run of each manager side by side.
#pragma once
#include <string>
#include <vector>

#include <cstdint>
#include <optional>

#include "framework/LatencyHistogram.h"
#include "framework/RunProtocol.h"

struct TLatencyRun {
  std::string Benchmark;
  std::string MemoryManager;
  std::string TimeRan;  // "YYYYMMDD HH:NN:SS.ZZZ"
  TLatencyFigures Figures;
};

// The folder of a results file's latency runs, with a trailing '/'.
std::string LatencyFolder(const std::string& resultsFile);
std::string LatencyRunFile(const std::string& resultsFile, const TLatencyRun& run);

// Writes the run's file, replacing it whole, and returns its name; raises EOSError
// when it cannot.
std::string SaveLatencyRun(const std::string& resultsFile, const TLatencyRun& run);

// Every run in the folder (none when it does not exist); a file that is not a latency
// run is left out and named in unreadable.
std::vector<TLatencyRun> LoadLatencyRuns(const std::string& resultsFile, std::vector<std::string>& unreadable);

// The latest run of each manager for each benchmark (only those of benchmark when it
// is not empty), by benchmark and then manager.
std::vector<TLatencyRun> LatestLatencyRuns(const std::vector<TLatencyRun>& runs, const std::string& benchmark = {});

// The report: per benchmark a header, then one line per manager and call kind with the
// count and the ladder in nanoseconds, and the clock's floor.
std::vector<std::string> LatencyReportTable(const std::vector<TLatencyRun>& latest);
// The same as one JSON document: {"unit": "ns", "runs": [...]}, each run as its file has it.
std::string LatencyReportJson(const std::vector<TLatencyRun>& latest);
// A time as the report shows it: "12.5" below 1 µs, else whole nanoseconds.
std::string LatencyNsText(double ns);
// The lines that show one run's figures as a latency run prints them.
std::vector<std::string> LatencyRunLines(const TLatencyFigures& figures);

// A latency run command's side of its runs: the measurer of its children, which takes
// each run's figures, and the keeping of each measured run beside the results file.
class TLatencyRunKeeper {
 public:
  // Children of childCommand (the program and the hidden option) that time one heap
  // call in every.
  TBenchmarkMeasurer Measurer(const std::vector<std::string>& childCommand, std::uint32_t every);
  // Shows the figures of the run just measured through host and saves them.
  void Keep(const TRunRecord& record, const std::string& resultsFile, TRunHost& host);

 private:
  std::optional<TLatencyFigures> figures_;
};
