/*
 * Reduces the repeated runs of each benchmark and manager to order statistics and writes them as a
 * text table, as JSON and as a suffix for one report line. RunSpreads walks the model's cells and
 * calls SpreadOf for ticks and memory; the table and the JSON both start from that list, while
 * RunSpreadColumns reads a single cell directly. Paired ratios are computed apart from it and
 * joined to a pair by its two names. Nothing is kept between calls, so the model's scores must
 * have been calculated first, and each call resamples anew.
 */
#include "results/RunSpread.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/JsonText.h"
#include "results/RegionalSettings.h"

// ---- Order statistics ----

TFigureSpread SpreadOf(std::vector<std::int32_t> values) {
  TFigureSpread spread;
  // The zeroed result leaves early because front(), back() and the size() - 1 in QuantileOfSorted
  // need at least one value.
  if (values.empty()) return spread;
  std::vector<double> sorted(values.begin(), values.end());
  std::sort(sorted.begin(), sorted.end());
  spread.Min = sorted.front();
  // Interpolated between neighbours: for 10, 20, 40, 50 the position is 0.25 * 3 = 0.75, giving 10
  // + 0.75 * 10 = 17.5; the median at position 1.5 is 30.
  spread.LowerQuartile = QuantileOfSorted(sorted, 0.25);
  spread.Median = QuantileOfSorted(sorted, 0.5);
  spread.UpperQuartile = QuantileOfSorted(sorted, 0.75);
  spread.Max = sorted.back();
  // Runs from 100 to 110 ticks give 110 / 100 - 1 = 0.1. A minimum of zero or less leaves 0, so
  // Noisy() is false for it.
  spread.Spread = spread.Min > 0 ? spread.Max / spread.Min - 1 : 0;
  spread.HasInterval = static_cast<int>(values.size()) >= MinimumRunsForInterval;
  // The resampler starts from a fixed seed and draws by place, so passing the sorted copy makes
  // the interval depend on the values alone, not on the order of the rows.
  if (spread.HasInterval) spread.MedianInterval = MedianInterval(sorted);
  return spread;
}

std::vector<TRunSpread> RunSpreads(const TScoreModel& model, int minimumRuns) {
  std::vector<TRunSpread> spreads;
  // The benchmark is the outer loop so that the managers of one benchmark stand together, although
  // Runs is indexed by manager first.
  for (std::size_t k = 0; k < model.BenchmarkNames.size(); ++k)
    for (std::size_t i = 0; i < model.MMNames.size(); ++i) {
      const TRunFigures& runs = model.Runs.at(i).at(k);
      const int count = static_cast<int>(runs.Ticks.size());
      // The test for 0 matters when a caller passes a minimumRuns of 0 or less: a manager that has
      // no row of a benchmark still has an empty cell here.
      if (count < minimumRuns || count == 0) continue;
      spreads.push_back({model.BenchmarkNames[k], model.MMNames[i], count, SpreadOf(runs.Ticks),
                         SpreadOf(runs.Memory)});
    }
  return spreads;
}

// ---- Text ----

std::string RunFigureText(const TRegionalSettings& settings, double value, int width) {
  // The minimum, maximum and median of integer runs are whole or end in .5, so one decimal shows
  // them exactly: 12 stays 12, the median of 12 and 13 is 12.5.
  const bool whole = value == std::floor(value);
  return FormatFixed(settings, value, whole ? 0 : 1, width);
}

