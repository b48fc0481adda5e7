/*
 * Turns a calculated score model into lines of text: the scores text, the saved score report and
 * the summary file. One table of three score blocks drives the group output, and callers pass a
 * lambda that formats each manager's line. When the model has repeated runs, a resampling is made
 * once per text and handed down as a pointer, and a null pointer selects the plain lines without
 * intervals, rank shares and ties. The model must have been calculated first, since group 0 and
 * the last group are read without a check that groups exist.
 */
#include "results/ScoreReports.h"

#include <algorithm>
#include <optional>

#include "framework/BuildNames.h"
#include "framework/SettlePauses.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "results/LiveBytesFile.h"
#include "results/RunCosts.h"
#include "results/RunSpread.h"
#include "results/RunStatistics.h"
#include "sysinfo/SystemInfoUnit.h"

namespace {

// Characters of a name as a terminal shows them: UTF-8 continuation bytes take no place.
std::size_t ShownLength(const std::string& name) {
  // Each comparison adds 1 or 0. "é" is stored as C3 A9: C3 masked with c0 gives c0 and counts, A9
  // gives 80 and does not, so the length is 1. The cast keeps the mask independent of whether char
  // is signed.
  std::size_t length = 0;
  for (const char c : name) length += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return length;
}

// The width of the name column: 11 characters, or the longest name.
std::size_t NameWidth(const TScoreModel& model) {
  std::size_t width = 11;
  for (const std::string& name : model.MMNames) width = std::max(width, ShownLength(name));
  return width;
}

// The name padded with blanks to the width, never cut.
std::string PaddedName(const std::string& name, std::size_t width) {
  // The comparison comes before the subtraction because both are unsigned: a name longer than the
  // width would otherwise ask for a huge number of blanks.
  const std::size_t length = ShownLength(name);
  return length < width ? name + std::string(width - length, ' ') : name;
}

}  // namespace

// Registered benchmarks only, so that a score made of a few rows cannot pass for a
// full one. In "Your programs", out of the programs in the file.
std::string RunCountText(const TScoreModel& model, const TBenchmarkGroupResult& group, std::size_t mm) {
  // Two passes make the total. The first counts benchmarks that have rows for this manager, the
  // second adds the default benchmarks of the group that have none. A benchmark that is not a
  // default one therefore counts only once it has run: two default and one other benchmark run,
  // with two defaults missing, gives "(ran 3 of 5)".
  std::size_t ran = 0, notRun = 0;
  for (std::size_t k = 0; k < model.BenchmarkNames.size(); ++k)
    if ((group.Programs || model.BenchmarkClasses.at(k) != &BaseBenchmarkClass()) && model.IsGroupMember(group, k)) {
      // Outside "Your programs" this adds 0, because the registry pass below counts the missing
      // benchmarks and they would otherwise be counted twice. Programs are counted here, from the
      // names in the file.
      if (model.Scores.at(mm).at(k).RunCount > 0) ++ran;
      else notRun += group.Programs;
    }
  for (NativeInt r = 0; r < BenchmarkRegistry.Length(); ++r) {
    const TBenchmarkClass* c = BenchmarkRegistry[r];
    if (!TScoreModel::GroupHolds(group, c) || !c->IsDefaultBenchmark()) continue;
    bool run = false;
    // The match is by class and not by name, and the search stops at the first name of that class
    // with a run by this manager.
    for (std::size_t k = 0; k < model.BenchmarkNames.size() && !run; ++k)
      run = model.BenchmarkClasses.at(k) == c && model.Scores.at(mm).at(k).RunCount > 0;
    notRun += !run;
  }
  return "(ran " + std::to_string(ran) + " of " + std::to_string(ran + notRun) + ")";
}

