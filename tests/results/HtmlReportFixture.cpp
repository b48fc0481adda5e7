/*
 * Writes a small, fully predictable set of result files for the page tests and finds the Python
 * interpreter that runs their checking scripts. The results file is generated from a table of base
 * figures, one row per benchmark, run and manager, and the files beside it are stored through the
 * same functions the program's own modules offer. Managers are addressed by their index in one
 * shared list, so the figures, the slowdown factors and that list must keep the same order and
 * length. Some managers are left out of some files on purpose, so the page also meets gaps.
 */
#include "tests/results/HtmlReportFixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/CheckOutcomes.h"
#include "results/DelimitedText.h"
#include "results/LatencyRuns.h"
#include "results/LiveBytesFile.h"
#include "results/MachineEnvironment.h"
#include "results/UsageTimelines.h"

const std::vector<std::string> FixtureManagers = {"glibc-2.36", "jemalloc-5.3.0", "mimalloc-2.0.9"};
const std::string FixtureRealloc = "ReallocMem benchmark", FixtureUpsize = "Small upsize benchmark",
                  FixtureThreads = "Multi-threaded allocate, use and free";

namespace {

// Both vectors hold one entry per manager, in the order of FixtureManagers.
struct TFixtureRow {
  std::string Benchmark;
  std::vector<int> Ticks;  // per manager; each run adds to it
  std::vector<int> Peak;
};
// Has to stay below the benchmark names: objects of one source file are initialised in the order
// of their definitions, and these rows copy the names.
const std::vector<TFixtureRow> FixtureRows = {
    {FixtureRealloc, {300, 100, 200}, {5000, 9000, 7000}},
    {FixtureUpsize, {110, 100, 120}, {8000, 6000, 9000}},
    {FixtureThreads, {400, 500, 350}, {70000, 60000, 90000}},
};

// Puts the row in the minutes and the run in the seconds, so each pair has its own time: run 2 of
// row 1 gives "20270102 03:01:02.000".
std::string TimeRan(int run, int row) {
  char text[32];
  std::snprintf(text, sizeof text, "20270102 03:%02d:%02d.000", row, run);
  return text;
}

}  // namespace

std::vector<std::string> FixtureBenchmarks() {
  std::vector<std::string> names;
  for (const TFixtureRow& row : FixtureRows) names.push_back(row.Benchmark);
  return names;
}

// slowdown needs an entry for each manager, as it is indexed without a check.
void WriteHtmlReportFixture(const std::string& file, const std::string& processor, const std::string& version,
                            const std::vector<int>& slowdown) {
  std::vector<std::string> lines;
  for (std::size_t r = 0; r < FixtureRows.size(); ++r)
    for (int run = 0; run < FixtureRepeats; ++run)
      for (std::size_t mm = 0; mm < FixtureManagers.size(); ++mm) {
        const TFixtureRow& row = FixtureRows[r];
        // Runs differ by 7 ticks, so minimum, median and maximum are distinct: 300, 307 and 314
        // for the first manager in the first row. The slowdown scales the base only, so 200 with a
        // factor of 50 gives 10000, 10007 and 10014.
        std::vector<std::string> fields = {row.Benchmark, FixtureManagers[mm],
                                           std::to_string(row.Ticks[mm] * slowdown[mm] + 7 * run),
                                           std::to_string(row.Peak[mm]), TimeRan(run, static_cast<int>(r))};
        // The third manager's rows end one field earlier. For the second manager, run 1 of the
        // first row gets 9000 / 2 + 1 = 4501.
        if (mm < 2) fields.push_back(std::to_string(row.Peak[mm] / 2 + run));
        lines.push_back(JoinDelimitedText(fields));
      }
  ReplaceFileAtomically(file, JoinTextLines(lines));
  for (std::size_t mm = 0; mm < 2; ++mm) {
    TUsageTimelinePoints points;
    for (int i = 0; i < 50; ++i) points.push_back({i * 2.0, 1000 * i + static_cast<int>(mm) * 500, 800 * i});
    // The time is that of the last run of row 2, the FixtureThreads row, so the timeline belongs
    // to a run that the results file holds. Moving that row means changing this index.
    SaveTimeline(TimelineFile(file, FixtureThreads, FixtureManagers[mm], TimeRan(FixtureRepeats - 1, 2)), points);
  }
  TLatencyRun latency{FixtureRealloc, FixtureManagers[1], "20270102 04:00:00.000", {}};
  // The reference lets the loop fill every ladder in place.
  for (TLatencyLadder& ladder : latency.Figures.Kinds) ladder = {1000, {20, 40, 80, 160, 1500, 90000}};
  latency.Figures.TicksPerNs = 2.5;
  latency.Figures.FloorNs = 9;
  SaveLatencyRun(file, latency);
  StoreLiveBytes((std::filesystem::path(file).parent_path() / (std::string("LiveBytes_") + CompilerName + ".csv")).string(),
                 FixtureThreads, version, {std::int64_t{40} << 20, 0});
  KeepValidationOutcome(file, FixtureManagers[0], "normal", "");
  KeepValidationOutcome(file, FixtureManagers[2], "extra", "ExtraValidation3;");
  KeepHardeningReport(file, FixtureManagers[0],
                      {{"Double free, immediate", 64, "64 B", "stopped by the manager", "free(): double free"}},
                      "stopped 1 of 1");
  // The JSON library makes an object of a list whose elements are all pairs starting with a
  // string, and an array of other lists. So each manager becomes an object, and "managers" an
  // array of two.
  const nlohmann::json environment = {
      {"processor", processor},
      {"os", "Debian GNU/Linux 12 (bookworm) (Linux.6.1.0) #1 SMP"},
      {"compiler", CompilerName},
      {"budget", "8 GiB"},
      {"pauses", "full"},
      {"updated", "20270102 05:00:00"},
      {"managers", {{{"name", FixtureManagers[0]}, {"library", "/lib/x86_64-linux-gnu/libc.so.6"}},
                    {{"name", FixtureManagers[2]}, {"library", "/usr/lib/libmimalloc.so.2"}}}}};
  ReplaceFileAtomically(EnvironmentFile(file), environment.dump(2));
}

// Takes the first folder from the left that holds python3 and skips empty entries. An unset PATH,
// or one without python3, gives /usr/bin/python3.
std::string PythonOnPath() {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  for (std::size_t start = 0; start <= folders.size();) {
    // The last entry has no colon after it, so npos is cut down to the length. For "/a:/b" the
    // ends are 2 and 5, and start then becomes 6, which ends the loop.
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty() && FileExists(folder + "/python3")) return folder + "/python3";
    start = end + 1;
  }
  return "/usr/bin/python3";
}
