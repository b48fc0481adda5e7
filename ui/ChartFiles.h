// Chart files: the score chart as a PNG picture or as an SVG drawing whose texts stay
// text, chosen by the file's extension; and the chart of a results file drawn without
// a display, for a batch that publishes its charts.
#pragma once
#include <memory>
#include <QString>
#include <QStringList>
#include <string>

#include "results/ScoreModel.h"

class QApplication;
class QChart;
class TScoreChart;

// The file name "Save Chart…" offers before it knows what the chart shows.
constexpr const char* DefaultChartFileName = "DEVazezmarkChart.png";

// A file name from what the chart shows ("Scores - All - Speed.png"): the parts joined
// with " - ", every character a file name should not hold replaced by '_'.
QString ProposedChartFileName(const QStringList& shown);

// True for a name that ends in ".png" or ".svg", in any letter case.
bool IsChartFileName(const std::string& fileName);

// Writes the whole chart at its current size, also the part scrolled out of view, to a
// file ending in ".png" or ".svg" (any letter case). Another ending or a file that
// cannot be written fails with a message; an existing file is replaced only by a
// complete new one.
void SaveChartFile(TScoreChart& chart, const std::string& fileName);
// The same for any other chart, as it is laid out now.
void SaveChartFile(QChart& chart, const std::string& fileName);

// What --export-chart draws: a group by its name in the graphs window's "Benchmark(s):"
// selector, the kinds of score (0 speed, 1 memory, 2 combined, 3 all three), summary or
// detail, every memory manager, the memory scores of a measure.
struct TChartExport {
  std::string FileName;
  std::string Group = "All";
  int Results = 3;
  bool Detail = false;
  TMemoryMeasure Memory = TMemoryMeasure::AddressSpace;
};

// An offscreen application for drawing charts where the process has none (a console
// command), else null.
std::unique_ptr<QApplication> ApplicationToDrawWith();

// Draws the chart of the results file as the graphs window draws it at its designed
// size (taller when its labels need the room) and writes it. An unknown group fails
// with a message.
void ExportChart(const TChartExport& request, const std::string& resultsFile);