namespace {

// The three kinds of score, as the blocks of the scores text show them.
struct TScoreBlock {
  const char* Heading;
  const char* Kind;
  // Pointers to members let one loop serve all three scores: the same block picks the score from a
  // TMMScore and the matching statistic from a TScoreStatistics.
  double TMMScore::*Score;
  TScoreStatistic TScoreStatistics::*Statistic;
};
// The combined score comes first here, unlike in ScoreNames, so the two arrays must not be indexed
// with the same position. Each row has to name the same score in both of its member pointers, or a
// value would be printed with another score's interval.
constexpr TScoreBlock ScoreBlocks[] = {
    {"Average Total Performance: (Scaled so that the winner = 100%)", "Total", &TMMScore::CombinedScore,
     &TScoreStatistics::Combined},
    {"Average Speed Performance: (Scaled so that the winner = 100%)", "Speed", &TMMScore::SpeedScore,
     &TScoreStatistics::Speed},
    {"Average Memory Performance: (Scaled so that the winner = 100%)", "Memory", &TMMScore::MemoryScore,
     &TScoreStatistics::Memory},
};

// The three blocks of a group, each manager's line made by formatLine from the
// manager's position, name, score and the member of its statistics for the block.
template <class TFormatLine>
void AddScoreBlocks(const TScoreModel& model, std::size_t group, TTextLines& lines, TFormatLine formatLine) {
  for (const TScoreBlock& block : ScoreBlocks) {
    // The address tells the first block from the others, so that empty lines stand only between
    // blocks. This needs the loop variable to be a reference; a copy would never compare equal.
    if (&block != ScoreBlocks) lines.emplace_back();
    lines.emplace_back(block.Heading);
    // Checked access: after an interrupted calculation the members do not match.
    for (std::size_t i = 0; i < model.MMNames.size(); ++i)
      lines.push_back(
          formatLine(i, model.MMNames[i], model.GroupResults.at(group).MMScores.at(i).*block.Score, block.Statistic));
  }
}

// "100.0  [97.8–100.0]  first in 91 %"
std::string ScoreWithInterval(const TRegionalSettings& settings, double value, const TScoreStatistic& statistic,
                              int width, const char* gap) {
  // The share is a fraction and is printed as a whole percentage: 0.91 becomes "first in 91 %".
  // The width applies to the score alone, and the gap separates the three parts.
  return FormatFixed(settings, value, 1, width) + gap + IntervalText(settings, statistic.Interval) + gap +
         "first in " + FormatFixed(settings, statistic.FirstShare * 100, 0) + " %";
}

// "5 runs each" or "3–5 runs": the rows per benchmark of the group that the manager ran.
std::string RunsEachText(const TScoreModel& model, const TBenchmarkGroupResult& group, std::size_t mm) {
  // Zero in fewest means that no benchmark has been counted yet. That is unambiguous because
  // benchmarks without runs are skipped before the minimum is taken.
  std::int32_t fewest = 0, most = 0;
  for (std::size_t k = 0; k < model.BenchmarkNames.size(); ++k) {
    const std::int32_t runs = model.Scores.at(mm).at(k).RunCount;
    if (!model.IsGroupMember(group, k) || runs <= 0) continue;
    fewest = fewest == 0 ? runs : std::min(fewest, runs);
    most = std::max(most, runs);
  }
  // A manager that ran nothing in the group leaves both at 0 and gets "0 runs each". Counts of 3,
  // 5 and 4 give fewest 3 and most 5, so the range form is used.
  if (fewest == most) return std::to_string(most) + (most == 1 ? " run each" : " runs each");
  return std::to_string(fewest) + "\u2013" + std::to_string(most) + " runs";
}

// "  tied with B, C": the managers whose interval of the same score overlaps this one's
// as printed (to a tenth).
std::string TiedText(const TScoreModel& model, const TScoreResampling& resampling, std::size_t group, std::size_t mm,
                     TScoreStatistic TScoreStatistics::*statistic) {
  std::string names;
  // Each manager is compared with this one alone, so ties need not form groups: A may be tied with
  // B and B with C while A and C are not tied.
  const TInterval& own = (resampling.Group(group, mm).*statistic).Interval;
  for (std::size_t j = 0; j < model.MMNames.size(); ++j)
    if (j != mm && own.Overlaps((resampling.Group(group, j).*statistic).Interval, 0.05))
      names += (names.empty() ? "" : ", ") + model.MMNames[j];
  // Without a tie the text is empty, and the two leading blanks are left out too, so the line ends
  // after the run counts.
  return names.empty() ? names : "  tied with " + names;
}

}  // namespace

