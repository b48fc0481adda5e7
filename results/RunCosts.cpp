/*
 * Reduces the raw result lines to medians per benchmark and manager and prints them as a table.
 * FieldMedians does the grouping for whatever field places it is given; RunCosts calls it twice,
 * for the cost fields and for the idle figure, and joins the answers by name; RunCostTable formats
 * the outcome. Nothing is cached, so each call parses the model's lines again.
 */
#include "results/RunCosts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <utility>

#include "results/DelimitedText.h"
#include "results/RegionalSettings.h"
#include "results/RunStatistics.h"

namespace {

// The cast to unsigned char matters: tolower is undefined for negative values other than EOF, and
// bytes above 127 are negative where char is signed.
std::string Folded(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// A field that holds a number (a whole one, or one with '.' as the decimal point, as the
// long runs' figures are written), or nothing.
std::optional<double> Number(const std::vector<std::string>& fields, std::size_t index) {
  if (index >= fields.size() || fields[index].empty()) return std::nullopt;
  const std::string& text = fields[index];
  double value = 0;
  // from_chars ignores the locale and stops at the first character it cannot use, so the end is
  // checked too: 12.5 passes, while 12,5 and 1e3 give nothing.
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string PaddedColumn(const std::string& text, std::size_t width) {
  return text.size() < width ? text + std::string(width - text.size(), ' ') : text + ' ';
}

std::vector<TFieldMedians> FieldMedians(const TScoreModel& model, const std::vector<std::size_t>& fields) {
  // The fields of every line that has all of them as numbers, by benchmark and manager
  // as the model spells them apart (case does not count).
  using TKey = std::pair<std::string, std::string>;
  std::map<TKey, std::vector<std::vector<double>>> values;
  for (const std::string& line : model.ResultLines) {
    const std::vector<std::string> parts = SplitDelimitedText(line);
    if (parts.size() < 2) continue;
    std::vector<double> row;
    for (std::size_t field : fields) {
      const std::optional<double> value = Number(parts, field);
      if (!value) break;
      row.push_back(*value);
    }
    // A line that lacks one figure is dropped whole, so all columns of a pair have the same length
    // and the size of the first is the run count. The list of fields must therefore not be empty.
    if (row.size() != fields.size()) continue;
    auto& columns = values[{Folded(parts[0]), Folded(parts[1])}];
    columns.resize(fields.size());
    for (std::size_t f = 0; f < fields.size(); ++f) columns[f].push_back(row[f]);
  }
  std::vector<TFieldMedians> medians;
  for (const std::string& benchmark : model.BenchmarkNames)
    for (const std::string& mm : model.MMNames) {
      const auto it = values.find({Folded(benchmark), Folded(mm)});
      if (it == values.end()) continue;
      TFieldMedians pair{benchmark, mm, static_cast<int>(it->second[0].size()), {}};
      for (const std::vector<double>& column : it->second) pair.Medians.push_back(MedianOf(column));
      medians.push_back(std::move(pair));
    }
  return medians;
}

std::vector<TRunCost> RunCosts(const TScoreModel& model) {
  std::vector<std::size_t> fields;
  // The row fields start at place 6 of a line, counted from 0, so rfResidentAtEndKB with its value
  // 1 is read from place 7.
  for (TRowField field : CostFields) fields.push_back(6 + static_cast<std::size_t>(field));
  // Asked for separately, because one combined request would drop the lines without an idle
  // sample: for three rows of which one has it, Runs is 3 and IdleRuns 1.
  const std::vector<TFieldMedians> idle = FieldMedians(model, {6 + static_cast<std::size_t>(rfResidentAfterIdleKB)});
  std::vector<TRunCost> costs;
  for (const TFieldMedians& pair : FieldMedians(model, fields)) {
    TRunCost cost{pair.Benchmark, pair.MemoryManager, pair.Runs, {}, 0, std::nullopt};
    std::copy(pair.Medians.begin(), pair.Medians.end(), cost.Medians.begin());
    // Exact comparison is enough here, as both lists take their names from the same model.
    for (const TFieldMedians& sampled : idle)
      if (sampled.Benchmark == pair.Benchmark && sampled.MemoryManager == pair.MemoryManager) {
        cost.IdleRuns = sampled.Runs;
        cost.ResidentAfterIdleKB = sampled.Medians[0];
      }
    costs.push_back(std::move(cost));
  }
  return costs;
}

std::vector<std::string> RunCostTable(const TScoreModel& model) {
  const std::vector<TRunCost> costs = RunCosts(model);
  std::vector<std::string> lines;
  if (costs.empty()) return lines;
  const TRegionalSettings& settings = model.Settings();
  lines.push_back("What the timed span cost the machine (medians of the runs; times in ms, all threads):");
  lines.push_back(PaddedColumn("Benchmark", 46) + PaddedColumn("Memory Manager", 16) +
                  "Runs  Res at end (K)     User ms   System ms  Minor faults  Major faults  Voluntary  Involuntary"
                  "  Res after idle (K)");
  // One width per entry of CostFields, in its order and matching the headings above, so all three
  // must change together.
  const int widths[CostFields.size()] = {16, 12, 12, 14, 14, 11, 13};
  for (const TRunCost& cost : costs) {
    std::string line = PaddedColumn(cost.Benchmark, 46) + PaddedColumn(cost.MemoryManager, 16) +
                       FormatFixed(settings, cost.Runs, 0, 4);
    for (std::size_t f = 0; f < CostFields.size(); ++f) {
      const bool time = CostFields[f] == rfUserTimeUs || CostFields[f] == rfSystemTimeUs;
      // Times are stored in microseconds: 15300 prints as 15.3.
      line += FormatFixed(settings, time ? cost.Medians[f] / 1000 : cost.Medians[f], time ? 1 : 0, widths[f]);
    }
    // Blank where no run waited the idle second (a benchmark that keeps blocks, or
    // short pauses).
    if (cost.ResidentAfterIdleKB) line += FormatFixed(settings, *cost.ResidentAfterIdleKB, 0, 20);
    lines.push_back(line);
  }
  return lines;
}