namespace {

std::string Padded(const std::string& text, std::size_t width) {
  // Text that is too long is returned whole: a long name pushes the rest of its line to the right
  // instead of being cut.
  return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

std::string Figure(const TRegionalSettings& settings, double value, int width) {
  return RunFigureText(settings, value, width);
}

std::string Percent(const TRegionalSettings& settings, const TFigureSpread& figure) {
  // Max / Min means nothing for a run without a figure.
  if (figure.Min <= 0) return "n/a";
  // The star is decided on the unrounded spread: 0.0504 prints as 5.0 % and is still marked.
  return FormatFixed(settings, figure.Spread * 100, 1) + " %" + (figure.Noisy() ? " *" : "");
}

// The final width of 9 holds a spread such as "12.3 % *", so the next column stays in line with or
// without the star.
std::string FigureColumns(const TRegionalSettings& settings, const TFigureSpread& figure, int width) {
  return Figure(settings, figure.Min, width) + " " + Figure(settings, figure.Median, width) + " " +
         Figure(settings, figure.Max, width) + " " + Padded(Percent(settings, figure), 9);
}

// "[low–high]" of the median, in the figure's own units.
std::string MedianIntervalText(const TRegionalSettings& settings, const TFigureSpread& figure) {
  const TInterval& interval = figure.MedianInterval;
  // Both bounds share one format: 100 and 104.5 are shown as 100.0 and 104.5, since one fractional
  // bound gives both a decimal.
  const bool whole = interval.Low == std::floor(interval.Low) && interval.High == std::floor(interval.High);
  return IntervalText(settings, interval, whole ? 0 : 1);
}

std::string IntervalColumn(const TRegionalSettings& settings, const TFigureSpread& figure) {
  return Padded(figure.HasInterval ? MedianIntervalText(settings, figure) : "-", 24);
}

// "1.000 [1.000–1.020]"; the median alone below MinimumRunsForInterval rounds.
std::string RatioText(const TRegionalSettings& settings, const TInterval& ratio, int rounds) {
  return FormatFixed(settings, ratio.Estimate, 3) +
         (rounds >= MinimumRunsForInterval ? " " + IntervalText(settings, ratio, 3) : std::string());
}

std::vector<std::string> PairedRatioTable(const TScoreModel& model) {
  const std::vector<TPairedRatio> ratios = PairedRatios(model);
  std::vector<std::string> lines;
  // Without ratios not even the heading is returned, which RunSpreadTable relies on to leave out
  // the whole section.
  if (ratios.empty()) return lines;
  const TRegionalSettings& settings = model.Settings();
  lines.push_back("Paired ratios of runs made in rounds (each run over the best of its round; median [95 % interval]):");
  lines.push_back(Padded("Benchmark", 46) + Padded("Memory Manager", 16) + "Rounds  " + Padded("MTicks ratio", 24) +
                  "Mem ratio");
  // A memory estimate of 0 means that no round had a positive lowest memory figure. Existing
  // ratios are at least 1, being taken over the lowest of their round, so the test tells the two
  // cases apart.
  for (const TPairedRatio& ratio : ratios)
    lines.push_back(Padded(ratio.Benchmark, 46) + Padded(ratio.MemoryManager, 16) +
                    FormatFixed(settings, ratio.Rounds, 0, 6) + "  " +
                    Padded(RatioText(settings, ratio.Ticks, ratio.Rounds), 24) +
                    (ratio.Memory.Estimate > 0 ? RatioText(settings, ratio.Memory, ratio.Rounds) : "-"));
  return lines;
}

}  // namespace

std::vector<std::string> RunSpreadTable(const TScoreModel& model) {
  const std::vector<TRunSpread> spreads = RunSpreads(model);
  std::vector<std::string> lines;
  if (spreads.empty()) return lines;
  const TRegionalSettings& settings = model.Settings();
  lines.push_back("Spread of repeated runs (min, median, max; spread = max / min - 1):");
  // The paddings of 46, 16 and 24 and the spacing of this heading must be changed together with
  // the row below, whose figure columns are 7 wide for ticks and 8 for memory.
  lines.push_back(Padded("Benchmark", 46) + Padded("Memory Manager", 16) + "Runs" + "  MTicks:   min  median     max  spread" +
                  "     Mem (K):     min   median      max  spread    " + Padded("MTicks median 95 %", 24) +
                  "Mem median 95 %");
  for (const TRunSpread& spread : spreads)
    lines.push_back(Padded(spread.Benchmark, 46) + Padded(spread.MemoryManager, 16) +
                    FormatFixed(settings, spread.Runs, 0, 4) + "        " + FigureColumns(settings, spread.Ticks, 7) +
                    "       " + FigureColumns(settings, spread.Memory, 8) + "    " +
                    IntervalColumn(settings, spread.Ticks) + IntervalColumn(settings, spread.Memory));
  // The legend takes its percentage from NoisySpread, 0.05 giving 5, so it follows a change of the
  // threshold. It is written even when no figure carries a star.
  lines.push_back("* spread above " + FormatFixed(settings, NoisySpread * 100, 0) +
                  " %: the figure is noisy, compare it with care");
  lines.push_back("Intervals: 95 % percentile bootstrap of the median, from " + std::to_string(MinimumRunsForInterval) +
                  " runs on");
  const std::vector<std::string> ratios = PairedRatioTable(model);
  if (!ratios.empty()) {
    // An empty string stands for the blank line between the two tables.
    lines.emplace_back();
    lines.insert(lines.end(), ratios.begin(), ratios.end());
  }
  return lines;
}

std::string RunSpreadColumns(const TScoreModel& model, std::size_t mm, std::size_t benchmark) {
  const TRunFigures& runs = model.Runs.at(mm).at(benchmark);
  // A single run has no spread, and the empty text lets a caller append the result without a test.
  // Indices out of range throw from at() above.
  if (runs.Ticks.size() < 2) return {};
  const TRegionalSettings& settings = model.Settings();
  const auto columns = [&settings](const char* name, const TFigureSpread& figure) {
    return std::string(", ") + name + " min/median/max = " + Figure(settings, figure.Min, 0) + "/" +
           Figure(settings, figure.Median, 0) + "/" + Figure(settings, figure.Max, 0) + " (spread " +
           Percent(settings, figure) + ")";
  };
  const TFigureSpread ticks = SpreadOf(runs.Ticks), memory = SpreadOf(runs.Memory);
  std::string text =
      ", Runs = " + std::to_string(runs.Ticks.size()) + columns("MTicks", ticks) + columns("Mem", memory);
  // The ticks decide for both figures: the model appends ticks and memory of a row together, so
  // both have the same number of runs.
  if (ticks.HasInterval)
    text += ", medians' 95 % intervals MTicks " + MedianIntervalText(settings, ticks) + ", Mem " +
            MedianIntervalText(settings, memory);
  return text;
}

// ---- JSON ----

namespace {

// Six significant digits: 104.5 stays as it is, 1234567 becomes 1.23457e+06, which is valid JSON.
// The longest finite text, with sign, point and a three-digit exponent, takes 13 characters and
// fits the buffer.
std::string JsonNumber(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  return buffer;
}

// The spread is null when the minimum is not positive, so that a script can tell "no ratio exists"
// from a true 0, where all runs were equal.
std::string JsonFigure(const TFigureSpread& figure) {
  std::string json = "{\"min\": " + JsonNumber(figure.Min) + ", \"q1\": " + JsonNumber(figure.LowerQuartile) +
                     ", \"median\": " + JsonNumber(figure.Median) + ", \"q3\": " + JsonNumber(figure.UpperQuartile) +
                     ", \"max\": " + JsonNumber(figure.Max) +
                     ", \"spread\": " + (figure.Min > 0 ? JsonNumber(figure.Spread) : std::string("null")) +
                     ", \"noisy\": " + (figure.Noisy() ? "true" : "false");
  // Below MinimumRunsForInterval the key is left out altogether, so readers have to test for its
  // presence.
  if (figure.HasInterval)
    json += ", \"interval\": [" + JsonNumber(figure.MedianInterval.Low) + ", " + JsonNumber(figure.MedianInterval.High) +
            "]";
  return json + "}";
}

std::string JsonRatio(const TInterval& ratio, int rounds) {
  std::string json = "{\"median\": " + JsonNumber(ratio.Estimate);
  if (rounds >= MinimumRunsForInterval)
    json += ", \"interval\": [" + JsonNumber(ratio.Low) + ", " + JsonNumber(ratio.High) + "]";
  return json + "}";
}

// Finds the pair by exact names, which works because both lists copy them from the same model. The
// text starts with a comma, as it is appended after other members, and is empty for a pair without
// two rounds.
std::string JsonPairedRatio(const std::vector<TPairedRatio>& ratios, const TRunSpread& spread) {
  for (const TPairedRatio& ratio : ratios)
    if (ratio.Benchmark == spread.Benchmark && ratio.MemoryManager == spread.MemoryManager)
      return ", \"pairedRatio\": {\"rounds\": " + std::to_string(ratio.Rounds) +
             ", \"mticks\": " + JsonRatio(ratio.Ticks, ratio.Rounds) +
             (ratio.Memory.Estimate > 0 ? ", \"memoryKB\": " + JsonRatio(ratio.Memory, ratio.Rounds) : "") + "}";
  return {};
}

std::string JsonPerLiveByte(const std::vector<TMemoryPerLiveByte>& ratios, const TRunSpread& spread) {
  // A ratio without a value becomes null, keeping the key present in the object.
  const auto ratio = [](const std::optional<double>& value) { return value ? JsonNumber(*value) : std::string("null"); };
  for (const TMemoryPerLiveByte& r : ratios)
    if (r.Benchmark == spread.Benchmark && r.MemoryManager == spread.MemoryManager)
      return ", \"perLiveByte\": {\"livePeakBytes\": " + std::to_string(r.LivePeakBytes) +
             ", \"memory\": " + ratio(r.AddressSpace) + ", \"resident\": " + ratio(r.Resident) + "}";
  return {};
}

}  // namespace

std::string RunSpreadJson(const TScoreModel& model, const std::vector<TMemoryPerLiveByte>& perLiveByte) {
  std::string json = "[";
  // Both lists are built once before the loop, since each interval in them costs thousands of
  // resamples.
  const std::vector<TRunSpread> spreads = RunSpreads(model);
  const std::vector<TPairedRatio> ratios = PairedRatios(model);
  for (std::size_t n = 0; n < spreads.size(); ++n) {
    const TRunSpread& spread = spreads[n];
    // The separator goes before each entry, so the last one has no trailing comma, which JSON
    // forbids.
    json += n == 0 ? "\n" : ",\n";
    json += "  {\"benchmark\": " + JsonString(spread.Benchmark) +
            ", \"memoryManager\": " + JsonString(spread.MemoryManager) + ", \"runs\": " +
            std::to_string(spread.Runs) + ", \"mticks\": " + JsonFigure(spread.Ticks) +
            ", \"memoryKB\": " + JsonFigure(spread.Memory) + JsonPairedRatio(ratios, spread) +
            JsonPerLiveByte(perLiveByte, spread) + "}";
  }
  // Without pairs the document is "[]" on one line, still a valid array.
  return json + (spreads.empty() ? "]\n" : "\n]\n");
}