namespace {

// The blocks of one group, with the intervals, rank shares and ties of the resampling
// when there is one.
void AddGroupBlocks(const TScoreModel& model, std::size_t group, TTextLines& lines, const TScoreResampling* resampling) {
  const std::size_t width = NameWidth(model);
  const TRegionalSettings& settings = model.Settings();
  const TBenchmarkGroupResult& groupResult = model.GroupResults.at(group);
  // Without a resampling there are no intervals to show, so the line holds just the score and the
  // run count, and the function ends here.
  if (resampling == nullptr) {
    AddScoreBlocks(model, group, lines, [&](std::size_t i, const std::string& name, double value, auto) {
      return "  " + PaddedName(name, width) + " : " + FormatFixed(settings, value, 1, 6) + "  " +
             RunCountText(model, groupResult, i);
    });
    return;
  }
  AddScoreBlocks(model, group, lines, [&](std::size_t i, const std::string& name, double value,
                                          TScoreStatistic TScoreStatistics::*statistic) {
    const TScoreStatistic& own = resampling->Group(group, i).*statistic;
    std::string runs = RunCountText(model, groupResult, i);
    // Inserts before the last character, which must be the closing bracket of RunCountText: "(ran
    // 5 of 6)" becomes "(ran 5 of 6, 3 runs each)". A change to the end of that text has to be
    // matched here.
    runs.insert(runs.size() - 1, ", " + RunsEachText(model, groupResult, i));
    return "  " + PaddedName(name, width) + " : " + ScoreWithInterval(settings, value, own, 6, "  ") + "  " + runs +
           TiedText(model, *resampling, group, i, statistic);
  });
}

// The scores text: the blocks of "All", then those of "Your programs" when the file
// holds a program's rows, then what the intervals mean.
void AddScoresText(const TScoreModel& model, TTextLines& lines, const TScoreResampling* resampling) {
  // Group 0 is "All". The programs' group is looked for at the end of the list, so the order of
  // GroupResults matters to both calls.
  AddGroupBlocks(model, 0, lines, resampling);
  if (model.GroupResults.back().Programs) {
    lines.emplace_back();
    lines.push_back(std::string(ProgramsGroupName) + " (outside the scores above):");
    AddGroupBlocks(model, model.GroupResults.size() - 1, lines, resampling);
  }
  // The legend explains intervals and rank shares, so it is added only when the lines above show
  // them.
  if (resampling == nullptr) return;
  lines.emplace_back();
  lines.push_back("[low\u2013high]: 95 % interval of the score over " + std::to_string(resampling->Resamples()) +
                  " resamples of the runs; first in: the share of resamples where the manager ranks first");
}

// Gives nothing unless the model has repeated runs, and every caller then falls back to lines
// without intervals.
std::optional<TScoreResampling> ResamplingOf(const TScoreModel& model) {
  if (!HasRepeatedRuns(model)) return std::nullopt;
  return TScoreResampling(model);
}

}  // namespace

// This overload makes its own resampling, which lives until the call returns. ScoreReportText
// calls the other overload instead, so that one resampling serves its benchmark lines and its
// group blocks alike.
void AddScoresText(const TScoreModel& model, TTextLines& lines) {
  const std::optional<TScoreResampling> resampling = ResamplingOf(model);
  AddScoresText(model, lines, resampling ? &*resampling : nullptr);
}

// One line per kind of score with all managers on it, such as "Speed: A 100.0 [97.8–100.0] first
// in 91 %; B ...". It needs an existing resampling, and width 0 with single blanks keeps the line
// compact, as nothing has to align in columns.
TTextLines GroupIntervalText(const TScoreModel& model, const TScoreResampling& resampling, std::size_t group) {
  TTextLines lines;
  for (const TScoreBlock& block : ScoreBlocks) {
    std::string line = std::string(block.Kind) + ":";
    for (std::size_t i = 0; i < model.MMNames.size(); ++i)
      line += (i == 0 ? " " : "; ") + model.MMNames[i] + " " +
              ScoreWithInterval(model.Settings(), model.GroupResults.at(group).MMScores.at(i).*block.Score,
                                resampling.Group(group, i).*block.Statistic, 0, " ");
    lines.push_back(line);
  }
  return lines;
}

