/*
 * Judges how the memory managers did on one benchmark and reports it as rows, text and JSON,
 * together with runs of the real program. ProgramVerdict builds the rows from two score models;
 * the text and JSON functions take them as they are. ReplayPrediction pairs real runs with those
 * rows by manager name and uses KendallTau to measure how far both put the managers in the same
 * order.
 */
#include "results/ProgramVerdict.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "results/RegionalSettings.h"
#include "results/RunSpread.h"

namespace {

std::ptrdiff_t FindName(const std::vector<std::string>& names, const std::string& name) {
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : found - names.begin();
}

// Kilobytes over bytes, hence the 1024: 3072 KB over 2097152 live bytes gives 1.5. A peak of 0
// means unknown and gives 0, which the text prints as a dash.
double PerLiveByte(double kilobytes, std::uint64_t peakLiveBytes) {
  return peakLiveBytes > 0 ? kilobytes * 1024 / static_cast<double>(peakLiveBytes) : 0;
}

}  // namespace

// Walks the managers of the address-space model, which also supplies the ticks; the resident model
// adds only the resident peak. An unknown benchmark gives no rows, and a manager without ticks is
// skipped.
std::vector<TProgramVerdictRow> ProgramVerdict(const TScoreModel& addressSpace, const TScoreModel& resident,
                                               const std::string& benchmark, std::uint64_t peakLiveBytes) {
  std::vector<TProgramVerdictRow> rows;
  const std::ptrdiff_t k = FindName(addressSpace.BenchmarkNames, benchmark);
  if (k < 0) return rows;
  for (std::size_t i = 0; i < addressSpace.MMNames.size(); ++i) {
    const TRunFigures& runs = addressSpace.Runs.at(i).at(static_cast<std::size_t>(k));
    if (runs.Ticks.empty()) continue;
    TProgramVerdictRow row;
    row.MemoryManager = addressSpace.MMNames[i];
    row.Runs = static_cast<int>(runs.Ticks.size());
    const TFigureSpread ticks = SpreadOf(runs.Ticks);
    // Without an interval all three values are the median, so that Ticks.Estimate can be read the
    // same way for sorting and printing.
    row.Ticks = ticks.HasInterval ? ticks.MedianInterval : TInterval{ticks.Median, ticks.Median, ticks.Median};
    row.PeakAddressSpaceKB = SpreadOf(runs.Memory).Median;
    // The two models may list managers and benchmarks in different orders, so both places are
    // looked up by name and not taken from i and k. If either is missing, or has no memory
    // figures, no resident peak is set.
    const std::ptrdiff_t ri = FindName(resident.MMNames, row.MemoryManager);
    const std::ptrdiff_t rk = FindName(resident.BenchmarkNames, benchmark);
    if (ri >= 0 && rk >= 0) {
      const std::vector<std::int32_t>& memory =
          resident.Runs.at(static_cast<std::size_t>(ri)).at(static_cast<std::size_t>(rk)).Memory;
      if (!memory.empty()) row.PeakResidentKB = SpreadOf(memory).Median;
    }
    row.AddressSpacePerLiveByte = PerLiveByte(row.PeakAddressSpaceKB, peakLiveBytes);
    row.ResidentPerLiveByte = PerLiveByte(row.PeakResidentKB, peakLiveBytes);
    rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end(), [](const TProgramVerdictRow& a, const TProgramVerdictRow& b) {
    return a.Ticks.Estimate < b.Ticks.Estimate;
  });
  // Relies on the sort above: the front row has the lowest median and gets 1, and 250 against 200
  // gives 1.25. If the lowest is 0 there is nothing to divide by, and every row gets 1.
  for (TProgramVerdictRow& row : rows)
    row.RelativeToBest = rows.front().Ticks.Estimate > 0 ? row.Ticks.Estimate / rows.front().Ticks.Estimate : 1;
  return rows;
}

