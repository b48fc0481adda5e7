#include "results/ScoreReports.h"

#include <algorithm>

#include "framework/BuildNames.h"
#include "framework/SettlePauses.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "results/RunSpread.h"
#include "sysinfo/SystemInfoUnit.h"

namespace {

// Characters of a name as a terminal shows them: UTF-8 continuation bytes take no place.
std::size_t ShownLength(const std::string& name) {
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
  const std::size_t length = ShownLength(name);
  return length < width ? name + std::string(width - length, ' ') : name;
}

// "(ran N of M)": of the group's benchmarks, those the manager has rows for, out of
// the group's default benchmarks and any others it ran (registered benchmarks only); so that a score made of a
// few rows cannot pass for a full one.
std::string RunCountText(const TScoreModel& model, const TBenchmarkGroupResult& group, std::size_t mm) {
  std::size_t ran = 0, defaultsNotRun = 0;
  for (std::size_t k = 0; k < model.BenchmarkNames.size(); ++k)
    if (model.BenchmarkClasses.at(k) != &BaseBenchmarkClass() && model.IsGroupMember(group, k) &&
        model.Scores.at(mm).at(k).RunCount > 0)
      ++ran;
  for (NativeInt r = 0; r < BenchmarkRegistry.Length(); ++r) {
    const TBenchmarkClass* c = BenchmarkRegistry[r];
    const bool member = (group.Categories & CategoryBit(c->GetCategory())) != 0 || group.BenchmarkClass == c;
    if (!member || !c->IsDefaultBenchmark()) continue;
    bool run = false;
    for (std::size_t k = 0; k < model.BenchmarkNames.size() && !run; ++k)
      run = model.BenchmarkClasses.at(k) == c && model.Scores.at(mm).at(k).RunCount > 0;
    defaultsNotRun += !run;
  }
  return "(ran " + std::to_string(ran) + " of " + std::to_string(ran + defaultsNotRun) + ")";
}

// The three blocks of the group "All", each manager's line made by formatLine from the
// manager's position, name and score.
template <class TFormatLine>
void AddScoreBlocks(const TScoreModel& model, TTextLines& lines, TFormatLine formatLine) {
  struct TBlock {
    const char* Heading;
    double TMMScore::*Score;
  };
  static constexpr TBlock blocks[] = {
      {"Average Total Performance: (Scaled so that the winner = 100%)", &TMMScore::CombinedScore},
      {"Average Speed Performance: (Scaled so that the winner = 100%)", &TMMScore::SpeedScore},
      {"Average Memory Performance: (Scaled so that the winner = 100%)", &TMMScore::MemoryScore},
  };
  for (const TBlock& block : blocks) {
    if (&block != blocks) lines.emplace_back();
    lines.emplace_back(block.Heading);
    // Checked access: after an interrupted calculation the members do not match.
    for (std::size_t i = 0; i < model.MMNames.size(); ++i)
      lines.push_back(formatLine(i, model.MMNames[i], model.GroupResults.at(0).MMScores.at(i).*block.Score));
  }
}

}  // namespace

void AddScoresText(const TScoreModel& model, TTextLines& lines) {
  const std::size_t width = NameWidth(model);
  AddScoreBlocks(model, lines, [&](std::size_t i, const std::string& name, double value) {
    return "  " + PaddedName(name, width) + " : " + FormatFixed(model.Settings(), value, 1, 6) + "  " +
           RunCountText(model, model.GroupResults.at(0), i);
  });
}

void AddSummaryText(const TScoreModel& model, TTextLines& lines) {
  AddScoreBlocks(model, lines, [&](std::size_t, const std::string& name, double value) {
    return name + "\t" + FormatFixed(model.Settings(), value, 1);
  });
}

void AddLeftOutRows(const TScoreModel& model, TTextLines& lines) {
  if (model.LeftOutRows.empty()) return;
  constexpr std::size_t Shown = 10;
  lines.emplace_back();
  lines.push_back("Rows left out of the scores: " + std::to_string(model.LeftOutRows.size()));
  for (std::size_t i = 0; i < model.LeftOutRows.size() && i < Shown; ++i) lines.push_back("  " + model.LeftOutRows[i]);
  if (model.LeftOutRows.size() > Shown) lines.push_back("  and " + std::to_string(model.LeftOutRows.size() - Shown) + " more");
}

TTextLines ScoresTextOfFile(TScoreModel& model, const std::string& resultsFile) {
  TTextLines lines;
  if (!FileExists(resultsFile)) return lines;
  model.LoadResultsFile(resultsFile);
  // A file emptied by "Delete All Results" shows no scores, as a deleted one does.
  if (model.MMNames.empty() && model.LeftOutRows.empty()) return lines;
  AddScoresText(model, lines);
  const TTextLines spreads = RunSpreadTable(model);
  if (!spreads.empty()) {
    lines.emplace_back();
    lines.insert(lines.end(), spreads.begin(), spreads.end());
  }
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

TTextLines ScoreReportText(const TScoreModel& model, const TLocalTime& now) {
  const TRegionalSettings& settings = model.Settings();
  const std::size_t width = NameWidth(model);
  TTextLines lines;
  lines.push_back("Quillbar MM Challenge Benchmark Results: " + FormatDateTime(settings, "d mmm yyyy HH:nn", now));
  lines.push_back(MemoryMeasureLine(model.MemoryMeasure));
  AddPausesLine(lines);
  lines.emplace_back();
  for (std::size_t k = 0; k < model.BenchmarkNames.size(); ++k) {
    lines.push_back("Benchmark: " + model.BenchmarkNames[k] + " (Global Weight = " +
                    FormatFixed(settings, model.BenchmarkWeights.at(k) * 100, 2, 6) + " %)");
    for (std::size_t i = 0; i < model.MMNames.size(); ++i) {
      const TMMScore& score = model.Scores.at(i).at(k);
      std::string line = "  " + PaddedName(model.MMNames[i], width) + " : ";
      if (score.RunCount >= 1)
        line += "Speed Score =" + FormatFixed(settings, score.SpeedScore, 1, 6) +
                ", Memory Score =" + FormatFixed(settings, score.MemoryScore, 1, 6) +
                ", Combined Score =" + FormatFixed(settings, score.CombinedScore, 1, 6) +
                RunSpreadColumns(model, i, k);
      else
        line += "Not Run";
      lines.push_back(line);
    }
    lines.emplace_back();
  }
  AddScoresText(model, lines);
  AddLeftOutRows(model, lines);
  return lines;
}

void SaveScoreReport(const TScoreModel& model, const std::string& fileName) {
  ReplaceFileAtomically(fileName, JoinTextLines(ScoreReportText(model, LocalNow())));
}

// ---- The summary file ----

std::string SummaryFile() { return DataFolder() + "BVSummary_" + CompilerName + ".txt"; }

TTextLines SummaryFileText(const TTextLines& scoresText, TMemoryMeasure measure, const TRegionalSettings& settings,
                           const TLocalTime& now) {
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

void WriteSummaryFile(const TTextLines& scoresText, TMemoryMeasure measure, const TRegionalSettings& settings,
                      const std::string& fileName) {
  ReplaceFileAtomically(fileName, JoinTextLines(SummaryFileText(scoresText, measure, settings, LocalNow())));
}