// Group "All" only, as name, tab and score without padding or intervals. The statistic that
// AddScoreBlocks passes is ignored, so no resampling is needed.
void AddSummaryText(const TScoreModel& model, TTextLines& lines) {
  AddScoreBlocks(model, 0, lines, [&](std::size_t, const std::string& name, double value, auto) {
    return name + "\t" + FormatFixed(model.Settings(), value, 1);
  });
}

void AddLeftOutRows(const TScoreModel& model, TTextLines& lines) {
  if (model.LeftOutRows.empty()) return;
  // At most ten rows are listed, but the heading gives the full count: 13 rows show ten lines and
  // "and 3 more". The subtraction is reached only when the count is above the limit, so it cannot
  // wrap around.
  constexpr std::size_t Shown = 10;
  lines.emplace_back();
  lines.push_back("Rows left out of the scores: " + std::to_string(model.LeftOutRows.size()));
  for (std::size_t i = 0; i < model.LeftOutRows.size() && i < Shown; ++i) lines.push_back("  " + model.LeftOutRows[i]);
  if (model.LeftOutRows.size() > Shown) lines.push_back("  and " + std::to_string(model.LeftOutRows.size() - Shown) + " more");
}

namespace {

// A table after an empty line; nothing for no table.
void AddTable(TTextLines& lines, const TTextLines& table) {
  // The check comes before the blank line, so that a missing table leaves no gap in the text.
  if (table.empty()) return;
  lines.emplace_back();
  lines.insert(lines.end(), table.begin(), table.end());
}

}  // namespace

// Loads the file into the caller's model, replacing what it held, and leaves the model calculated
// for further use. An empty result means that there is nothing to show.
TTextLines ScoresTextOfFile(TScoreModel& model, const std::string& resultsFile) {
  TTextLines lines;
  // Returns before the model is touched, so for a missing file it still holds its earlier results.
  if (!FileExists(resultsFile)) return lines;
  model.LoadResultsFile(resultsFile);
  // A file emptied by "Delete All Results" shows no scores, as a deleted one does.
  if (model.MMNames.empty() && model.LeftOutRows.empty()) return lines;
  // A file whose rows were all left out still gets here: its blocks have headings without
  // managers, and the list at the end tells why.
  AddScoresText(model, lines);
  AddTable(lines, RunSpreadTable(model));
  AddTable(lines, MemoryPerLiveByteTable(model, MemoryPerLiveBytes(model, StoredLiveBytesOf(LiveBytesFileBeside(resultsFile)))));
  AddLeftOutRows(model, lines);
  return lines;
}

// ---- The saved score report ----

void AddPausesLine(TTextLines& lines) {
  const std::string line = PausesLine();
  if (!line.empty()) lines.push_back(line);
}

std::string MemoryMeasureLine(TMemoryMeasure measure) {
  return std::string("Memory measure: ") + MemoryMeasureName(measure);
}

