/*
 * Stores the latency figures of single benchmark runs as JSON files, reads them back, and renders
 * runs as text tables or one JSON document. TLatencyRunKeeper supplies the runs: its measurer
 * leaves the latest figures in figures_, then Keep prints, saves and clears them, so a measurement
 * must come before each Keep. LoadLatencyRuns reads the folder that SaveLatencyRun fills.
 * LatestLatencyRuns narrows runs to the newest per benchmark and manager, in the order
 * LatencyReportTable relies on to group its lines.
 */
#include "results/LatencyRuns.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "framework/BenchmarkChild.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "results/UsageTimelines.h"

namespace {

using nlohmann::json;

// The entries of LadderNames are the JSON keys, so renaming one makes RunOf reject files saved
// before.
json LadderJson(const TLatencyLadder& ladder) {
  json object = {{"count", ladder.Count}};
  for (std::size_t i = 0; i < LadderNames.size(); ++i) object[LadderNames[i]] = ladder.Ns[i];
  return object;
}

json RunJson(const TLatencyRun& run) {
  json kinds = json::object();
  for (std::size_t k = 0; k < LatencyKindCount; ++k) kinds[LatencyKindNames[k]] = LadderJson(run.Figures.Kinds[k]);
  return {{"benchmark", run.Benchmark},       {"memoryManager", run.MemoryManager},
          {"timeRan", run.TimeRan},           {"every", run.Figures.Every},
          {"ticksPerNs", run.Figures.TicksPerNs}, {"floorNs", run.Figures.FloorNs},
          {"kinds", kinds}};
}

// Raises json's errors for a document that is not a run.
TLatencyRun RunOf(const json& object) {
  // A missing key or a value of the wrong type raises here, so no partly filled run is returned;
  // extra keys are ignored.
  TLatencyRun run;
  run.Benchmark = object.at("benchmark").get<std::string>();
  run.MemoryManager = object.at("memoryManager").get<std::string>();
  run.TimeRan = object.at("timeRan").get<std::string>();
  run.Figures.Every = object.at("every").get<std::uint32_t>();
  run.Figures.TicksPerNs = object.at("ticksPerNs").get<double>();
  run.Figures.FloorNs = object.at("floorNs").get<double>();
  for (std::size_t k = 0; k < LatencyKindCount; ++k) {
    const json& ladder = object.at("kinds").at(LatencyKindNames[k]);
    run.Figures.Kinds[k].Count = ladder.at("count").get<std::uint64_t>();
    for (std::size_t i = 0; i < LadderNames.size(); ++i) run.Figures.Kinds[k].Ns[i] = ladder.at(LadderNames[i]).get<double>();
  }
  return run;
}

std::string Ns(double ns) { return LatencyNsText(ns); }

// The column widths must match those in LadderHeader, or the figures no longer stand under their
// names.
std::string LadderLine(const std::string& label, const char* kind, const TLatencyLadder& ladder) {
  char line[256];
  std::snprintf(line, sizeof line, "  %-24s %-8s %12llu", label.c_str(), kind,
                static_cast<unsigned long long>(ladder.Count));
  std::string text = line;
  for (const double ns : ladder.Ns) {
    // A kind without calls shows dashes instead of times. The temporary string from Ns lives until
    // snprintf returns, so its c_str is valid here.
    std::snprintf(line, sizeof line, " %10s", ladder.Count == 0 ? "-" : Ns(ns).c_str());
    text += line;
  }
  return text;
}

std::string LadderHeader(const char* first) {
  char line[256];
  std::snprintf(line, sizeof line, "  %-24s %-8s %12s", first, "kind", "count");
  std::string text = line;
  for (const char* name : LadderNames) {
    std::snprintf(line, sizeof line, " %10s", name);
    text += line;
  }
  return text;
}

std::string FloorNote(const TLatencyFigures& f) {
  char line[160];
  std::snprintf(line, sizeof line, "floor %s ns, one call in %u timed", Ns(f.FloorNs).c_str(), f.Every);
  return line;
}

}  // namespace

std::string LatencyNsText(double ns) {
  char text[32];
  // The limit is tested before rounding: 999.96 prints as "1000.0", while 1234.6 prints as "1235".
  std::snprintf(text, sizeof text, ns < 1000 ? "%.1f" : "%.0f", ns);
  return text;
}

std::string LatencyFolder(const std::string& resultsFile) {
  const std::filesystem::path path(resultsFile);
  // stem drops only the last extension, so "out/runs.csv" gives "out/runs.latency/"; a bare
  // "runs.csv" gives the relative "runs.latency/".
  return (path.parent_path() / (path.stem().string() + ".latency")).string() + "/";
}

std::string LatencyRunFile(const std::string& resultsFile, const TLatencyRun& run) {
  return LatencyFolder(resultsFile) + RunFileName(run.Benchmark, run.MemoryManager, run.TimeRan) + ".json";
}

std::string SaveLatencyRun(const std::string& resultsFile, const TLatencyRun& run) {
  const std::string file = LatencyRunFile(resultsFile, run);
  std::error_code error;
  // The folder must exist before the file is put in it. A folder that is already there is no
  // error.
  std::filesystem::create_directories(LatencyFolder(resultsFile), error);
  if (error) throw EOSError(error.value(), "Cannot create the folder of " + file);
  ReplaceFileAtomically(file, RunJson(run).dump(2) + "\n");
  return file;
}

