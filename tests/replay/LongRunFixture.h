// The end-to-end long runs: a scratch folder with a copy of the glibc build and seven
// small logs under the recorded logs' names, a manager that never reuses freed memory
// (the fault shim whose free does nothing), and the figures that --stats prints.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "benchmarks/replay/LongRunBenchmarks.h"
#include "framework/BuildNames.h"
#include "tests/replay/ReplayTestSupport.h"
#include "tests/support/ChildProcess.h"

// A log of n records that keeps its live set flat: slot 0 resized between 16 and 24
// bytes, and once per pass, halfway, one block of 64 KB allocated and freed. A manager
// whose free does nothing keeps 64 KB more each pass; one that reuses memory nothing.
inline std::vector<TUsageLogRecord> FlatLiveSetLog(std::int32_t n) {
  std::vector<TUsageLogRecord> records;
  records.reserve(static_cast<std::size_t>(n));
  for (std::int32_t k = 0; k < n; ++k) {
    if (k == n / 2) records.push_back(Alloc(1, 65536));
    else if (k == n / 2 + 1) records.push_back(Free(1));
    else records.push_back(Realloc(0, k % 2 ? 16 : 24));
  }
  return records;
}

// The folder with the program and the log of `records` records under the seven names
// (hard links of one file).
class TLongRunFolder {
 public:
  explicit TLongRunFolder(std::int32_t records) : program_(folder_.CopyExecutable(BinPath("quillbar-vu-glibc"))) {
    const std::string log = folder_.File("flat.log");
    WriteLog(log, FlatLiveSetLog(records));
    for (const std::string& name : LongRunBenchmarks::RecordedLogNames())
      std::filesystem::create_hard_link(log, folder_.File(name));
  }
  const std::string& Program() const { return program_; }
  const std::string& Path() const { return path_; }

  // --run of the benchmark for the minutes given; withoutReuse preloads the shim.
  TChildResult Run(const std::string& benchmark, const std::string& minutes, bool withoutReuse) const {
    std::vector<std::string> env = {"QUILLBAR_PAUSES=none"};
    if (withoutReuse) {
      env.push_back(std::string("LD_PRELOAD=") + QB_FAULT_SHIM);
      env.push_back("QUILLBAR_FAULT=free-does-nothing");
    }
    return RunChild({program_, "--run", "--minutes", minutes, benchmark}, env, path_);
  }
  TChildResult Stats() const { return RunChild({program_, "--stats"}, {}, path_); }

 private:
  TScratchFolder folder_;
  std::string path_ = folder_.Path();
  std::string program_;
};

// The figures of --stats's long-run line for the benchmark and manager.
struct TLongRunLine {
  int Runs = 0;
  double Slope = 0;
  double FinalToMedian = 0;
  double LiveAtEndKB = 0;
};
inline std::optional<TLongRunLine> LongRunLineOf(const std::string& stats, const std::string& benchmark,
                                                 const std::string& manager) {
  const std::size_t table = stats.find("Long runs (medians)");
  if (table == std::string::npos) return std::nullopt;
  std::istringstream lines(stats.substr(table));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(benchmark + " ", 0) != 0) continue;
    std::istringstream fields(line.substr(benchmark.size()));
    std::string mm;
    TLongRunLine figures;
    if (fields >> mm >> figures.Runs >> figures.Slope >> figures.FinalToMedian >> figures.LiveAtEndKB &&
        mm == manager)
      return figures;
  }
  return std::nullopt;
}