// The time and the source of the live bytes are parameters, so the text depends on neither the
// clock nor the place of the results file. The benchmarks come first, then the group blocks, the
// tables and the rows left out.
TTextLines ScoreReportText(const TScoreModel& model, const TLocalTime& now, const TLiveBytesOf& liveOf) {
  const TRegionalSettings& settings = model.Settings();
  const std::size_t width = NameWidth(model);
  const std::optional<TScoreResampling> resampling = ResamplingOf(model);
  TTextLines lines;
  lines.push_back("Quillbar MM Challenge Benchmark Results: " + FormatDateTime(settings, "d mmm yyyy HH:nn", now));
  lines.push_back(MemoryMeasureLine(model.MemoryMeasure));
  AddPausesLine(lines);
  lines.emplace_back();
  for (std::size_t k = 0; k < model.BenchmarkNames.size(); ++k) {
    // Weights are stored as fractions and shown as percentages: 0.125 is printed as 12.50 %.
    lines.push_back("Benchmark: " + model.BenchmarkNames[k] + " (Global Weight = " +
                    FormatFixed(settings, model.BenchmarkWeights.at(k) * 100, 2, 6) + " %)");
    for (std::size_t i = 0; i < model.MMNames.size(); ++i) {
      const TMMScore& score = model.Scores.at(i).at(k);
      std::string line = "  " + PaddedName(model.MMNames[i], width) + " : ";
      // Returns an empty string when there is no resampling, so the same line expression serves
      // both forms. Its leading blank belongs to the interval and disappears with it.
      const auto interval = [&](TScoreStatistic TScoreStatistics::*statistic) {
        return resampling ? " " + IntervalText(settings, (resampling->Benchmark(k, i).*statistic).Interval)
                          : std::string();
      };
      // A benchmark that was not run has scores of 0, which would read as a real result, so the
      // run count decides and not the score.
      if (score.RunCount >= 1)
        line += "Speed Score =" + FormatFixed(settings, score.SpeedScore, 1, 6) + interval(&TScoreStatistics::Speed) +
                ", Memory Score =" + FormatFixed(settings, score.MemoryScore, 1, 6) +
                interval(&TScoreStatistics::Memory) + ", Combined Score =" +
                FormatFixed(settings, score.CombinedScore, 1, 6) + interval(&TScoreStatistics::Combined) +
                RunSpreadColumns(model, i, k);
      else
        line += "Not Run";
      lines.push_back(line);
    }
    lines.emplace_back();
  }
  // Passes on the resampling already made above, so the group intervals come from the same
  // resamples as the benchmark intervals.
  AddScoresText(model, lines, resampling ? &*resampling : nullptr);
  AddTable(lines, RunCostTable(model));
  AddTable(lines, MemoryPerLiveByteTable(model, MemoryPerLiveBytes(model, liveOf)));
  AddLeftOutRows(model, lines);
  return lines;
}

// The whole text is composed in memory before the file is replaced, so an exception while
// composing it leaves the old report in place.
void SaveScoreReport(const TScoreModel& model, const std::string& fileName, const TLiveBytesOf& liveOf) {
  ReplaceFileAtomically(fileName, JoinTextLines(ScoreReportText(model, LocalNow(), liveOf)));
}

// ---- The summary file ----

std::string SummaryFile() { return DataFolder() + "BVSummary_" + CompilerName + ".txt"; }

// The scores text comes ready-made from the caller, who must pass the measure it was made with, as
// the header states that measure without checking it.
TTextLines SummaryFileText(const TTextLines& scoresText, TMemoryMeasure measure, const TRegionalSettings& settings,
                           const TLocalTime& now) {
  // ProcessorDescription takes a single character, while the setting is a string that may hold
  // several bytes, as the Arabic decimal separator does in UTF-8. Such a separator, or an empty
  // one, is replaced by a point there.
  const std::string separator = settings.DecimalSeparator();
  TTextLines lines = {
      "Summary report for Memory Manager challenge " + ProgramVersion() +
          FormatDateTime(settings, "  yyyy-mmm-dd hh:nn:ss", now),
      MemoryMeasureLine(measure),
  };
  AddPausesLine(lines);
  lines.insert(lines.end(), {
                                "",
                                std::string("Compiler: ") + CompilerName,
                                ProcessorDescription(separator.size() == 1 ? separator[0] : '.'),
                                OSDescription(),
                                "",
                                "",
                            });
  lines.insert(lines.end(), scoresText.begin(), scoresText.end());
  return lines;
}

// Reads the clock once, here, and replaces the previous summary instead of adding to it.
void WriteSummaryFile(const TTextLines& scoresText, TMemoryMeasure measure, const TRegionalSettings& settings,
                      const std::string& fileName) {
  ReplaceFileAtomically(fileName, JoinTextLines(SummaryFileText(scoresText, measure, settings, LocalNow())));
}
