// The comparison table: one row per benchmark, one pair of columns per memory manager
// (the median ticks and the median memory figure of its runs), each figure also
// relative to the best of its row (1.00 = best) with a shade from best to worst; the
// scores of all benchmarks as summary rows at the top. The window's comparison tab,
// its CSV and the HTML report all show this one model.
#pragma once
#include <string>
#include <vector>

#include "results/ScoreModel.h"

// Shades from 0 (the best of the row) to ComparisonShades - 1 (twice the best or worse).
constexpr int ComparisonShades = 5;

struct TComparisonCell {
  bool Present = false;  // the manager ran the benchmark
  double Value = 0;      // median ticks or KB; for the score rows, the score (% of the best)
  double Relative = 0;   // to the best of the row, lower is better: 1.00 is the best
  int Shade = 0;
};

struct TComparisonRow {
  std::string Name;   // the benchmark, or the score row's name
  std::string Group;  // the benchmark's category; "Scores" for the summary rows, "Your programs" for programs
  bool Summary = false;
  std::vector<TComparisonCell> Time;    // per manager; a summary row: the speed or combined score
  std::vector<TComparisonCell> Memory;  // per manager; a summary row: the memory or combined score
};

struct TComparisonTable {
  std::vector<std::string> Managers;
  TMemoryMeasure Measure = TMemoryMeasure::AddressSpace;
  // Summary rows first, then the benchmarks by category and registry order, then the programs.
  std::vector<TComparisonRow> Rows;
};

// The shade of a figure relative to the best of its row.
int ComparisonShade(double relative);

// From a model whose scores are calculated.
TComparisonTable BuildComparisonTable(const TScoreModel& model);

// "1.00", "1.35"; empty for a manager that did not run the benchmark.
std::string FormatRelative(const TComparisonCell& cell);

// The table as CSV lines (";" between fields, as in the results file): a header, then
// per row its name, group, each manager's relative time and memory, then the medians.
std::vector<std::string> ComparisonCsvLines(const TComparisonTable& table);
