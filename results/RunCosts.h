// What the runs cost the machine and what they left resident: for every benchmark and
// memory manager, the medians of the row figures that the timed span measured beside
// its ticks and peaks (resident at the end, processor times, page faults, context
// switches), over the rows that have them, and of the resident set after the idle
// second, over the rows that have that.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "results/RowFields.h"
#include "results/ScoreModel.h"

// The row figures with medians, in the order of the table's columns.
inline constexpr std::array<TRowField, 7> CostFields = {rfResidentAtEndKB, rfUserTimeUs,        rfSystemTimeUs,
                                                        rfMinorFaults,     rfMajorFaults,       rfVoluntarySwitches,
                                                        rfInvoluntarySwitches};

// The medians of some fields of the lines (by their place in the line) per benchmark and
// manager, over the lines that hold a number (whole, or with '.' as the decimal point)
// in every one of them; in the model's
// benchmark order, then its manager order.
struct TFieldMedians {
  std::string Benchmark;
  std::string MemoryManager;
  int Runs = 0;
  std::vector<double> Medians;  // one per field asked for
};
std::vector<TFieldMedians> FieldMedians(const TScoreModel& model, const std::vector<std::size_t>& fields);

// A table's column: the text and blanks up to width, or the text and one blank.
std::string PaddedColumn(const std::string& text, std::size_t width);

struct TRunCost {
  std::string Benchmark;
  std::string MemoryManager;
  int Runs = 0;  // rows with the figures
  std::array<double, CostFields.size()> Medians{};
  int IdleRuns = 0;  // of those, rows with the idle sample
  std::optional<double> ResidentAfterIdleKB;  // their median
};

// One entry per benchmark and manager with at least one row that has the figures, in
// the model's benchmark order, then its manager order.
std::vector<TRunCost> RunCosts(const TScoreModel& model);

// The medians as a table: a heading, a column line and one line per pair (times in
// milliseconds); no lines when no row has the figures.
std::vector<std::string> RunCostTable(const TScoreModel& model);
