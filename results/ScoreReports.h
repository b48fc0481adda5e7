// The score reports: the scores text, the tab-separated summary, the saved score
// report and the summary file written after every run command. Numbers and month names
// follow the score model's regional settings.
#pragma once
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "results/MemoryPerLiveByte.h"
#include "results/ScoreModel.h"

using TTextLines = std::vector<std::string>;

// The three blocks "Average Total/Speed/Memory Performance" of the group "All", one
// "  %-11s : %6.1f  (ran N of M)" line per memory manager, the names padded to the
// longest one.
void AddScoresText(const TScoreModel& model, TTextLines& lines);
// "(ran N of M)": of the group's benchmarks, those the manager has rows for, out of the
// group's default benchmarks and any others it ran.
std::string RunCountText(const TScoreModel& model, const TBenchmarkGroupResult& group, std::size_t mm);
// The same blocks with "%s\t%.1f" lines.
void AddSummaryText(const TScoreModel& model, TTextLines& lines);

// "Rows left out of the scores: N" and the first ten of them; nothing when none was.
void AddLeftOutRows(const TScoreModel& model, TTextLines& lines);

class TScoreResampling;
// The three kinds of score of one group (an index of GroupResults) with their
// intervals and rank shares, one line each: "Total: A 100.0 [97.8–100.0] first in
// 91 %; B ...", for the graphs window.
TTextLines GroupIntervalText(const TScoreModel& model, const TScoreResampling& resampling, std::size_t group);

// What the Scores tab shows for a results file: nothing when the file does not exist or holds no row,
// else the scores text after the model has loaded it, then the spread table of the
// benchmarks run more than once, then the rows left out.
TTextLines ScoresTextOfFile(TScoreModel& model, const std::string& resultsFile);

// ---- The saved score report ----

constexpr const char* DefaultScoreReportName = "DEVazezmarkResults.txt";
// "Memory measure: address space" or "...: resident set", the line under the heading of
// the saved report and of the summary file.
std::string MemoryMeasureLine(TMemoryMeasure measure);
// The pauses line ("Pauses: short"), below the memory measure, when the pauses are not full.
void AddPausesLine(TTextLines& lines);

// Heading with the date, the model's memory measure and the pauses line, per-benchmark scores ("Not
// Run" where a manager has no row; the spread of the runs where it has several), then
// the scores text; from the model's last calculation.
// The spread, what the runs cost and the memory per live byte (liveOf gives the live
// bytes, when there is one) follow the scores.
TTextLines ScoreReportText(const TScoreModel& model, const TLocalTime& now, const TLiveBytesOf& liveOf = {});
// Writes ScoreReportText with the current time to fileName, replacing the file.
void SaveScoreReport(const TScoreModel& model, const std::string& fileName, const TLiveBytesOf& liveOf = {});

// ---- The summary file ----

// The data folder (the program's folder when writable), "BVSummary_", CompilerName, ".txt".
std::string SummaryFile();
// The header lines (heading, the memory measure of the scores, the pauses line, the
// environment report), then the scores text as shown.
TTextLines SummaryFileText(const TTextLines& scoresText, TMemoryMeasure measure, const TRegionalSettings& settings,
                           const TLocalTime& now);
// Writes SummaryFileText with the current time, replacing the file whole.
void WriteSummaryFile(const TTextLines& scoresText, TMemoryMeasure measure,
                      const TRegionalSettings& settings = UserRegionalSettings(),
                      const std::string& fileName = SummaryFile());
