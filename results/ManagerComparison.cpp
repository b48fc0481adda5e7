/*
 * Turns a calculated score model into a table of medians and scores per manager, relates each
 * figure to the best of its row and writes the result as CSV lines. BuildComparisonTable collects
 * the raw values first and lets RelateToBest fill in Relative and Shade afterwards, because the
 * best is known only once the whole row is there. An absent figure keeps its cell, since the CSV
 * code picks cells by the manager's index.
 */
#include "results/ManagerComparison.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "results/DelimitedText.h"
#include "results/RunStatistics.h"
#include "results/ScoreNames.h"

// The small tolerance lets a quotient that rounding pushed just above 1 still count as the best. A
// limit itself belongs to the next shade: 1.1 gives 2, 1.5 gives 3 and 2.0 gives 4.
int ComparisonShade(double relative) {
  if (relative <= 1.0 + 1e-9) return 0;
  if (relative < 1.1) return 1;
  if (relative < 1.5) return 2;
  if (relative < 2.0) return 3;
  return ComparisonShades - 1;
}

namespace {

// Lower is better for medians; for scores the best is the highest, so the relative
// figure is best / score.
void RelateToBest(std::vector<TComparisonCell>& cells, bool higherIsBetter) {
  // The start value gives way to any positive figure. If the row has none, it is never divided by,
  // because the second loop then leaves no cell present.
  double best = higherIsBetter ? 0 : std::numeric_limits<double>::max();
  for (const TComparisonCell& cell : cells)
    if (cell.Present && cell.Value > 0) best = higherIsBetter ? std::max(best, cell.Value) : std::min(best, cell.Value);
  for (TComparisonCell& cell : cells) {
    if (!cell.Present) continue;
    if (cell.Value <= 0) {
      // A figure of zero or less has no useful quotient, so it is treated like a missing one and
      // prints as an empty field.
      cell.Present = false;
      continue;
    }
    // Either way the result is 1 or more: medians 200 and 270 give 1.00 and 1.35, scores 100 and
    // 80 give 1.00 and 1.25.
    cell.Relative = higherIsBetter ? best / cell.Value : cell.Value / best;
    cell.Shade = ComparisonShade(cell.Relative);
  }
}

TComparisonCell MedianCell(const std::vector<std::int32_t>& runs) {
  TComparisonCell cell;
  if (runs.empty()) return cell;
  cell.Present = true;
  cell.Value = MedianOf(std::vector<double>(runs.begin(), runs.end()));
  return cell;
}

// The member pointers choose which score fills each column. front() needs at least one group
// result, which the caller checks, and MMScores has to follow the order of the model's managers
// for the cells to line up with the table's columns.
TComparisonRow ScoreRow(const TScoreModel& model, const std::string& name, double TMMScore::*time,
                        double TMMScore::*memory) {
  TComparisonRow row{name, "Scores", true, {}, {}};
  const TBenchmarkGroupResult& all = model.GroupResults.front();
  for (const TMMScore& score : all.MMScores) {
    row.Time.push_back({true, score.*time, 0, 0});
    row.Memory.push_back({true, score.*memory, 0, 0});
  }
  RelateToBest(row.Time, true);
  RelateToBest(row.Memory, true);
  return row;
}

}  // namespace

TComparisonTable BuildComparisonTable(const TScoreModel& model) {
  TComparisonTable table;
  table.Managers = model.MMNames;
  table.Measure = model.MemoryMeasure;
  if (model.MMNames.empty()) return table;
  if (!model.GroupResults.empty()) {
    // The time column holds the speed score, the memory column the memory score.
    table.Rows.push_back(ScoreRow(model, std::string(SpeedScoreName) + " / " + MemoryScoreName, &TMMScore::SpeedScore,
                                  &TMMScore::MemoryScore));
    table.Rows.push_back(ScoreRow(model, CombinedScoreName, &TMMScore::CombinedScore, &TMMScore::CombinedScore));
  }
  // Benchmarks by category, then in the catalogue's order; unknown names last; the
  // users' programs in a group of their own after every category.
  std::vector<std::size_t> order(model.BenchmarkNames.size());
  for (std::size_t b = 0; b < order.size(); ++b) order[b] = b;
  // Pairs compare by category first, then by position. CategoryCount puts programs behind the
  // categories, and the registry's length puts an unregistered name behind the registered ones of
  // its category; the stable sort keeps the model's order among equals.
  const auto key = [&](std::size_t b) {
    const NativeInt position = TScoreModel::FindRegisteredBenchmark(model.BenchmarkNames[b]);
    const int category = model.IsProgramReplay(b) ? CategoryCount : model.BenchmarkClasses[b]->GetCategory();
    return std::pair(category, position < 0 ? BenchmarkRegistry.Length() : position);
  };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  for (std::size_t b : order) {
    const std::string group =
        model.IsProgramReplay(b) ? ProgramsGroupName : CategoryNames[model.BenchmarkClasses[b]->GetCategory()];
    TComparisonRow row{model.BenchmarkNames[b], group, false, {}, {}};
    bool anyRun = false;
    for (std::size_t mm = 0; mm < model.MMNames.size(); ++mm) {
      row.Time.push_back(MedianCell(model.Runs[mm][b].Ticks));
      row.Memory.push_back(MedianCell(model.Runs[mm][b].Memory));
      anyRun = anyRun || row.Time.back().Present;
    }
    // A benchmark without ticks from any manager gets no row, even if it has memory figures.
    if (!anyRun) continue;
    RelateToBest(row.Time, false);
    RelateToBest(row.Memory, false);
    table.Rows.push_back(std::move(row));
  }
  return table;
}

std::string FormatRelative(const TComparisonCell& cell) {
  if (!cell.Present) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", cell.Relative);
  return text;
}

namespace {

std::string FormatValue(const TComparisonCell& cell) {
  if (!cell.Present) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", cell.Value);
  return text;
}

}  // namespace

// Header and rows have to be filled in the same order, first the relative pairs, then the value
// pairs: 2 + 4 per manager, so 14 fields for three managers. Absent cells give empty fields, which
// keeps later columns in place.
std::vector<std::string> ComparisonCsvLines(const TComparisonTable& table) {
  const std::string memory = MemoryMeasureName(table.Measure);
  std::vector<std::string> header{"Benchmark", "Group"};
  for (const std::string& mm : table.Managers) {
    header.push_back(mm + " time (relative)");
    header.push_back(mm + " memory, " + memory + " (relative)");
  }
  for (const std::string& mm : table.Managers) {
    header.push_back(mm + " median MTicks or score");
    header.push_back(mm + " median memory (K) or score");
  }
  std::vector<std::string> lines{JoinDelimitedText(header)};
  for (const TComparisonRow& row : table.Rows) {
    std::vector<std::string> fields{row.Name, row.Group};
    for (std::size_t mm = 0; mm < table.Managers.size(); ++mm) {
      fields.push_back(FormatRelative(row.Time[mm]));
      fields.push_back(FormatRelative(row.Memory[mm]));
    }
    for (std::size_t mm = 0; mm < table.Managers.size(); ++mm) {
      fields.push_back(FormatValue(row.Time[mm]));
      fields.push_back(FormatValue(row.Memory[mm]));
    }
    lines.push_back(JoinDelimitedText(fields));
  }
  return lines;
}
