// "Latency" on the offscreen platform: the ladder of each manager's latest latency run
// beside the results file, per call kind, saved and exported like the other charts,
// opened from the graphs window; and the main window's "Latency run" choice, whose
// runs keep their figures and record no row.
#include <gtest/gtest.h>

#include <QAction>
#include <QChart>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <filesystem>

#include "framework/BenchmarkChild.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "results/LatencyRuns.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ChartFiles.h"
#include "ui/GraphsForm.h"
#include "ui/LatencyForm.h"
#include "ui/LatencyRunChoice.h"
#include "ui/ScoreChart.h"

namespace {

// Known latency ladders are saved beside a scratch results file and read back through the form,
// the chart export and the graphs window, so what is drawn can be checked against exact numbers.
// The runs must be on disk before a view loads them, and they all carry this benchmark name, which
// the lookups have to match. The last test instead runs a real benchmark from the main window and
// loads the figures it left.
const std::string Bench = "Replay: XML Parser";

// One number fixes the whole ladder: a p50 of 20 gives 20, 40, 200, 2000, 20000 and 200000 ns.
// Each call kind gets the same ladder, so kinds differ only in their count.
TLatencyRun LadderRun(const std::string& mm, const std::string& time, double p50, bool resizes) {
  TLatencyRun run{Bench, mm, time, {}};
  run.Figures.TicksPerNs = 2;
  run.Figures.FloorNs = 10.5;
  for (TLatencyLadder& ladder : run.Figures.Kinds) {
    ladder.Count = 100;
    ladder.Ns = {p50, 2 * p50, 10 * p50, 100 * p50, 1000 * p50, 10000 * p50};
  }
  // Only the count is cleared and the times stay filled in, so the form has to go by the count to
  // know that no resize was timed.
  if (!resizes) run.Figures.Kinds[static_cast<std::size_t>(TLatencyKind::Resize)].Count = 0;
  return run;
}

// A: two runs (the later one's p50 is 20 ns), B: one run without resizes.
void SaveRuns(const std::string& resultsFile) {
  // The two runs of A differ in p50, so a chart drawn from the older one would start at 5 ns
  // instead of 20.
  SaveLatencyRun(resultsFile, LadderRun("A", "20260101 00:00:00.000", 5, true));
  SaveLatencyRun(resultsFile, LadderRun("A", "20260101 00:00:02.000", 20, true));
  SaveLatencyRun(resultsFile, LadderRun("B", "20260101 00:00:01.000", 30, false));
}

// The texts of an SVG document, read by an XML parser.
QStringList SvgTexts(const std::string& svg) {
  QXmlStreamReader reader(QByteArray::fromStdString(svg));
  QStringList texts;
  // The reader is also at its end after a parse error, so malformed input stops the loop and is
  // reported by the check below.
  while (!reader.atEnd())
    if (reader.readNext() == QXmlStreamReader::Characters && !reader.isWhitespace()) texts << reader.text().toString();
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  return texts;
}

class LatencyForm : public testing::Test {
 protected:
  LatencyForm() {
    SaveRuns(results);
    view.ShowBenchmark(results, Bench);
  }
  // Members are built in the order declared: the application has to exist before the view, a
  // widget, and the folder before the path taken from it.
  struct TApplication {
    TApplication() { EnsureTestApplication(); }
  } application;
  TScratchFolder folder;
  const std::string results = folder.File("DEVazez_test.csv");
  TfLatency view;
};

TEST_F(LatencyForm, EachManagersLatestLadderOnLogScalesInItsColour) {
  EXPECT_EQ(view.SeriesNames(), (QStringList{"A (1/1/26 12:00:02 AM)", "B (1/1/26 12:00:01 AM)"}));
  const auto* a = static_cast<QLineSeries*>(view.Chart->series().at(0));
  EXPECT_EQ(a->color(), ManagerColour("A"));
  ASSERT_EQ(a->count(), 6);
  EXPECT_DOUBLE_EQ(a->at(0).y(), 20);
  EXPECT_DOUBLE_EQ(a->at(5).y(), 200000);
  // x: log10 of 1 / (1 - p), the slowest call a decade past p99.99.
  EXPECT_NEAR(a->at(0).x(), 0.30103, 1e-4);
  // At p99, 1 / (1 - p) is 100, whose log10 is 2. The slowest call would divide by zero, so it
  // sits at 5, one past the 4 of p99.99.
  EXPECT_DOUBLE_EQ(a->at(2).x(), 2);
  EXPECT_DOUBLE_EQ(a->at(5).x(), 5);
  EXPECT_TRUE(view.lNote->text().contains(QStringLiteral("10.5 ns"))) << view.lNote->text().toStdString();

  // B must leave the series and be named in the note.
  view.cbKind->setCurrentText(QStringLiteral("resize"));
  view.BuildChart();
  EXPECT_EQ(view.SeriesNames(), (QStringList{"A (1/1/26 12:00:02 AM)"}));
  EXPECT_TRUE(view.lNote->text().contains(QStringLiteral("No such calls timed for B")))
      << view.lNote->text().toStdString();
}

TEST_F(LatencyForm, SavesAndExportsAsPngAndSvgWithTextAsText) {
  view.show();
  SaveChartFile(*view.Chart, folder.File("l.png"));
  // A PNG file starts with one non-text byte, then these three letters.
  EXPECT_EQ(ReadWholeFile(folder.File("l.png")).substr(1, 3), "PNG");
  ExportLatencyChart({folder.File("e.svg"), Bench, "free"}, results);
  const QStringList texts = SvgTexts(ReadWholeFile(folder.File("e.svg")));
  // Each string must equal a whole text node, so labels drawn as outlines or split into pieces
  // would fail.
  for (const char* text : {"Time of the call (ns), lower is better", "99.99", "B (1/1/26 12:00:01 AM)", "Replay: XML Parser (free)"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text << "\n" << texts.join('|').toStdString();
  EXPECT_THROW(ExportLatencyChart({folder.File("x.svg"), "No such bench", "all"}, results), EQuillbarError);
  EXPECT_THROW(ExportLatencyChart({folder.File("x.svg"), Bench, "calloc"}, results), EQuillbarError);
  // Both failed exports name this file, so one check shows that neither left anything behind.
  EXPECT_FALSE(FileExists(folder.File("x.svg")));
}

TEST(LatencyFormOwner, TheGraphsWindowOpensItForItsResultsFile) {
  EnsureTestApplication();
  TScratchFolder folder;
  TfGraphs graphs;
  graphs.ResultsFileName = folder.File("DEVazez_test.csv");
  SaveRuns(graphs.ResultsFileName);
  graphs.ShowLatency->trigger();
  EXPECT_TRUE(graphs.Latency->isVisible());
  EXPECT_EQ(graphs.Latency->cbBenchmark->currentText().toStdString(), Bench);
  // Three runs were saved, but A's two share one line.
  EXPECT_EQ(graphs.Latency->SeriesNames().size(), 2);
}

TEST(LatencyRunChoice, ALatencyRunKeepsItsFiguresAndRecordsNoRow) {
  TFormFolder folder;
  auto form = NewForm(folder);
  form->BenchmarkChildCommand = {BinPath("quillbar-vu-glibc"), BenchmarkChildOption};
  const NativeInt real = FindBenchmarkByName("Small upsize benchmark");
  // Stops before a negative index is used as a list row below.
  ASSERT_GE(real, 0);
  form->ListViewBenchmarks->setCurrentItem(form->ListViewBenchmarks->topLevelItem(static_cast<int>(real)));
  form->LatencyRun->setChecked(true);
  form->bRunSelectedBenchmark->click();
  // Read straight after the click, so the run has to finish before click() returns.
  EXPECT_EQ(form->ResultCount(), 0);
  const QString progress = MemoLines(form->mResults).join('\n');
  EXPECT_TRUE(progress.contains(QStringLiteral("calls timed (ns)"))) << progress.toStdString();
  std::vector<std::string> unreadable;
  const std::vector<TLatencyRun> runs = LoadLatencyRuns(form->ResultsFile(), unreadable);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Benchmark, "Small upsize benchmark");
  EXPECT_GT(runs[0].Figures.Of(TLatencyKind::Resize).Count, 0u);

  // Unchecked, the next run is an ordinary one again.
  form->LatencyRun->setChecked(false);
  form->bRunSelectedBenchmark->click();
  EXPECT_EQ(form->ResultCount(), 1);
  // The ordinary run added a result row, while the latency runs stay at the earlier one.
  EXPECT_EQ(LoadLatencyRuns(form->ResultsFile(), unreadable).size(), 1u);
}

}  // namespace