std::vector<TLatencyRun> LoadLatencyRuns(const std::string& resultsFile, std::vector<std::string>& unreadable) {
  std::vector<TLatencyRun> runs;
  std::error_code error;
  std::vector<std::string> files;
  // With the error_code overload a missing folder yields no entries instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(LatencyFolder(resultsFile), error))
    if (entry.path().extension() == ".json") files.push_back(entry.path().string());
  // Directory order is unspecified; sorting keeps both the runs and the unreadable list in a
  // repeatable order.
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    try {
      // The run is added only after reading, parsing and converting have all succeeded, and a
      // failure in one file does not stop the others.
      runs.push_back(RunOf(json::parse(ReadWholeFile(file))));
    } catch (const std::exception&) {
      unreadable.push_back(file);
    }
  }
  return runs;
}

std::vector<TLatencyRun> LatestLatencyRuns(const std::vector<TLatencyRun>& runs, const std::string& benchmark) {
  // The map points into runs instead of copying, and its key order gives the result's order:
  // benchmark, then manager.
  std::map<std::pair<std::string, std::string>, const TLatencyRun*> latest;
  for (const TLatencyRun& run : runs) {
    if (!benchmark.empty() && run.Benchmark != benchmark) continue;
    // A reference to the map's own slot, null when the key is new, so the assignment below updates
    // the map.
    const TLatencyRun*& kept = latest[{run.Benchmark, run.MemoryManager}];
    // Comparing text works because the time has a fixed width with the largest unit first. On
    // equal times the run that came first stays.
    if (kept == nullptr || run.TimeRan > kept->TimeRan) kept = &run;
  }
  std::vector<TLatencyRun> result;
  for (const auto& [key, run] : latest) result.push_back(*run);
  return result;
}

std::vector<std::string> LatencyRunLines(const TLatencyFigures& figures) {
  std::vector<std::string> lines = {LadderHeader("calls timed (ns)")};
  for (std::size_t k = 0; k < LatencyKindCount; ++k)
    lines.push_back(LadderLine("", LatencyKindNames[k], figures.Kinds[k]));
  lines.push_back("  " + FloorNote(figures) + "; a time near the floor is the floor");
  return lines;
}

std::vector<std::string> LatencyReportTable(const std::vector<TLatencyRun>& latest) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < latest.size(); ++i) {
    // A header starts whenever the benchmark differs from the previous run's, so runs of one
    // benchmark must be adjacent or its header appears again.
    if (i == 0 || latest[i].Benchmark != latest[i - 1].Benchmark) {
      if (i > 0) lines.emplace_back();
      lines.push_back(latest[i].Benchmark + " (ns; a time near the manager's floor is the floor)");
      lines.push_back(LadderHeader("memory manager"));
    }
    const TLatencyRun& run = latest[i];
    for (std::size_t k = 0; k < LatencyKindCount; ++k)
      lines.push_back(LadderLine(k == 0 ? run.MemoryManager : "", LatencyKindNames[k], run.Figures.Kinds[k]));
    // The 24 spaces fill the label column, so the note starts under the kind column.
    lines.push_back("  " + std::string(24, ' ') + " " + FloorNote(run.Figures) + ", run " + run.TimeRan);
  }
  return lines;
}

std::string LatencyReportJson(const std::vector<TLatencyRun>& latest) {
  // Starting from an explicit array makes an empty list come out as [] and not null.
  json runs = json::array();
  for (const TLatencyRun& run : latest) runs.push_back(RunJson(run));
  return json{{"unit", "ns"}, {"runs", runs}}.dump(2) + "\n";
}

TBenchmarkMeasurer TLatencyRunKeeper::Measurer(const std::vector<std::string>& childCommand, std::uint32_t every) {
  // Figures left by earlier runs must not be kept for a run of the new command.
  figures_.reset();
  const TBenchmarkMeasurer inChild = BenchmarkMeasurer(LatencyChildCommand(childCommand, every));
  // The measurer captures this, so the keeper must outlive it and stay at the same address.
  return [this, inChild](const TBenchmarkClass& benchmarkClass) {
    TBenchmarkMeasurement m = inChild(benchmarkClass);
    figures_ = m.Latency;
    return m;
  };
}

void TLatencyRunKeeper::Keep(const TRunRecord& record, const std::string& resultsFile, TRunHost& host) {
  // Raises when nothing was measured since the last Keep, as well as when the child gave no
  // figures.
  if (!figures_) throw EQuillbarError(record.BenchmarkName + ": the child reported no latency figures");
  for (const std::string& line : LatencyRunLines(*figures_)) host.AppendProgressLine(line);
  // Saving comes after the figures are shown, so they are on screen even if the file cannot be
  // written.
  host.AppendProgressLine("  kept in " +
                          SaveLatencyRun(resultsFile, {record.BenchmarkName, record.MMName, record.TimeRan, *figures_}));
  figures_.reset();
}