std::vector<std::string> ProgramVerdictText(const std::vector<TProgramVerdictRow>& rows,
                                            const TRegionalSettings& settings) {
  // Pads but does not cut: a text longer than its column stays whole and pushes the rest of the
  // line to the right.
  const auto padded = [](std::string text, std::size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
  };
  std::vector<std::string> lines = {
      padded("Memory Manager", 18) + padded("Runs", 6) + padded("MTicks median [95 %]", 26) + padded("x best", 8) +
      padded("Peak addr (K)", 15) + padded("Peak res (K)", 14) + "Per live byte (addr / res)"};
  for (const TProgramVerdictRow& row : rows) {
    // With too few runs the median is printed alone; the JSON leaves out its interval by the same
    // test.
    const std::string interval =
        row.Runs >= MinimumRunsForInterval ? " " + IntervalText(settings, row.Ticks, 0) : std::string();
    const auto orDash = [&settings](double value, int decimals) {
      return value > 0 ? FormatFixed(settings, value, decimals) : std::string("-");
    };
    const std::string resident = orDash(row.PeakResidentKB, 0);
    const std::string perByte = orDash(row.AddressSpacePerLiveByte, 2) + " / " + orDash(row.ResidentPerLiveByte, 2);
    lines.push_back(padded(row.MemoryManager, 18) + padded(std::to_string(row.Runs), 6) +
                    padded(FormatFixed(settings, row.Ticks.Estimate, 0) + interval, 26) +
                    padded(FormatFixed(settings, row.RelativeToBest, 2), 8) +
                    padded(FormatFixed(settings, row.PeakAddressSpaceKB, 0), 15) + padded(resident, 14) + perByte);
  }
  return lines;
}

// Writes plain numbers, without the regional settings that the text uses. The interval, the
// resident figures and the real runs are left out when there are none, so a reader has to treat
// those keys as optional.
std::string ProgramVerdictJson(const std::string& benchmark, const std::vector<TProgramVerdictRow>& rows,
                               std::uint64_t peakLiveBytes, const std::vector<TRealRunRow>& realRuns) {
  nlohmann::json managers = nlohmann::json::array();
  for (const TProgramVerdictRow& row : rows) {
    nlohmann::json entry = {{"memoryManager", row.MemoryManager},
                            {"runs", row.Runs},
                            {"mticksMedian", row.Ticks.Estimate},
                            {"relativeToBest", row.RelativeToBest},
                            {"peakAddressSpaceKB", row.PeakAddressSpaceKB},
                            {"addressSpacePerLiveByte", row.AddressSpacePerLiveByte}};
    // Two numbers in braces become a JSON array, the low end first.
    if (row.Runs >= MinimumRunsForInterval) entry["mticksInterval"] = {row.Ticks.Low, row.Ticks.High};
    if (row.PeakResidentKB > 0) {
      entry["peakResidentKB"] = row.PeakResidentKB;
      entry["residentPerLiveByte"] = row.ResidentPerLiveByte;
    }
    managers.push_back(entry);
  }
  nlohmann::json document = {{"benchmark", benchmark}, {"peakLiveBytes", peakLiveBytes}, {"managers", managers}};
  if (!realRuns.empty()) {
    nlohmann::json real = nlohmann::json::array();
    for (const TRealRunRow& row : realRuns)
      real.push_back({{"memoryManager", row.MemoryManager},
                      {"runs", row.Runs},
                      {"wallSeconds", row.WallSeconds},
                      {"userSeconds", row.UserSeconds},
                      {"systemSeconds", row.SystemSeconds},
                      {"maxResidentKB", row.MaxResidentKB},
                      {"exitCodes", row.ExitCodes}});
    const TReplayPrediction prediction = ReplayPrediction(realRuns, rows);
    document["realRuns"] = real;
    document["kendallTau"] = {{"managers", prediction.Managers}, {"time", prediction.TimeTau},
                              {"memory", prediction.MemoryTau}};
  }
  // Names that are not UTF-8 are replaced rather than refused.
  return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// ---- The real runs ----

double KendallTau(const std::vector<double>& a, const std::vector<double>& b) {
  // Only the places that both lists have are compared. Below two there is no pair, and the
  // division at the end would be by zero.
  const std::size_t n = std::min(a.size(), b.size());
  if (n < 2) return 0;
  double concordant = 0, discordant = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      // The product is positive when both lists order the pair the same way, negative when they
      // order it oppositely, and 0 when either has a tie, which counts for neither side.
      const double sign = (a[i] - a[j]) * (b[i] - b[j]);
      concordant += sign > 0;
      discordant += sign < 0;
    }
  // Divides by the number of pairs, ties included. For 1, 2, 3 against 1, 3, 2 two pairs agree and
  // one does not, so the result is (2 - 1) / 3 = 0.33; with ties even two equal lists stay below
  // 1.
  return (concordant - discordant) / (static_cast<double>(n) * static_cast<double>(n - 1) / 2);
}

