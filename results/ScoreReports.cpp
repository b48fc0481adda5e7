#include "results/ScoreReports.h"

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "results/RunSpread.h"
#include "sysinfo/SystemInfoUnit.h"

namespace {

// "%-11s": the name padded with blanks to 11 characters, never cut.
std::string PaddedName(const std::string& name) {
  return name.size() < 11 ? name + std::string(11 - name.size(), ' ') : name;
}

// The three blocks of the group "All", each manager's line made by formatLine.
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
      lines.push_back(formatLine(model.MMNames[i], model.GroupResults.at(0).MMScores.at(i).*block.Score));
  }
}

}  // namespace

void AddScoresText(const TScoreModel& model, TTextLines& lines) {
  AddScoreBlocks(model, lines, [&](const std::string& name, double value) {
    return "  " + PaddedName(name) + " : " + FormatFixed(model.Settings(), value, 1, 6);
  });
}

void AddSummaryText(const TScoreModel& model, TTextLines& lines) {
  AddScoreBlocks(model, lines, [&](const std::string& name, double value) {
    return name + "\t" + FormatFixed(model.Settings(), value, 1);
  });
}

TTextLines ScoresTextOfFile(TScoreModel& model, const std::string& resultsFile) {
  TTextLines lines;
  if (!FileExists(resultsFile)) return lines;
  model.LoadResultsFile(resultsFile);
  AddScoresText(model, lines);
  const TTextLines spreads = RunSpreadTable(model);
  if (!spreads.empty()) {
    lines.emplace_back();
    lines.insert(lines.end(), spreads.begin(), spreads.end());
  }
  return lines;
}

// ---- The saved score report ----

TTextLines ScoreReportText(const TScoreModel& model, const TLocalTime& now) {
  const TRegionalSettings& settings = model.Settings();
  TTextLines lines;
  lines.push_back("Quillbar MM Challenge Benchmark Results: " + FormatDateTime(settings, "d mmm yyyy HH:nn", now));
  lines.emplace_back();
  for (std::size_t k = 0; k < model.BenchmarkNames.size(); ++k) {
    lines.push_back("Benchmark: " + model.BenchmarkNames[k] + " (Global Weight = " +
                    FormatFixed(settings, model.BenchmarkWeights.at(k) * 100, 2, 6) + " %)");
    for (std::size_t i = 0; i < model.MMNames.size(); ++i) {
      const TMMScore& score = model.Scores.at(i).at(k);
      std::string line = "  " + PaddedName(model.MMNames[i]) + " : ";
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
  return lines;
}

void SaveScoreReport(const TScoreModel& model, const std::string& fileName) {
  ReplaceFileAtomically(fileName, JoinTextLines(ScoreReportText(model, LocalNow())));
}

// ---- The summary file ----

std::string SummaryFile() { return ProgramFolder() + "BVSummary_" + CompilerName + ".txt"; }

TTextLines SummaryFileText(const TTextLines& scoresText, const TRegionalSettings& settings,
                           const TLocalTime& now) {
  const std::string separator = settings.DecimalSeparator();
  TTextLines lines = {
      "Summary report for Memory Manager challenge " + ProgramVersion() +
          FormatDateTime(settings, "  yyyy-mmm-dd hh:nn:ss", now),
      "",
      std::string("Compiler: ") + CompilerName,
      ProcessorDescription(separator.size() == 1 ? separator[0] : '.'),
      OSDescription(),
      "",
      "",
  };
  lines.insert(lines.end(), scoresText.begin(), scoresText.end());
  return lines;
}

void WriteSummaryFile(const TTextLines& scoresText, const TRegionalSettings& settings,
                      const std::string& fileName) {
  ReplaceFileAtomically(fileName, JoinTextLines(SummaryFileText(scoresText, settings, LocalNow())));
}