// The four lists grow together, so one index means one manager in all of them. A manager found on
// only one side is left out, and the count returned is that of the pairs compared.
TReplayPrediction ReplayPrediction(const std::vector<TRealRunRow>& runs, const std::vector<TProgramVerdictRow>& replay) {
  std::vector<double> replayTicks, replayResident, realTime, realResident;
  for (const TProgramVerdictRow& replayed : replay)
    for (const TRealRunRow& row : runs)
      if (row.MemoryManager == replayed.MemoryManager) {
        replayTicks.push_back(replayed.Ticks.Estimate);
        replayResident.push_back(replayed.PeakResidentKB);
        // Processor time is compared, not wall time, so time the program spent waiting does not
        // affect the order.
        realTime.push_back(row.UserSeconds + row.SystemSeconds);
        realResident.push_back(row.MaxResidentKB);
      }
  return {replayTicks.size(), KendallTau(replayTicks, realTime), KendallTau(replayResident, realResident)};
}

std::vector<std::string> RealRunText(const std::vector<TRealRunRow>& runs,
                                     const std::vector<TProgramVerdictRow>& replay, const TRegionalSettings& settings) {
  const auto padded = [](std::string text, std::size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
  };
  std::vector<std::string> lines = {padded("Memory Manager", 18) + padded("Runs", 6) + padded("Wall (s)", 10) +
                                    padded("User (s)", 10) + padded("System (s)", 12) + "Max resident (K)"};
  bool exitCodesDiffer = false;
  for (const TRealRunRow& row : runs) {
    lines.push_back(padded(row.MemoryManager, 18) + padded(std::to_string(row.Runs), 6) +
                    padded(FormatFixed(settings, row.WallSeconds, 3), 10) +
                    padded(FormatFixed(settings, row.UserSeconds, 3), 10) +
                    padded(FormatFixed(settings, row.SystemSeconds, 3), 12) + FormatFixed(settings, row.MaxResidentKB, 0));
    // Comparing with the first row is enough to find any difference. Whole lists are compared, so
    // the codes 0 0 and 0 differ too, as their lengths do.
    exitCodesDiffer = exitCodesDiffer || row.ExitCodes != runs.front().ExitCodes;
  }
  if (exitCodesDiffer) {
    std::string line = "The exit codes differ between managers:";
    // Once one manager differs, the codes of all are listed, so that the odd one can be seen
    // against the rest.
    for (const TRealRunRow& row : runs) {
      line += " " + row.MemoryManager;
      for (const int code : row.ExitCodes) line += " " + std::to_string(code);
      line += ";";
    }
    lines.push_back(line);
  }
  // This line is added even when no manager is in both lists; it then reports 0 managers and 0 for
  // both figures.
  const TReplayPrediction prediction = ReplayPrediction(runs, replay);
  lines.push_back("Kendall's tau of the replay's order against the real runs' (1: the same order, -1: reversed), " +
                  std::to_string(prediction.Managers) + " managers: time (MTicks against user + system) " +
                  FormatFixed(settings, prediction.TimeTau, 2) +
                  ", memory (peak resident against maximum resident set) " +
                  FormatFixed(settings, prediction.MemoryTau, 2));
  return lines;
}
