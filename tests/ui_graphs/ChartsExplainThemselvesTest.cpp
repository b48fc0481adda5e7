// Every chart of the graphs window and of the views it opens, at the default size and
// larger, for the five managers this program builds: no text cut to "…", a title and
// a subtitle with the memory measure and the runs, axis titles with their unit and
// which way is better, ticks at round numbers, the same words for the measures in
// every window; and each kind of chart file as valid XML carrying the same texts.
#include <gtest/gtest.h>

#include <QAction>
#include <QBoxPlotSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHorizontalBarSeries>
#include <QBarSet>
#include <QValueAxis>
#include <QXmlStreamReader>
#include <cmath>
#include <fstream>

#include "results/DelimitedText.h"
#include "results/LatencyRuns.h"
#include "results/LiveBytesFile.h"
#include "sysinfo/SystemInfoUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/XmlCheck.h"
#include "ui/ChartCaptions.h"
#include "ui/ChartFiles.h"
#include "ui/DesignedFont.h"
#include "ui/GraphsForm.h"
#include "ui/LatencyForm.h"
#include "ui/LiveByteChart.h"
#include "ui/ScoreChart.h"
#include "ui/ThreadScalingForm.h"
#include "ui/TimelineForm.h"

namespace {

// Fills a scratch results file with made-up runs, drives the graphs window and its views through
// their own controls, and reads back the texts and geometry that reach the chart's scene or an
// exported file. The row builders give fixed figures, so expected counts and titles can be written
// out in full. The fixture owns the scratch folder, the file name and the graphs window; a test
// loads rows, chooses or builds a chart, and shows the window at a size before it measures
// anything. The Expect helpers take a label that tells which combination failed.
const std::vector<std::string> FiveManagers = {"glibc-2.36", "jemalloc-5.3.0", "mimalloc-2.0.9", "tbbmalloc-2021.8",
                                               "tcmalloc-2.10"};
const std::string Upsize = "Small upsize benchmark";

// Builds one line of a results file. The run number becomes the last digit of the seconds, so it
// must stay within 0 to 9. A negative resident figure leaves the sixth field out altogether, which
// gives a row without that measure.
std::string Row(const std::string& benchmark, const std::string& mm, int ticks, int peak, int run = 0,
                int resident = -1) {
  std::vector<std::string> fields = {benchmark, mm, std::to_string(ticks), std::to_string(peak),
                                     "20260102 03:04:0" + std::to_string(run) + ".006"};
  if (resident >= 0) fields.push_back(std::to_string(resident));
  return JoinDelimitedText(fields);
}

// Three runs of every default benchmark by each of the five managers (with a resident
// figure when asked).
std::vector<std::string> FiveManagerRows(bool resident = false) {
  // The counter n runs on across benchmarks and managers, so the figures vary from row to row yet
  // are the same on every execution.
  std::vector<std::string> rows;
  int n = 0;
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i) {
    if (!BenchmarkRegistry[i]->IsDefaultBenchmark()) continue;
    for (const std::string& mm : FiveManagers)
      for (int run = 0; run < 3; ++run) {
        ++n;
        // The multiplication comes before the remainder: n = 1 gives 1000 + 7919 = 8919, and n =
        // 38 gives 300922 % 300000 = 922, so 1922. Peaks therefore stay between 1000 and 300999.
        const int peak = 1000 + n * 7919 % 300000;
        rows.push_back(
            Row(BenchmarkRegistry[i]->GetBenchmarkName(), mm, 100 + n * 37 % 2700, peak, run, resident ? peak / 2 : -1));
      }
  }
  return rows;
}

// Every text the chart's scene shows: axis labels and titles, legend entries, the title,
// the score chart's own labels and notes.
QStringList SceneTexts(const QChart& chart) {
  QStringList texts;
  for (const QGraphicsItem* item : chart.scene()->items()) {
    // Hidden items are passed over, so a note or label that is switched off but still in the scene
    // counts as not shown.
    if (!item->isVisible()) continue;
    if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item)) texts << text->toPlainText();
    else if (const auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(item)) texts << simple->text();
  }
  return texts;
}

// The charts elide with "..." (and a text of our own would with "…"); a text that
// stands out of the chart's left or right edge is cut by the view.
void ExpectNothingCut(const QChart& chart, const std::string& which) {
  // Two separate checks: first no visible text holds an ellipsis, then no rich text item reaches
  // past the sides of the chart. The second leaves out simple text items and doesn't look at the
  // top or bottom edge.
  for (const QString& text : SceneTexts(chart))
    EXPECT_FALSE(text.contains(QStringLiteral("…")) || text.contains(QStringLiteral("...")))
        << which << ": " << text.toStdString();
  const QRectF area = chart.sceneBoundingRect();
  for (const QGraphicsItem* item : chart.scene()->items()) {
    const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
    if (text == nullptr || !item->isVisible() || text->toPlainText().isEmpty()) continue;
    // Both rectangles are in scene coordinates, which takes in an item's position and rotation,
    // such as a turned axis title. One pixel of overhang is allowed.
    const QRectF box = item->sceneBoundingRect();
    EXPECT_GE(box.left(), area.left() - 1) << which << ": " << text->toPlainText().toStdString();
    EXPECT_LE(box.right(), area.right() + 1) << which << ": " << text->toPlainText().toStdString();
  }
}

// From 0 to a multiple of the step, a tick at each multiple, and the step 1, 2, 2.5 or
// 5 times a power of ten: 979, 1959, 2938 are not round, 0, 500, … 3000 are.
void ExpectRoundTicks(const QValueAxis& axis, const std::string& which) {
  EXPECT_EQ(axis.min(), 0) << which;
  // Two ticks are the least that make a step; with one, the division below would be by zero.
  ASSERT_GE(axis.tickCount(), 2) << which;
  const double step = (axis.max() - axis.min()) / (axis.tickCount() - 1);
  // Brings the step into the range from 1 up to 10. An axis from 0 to 3000 with 7 ticks has a step
  // of 500, its power of ten is 100, and the mantissa is 5, which passes; a step of 979 gives 9.79
  // and fails.
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
  EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 2.5) < 1e-9 ||
              std::abs(mantissa - 5) < 1e-9)
      << which << ": ticks every " << step << " up to " << axis.max();
}

QList<QValueAxis*> ValueAxes(const QChart& chart) {
  QList<QValueAxis*> axes;
  for (QAbstractAxis* axis : chart.axes())
    if (auto* values = qobject_cast<QValueAxis*>(axis)) axes << values;
  return axes;
}

// The texts of an SVG drawing as an XML parser reads them; a parse error fails.
QStringList SvgTexts(const std::string& file) {
  // A fatal assertion can't be used in a function that returns a value, so a bad file is reported
  // here and reading goes on. The loop below still ends, because the reader counts as at its end
  // after an error.
  EXPECT_EQ(XmlError(file), "") << file;
  QXmlStreamReader reader(QByteArray::fromStdString(ReadWholeFile(file)));
  QStringList texts;
  while (!reader.atEnd())
    if (reader.readNext() == QXmlStreamReader::Characters && !reader.isWhitespace()) texts << reader.text().toString();
  return texts;
}

// The chart's title, subtitle and axis titles, each drawn whole in its file.
void ExpectFileCarriesTheTexts(const QChart& chart, const std::string& svg) {
  const QStringList texts = SvgTexts(svg);
  // Title and subtitle are looked up whole, so each must be written to the file as one piece of
  // text.
  QStringList wanted = {ChartTitle(chart), ChartSubtitle(chart)};
  // An axis title with a line break is drawn as separate lines, so each line is looked for on its
  // own. Hidden axes and axes without a title are left out.
  for (const QAbstractAxis* axis : chart.axes())
    if (axis->isVisible() && !axis->titleText().isEmpty()) wanted << axis->titleText().split(QStringLiteral("<br>"));
  for (const QString& text : wanted) {
    // An empty title or subtitle fails here.
    EXPECT_FALSE(text.isEmpty()) << svg;
    EXPECT_TRUE(texts.contains(text)) << svg << ": " << text.toStdString() << "\n" << texts.join('|').toStdString();
  }
}

// Picks an entry the way a user would. A missing entry fails the test but returns only from this
// helper, so the caller goes on with the old choice.
void Choose(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  combo->setCurrentIndex(index);
  // Qt sends activated only for a user's choice, not for setCurrentIndex, so it is sent by hand.
  // It also goes out when the entry was already the current one.
  emit combo->activated(index);
}

QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

// Shared set-up of the chart tests. Member order matters: the file name is made from the folder,
// and the window is destroyed before the folder it reads from.
class ChartsExplainThemselves : public testing::Test {
 protected:
  ChartsExplainThemselves() {
    // No widget can be made before the application object exists, so the window is created in the
    // constructor's body after this call and not in a member initialiser.
    EnsureTestApplication();
    graphs = std::make_unique<TfGraphs>();
    graphs->setFont(DesignedFont());
    graphs->ResultsFileName = file;
  }
  // Replaces the results file and reads it into the score model. The stream is a temporary that
  // ends with its statement, so the rows are flushed and the file closed before the model opens
  // it. Tests follow this with a choice or BuildChart before they read the chart.
  void Load(const std::vector<std::string>& rows) {
    std::ofstream(file, std::ios::binary) << JoinTextLines(rows);
    graphs->ScoreModel.LoadResultsFile(file);
  }
  // The window state is reset first, so that a maximised window doesn't override the size asked
  // for. Handling the pending events lets the layout settle, so that positions read afterwards
  // belong to the new size.
  void ShowAt(QWidget& window, const QSize& size) {
    window.setWindowState(Qt::WindowNoState);
    window.show();
    window.resize(size);
    QCoreApplication::processEvents();
  }

  TScratchFolder folder;
  const std::string file = folder.File("DEVazez_test.csv");
  std::unique_ptr<TfGraphs> graphs;
};

}  // namespace

// ---- The score chart and the box plot ----

TEST_F(ChartsExplainThemselves, NoTextOfTheScoreChartOrTheBoxPlotIsCutAtTheDefaultSizeOrLarger) {
  Load(FiveManagerRows());
  graphs->ShowRuns->setChecked(true);
  // Two sizes, three groups, two result types and three kinds of score make 36 combinations.
  for (const QSize size : {QSize(937, 718), QSize(1600, 1000)}) {
    ShowAt(*graphs, size);
    for (const char* group : {"All", "Categories: All Single Thread", "Benchmark: Small upsize benchmark"})
      for (const char* type : {"Summary", "Detail"})
        for (const char* kind : {"Speed Score", "Memory Usage Score", "Speed, Memory & Combined Score"}) {
          Choose(graphs->cbBenchmarks, QString::fromLatin1(group));
          Choose(graphs->cbResultType, QString::fromLatin1(type));
          Choose(graphs->cbResults, QString::fromLatin1(kind));
          QCoreApplication::processEvents();
          const std::string which = std::to_string(size.width()) + " " + group + " " + type + " " + kind;
          ExpectNothingCut(*graphs->ScoreChart, which);
          // The value axis's tick labels stand apart: "90" and "100" never run together.
          const qreal tickSpace = graphs->ScoreChart->plotArea().width() / (graphs->ValueAxis->tickCount() - 1);
          // Tick labels are centred on their ticks, so the gap between two ticks must hold the
          // widest label, "100", with 4 pixels to spare. With 11 ticks there are 10 gaps, hence
          // the tick count less one above.
          EXPECT_GE(tickSpace, QFontMetricsF(graphs->ValueAxis->labelsFont()).horizontalAdvance(QStringLiteral("100")) + 4)
              << which;
          ExpectRoundTicks(*graphs->ValueAxis, which);
          // The box plot doesn't have to be on show for every combination, so it is examined only
          // where it is visible.
          if (graphs->RunsChart->isVisible()) {
            // One pair of axes, and no texts of an earlier build left in the scene.
            EXPECT_EQ(graphs->RunsChart->chart()->axes().size(), 2) << which;
            EXPECT_EQ(SceneTexts(*graphs->RunsChart->chart()).count(QStringLiteral("Memory manager (runs)")), 1) << which;
            ExpectNothingCut(*graphs->RunsChart->chart(), which + " (runs)");
            // Each manager's name whole under its box.
            const QStringList texts = SceneTexts(*graphs->RunsChart->chart());
            for (const std::string& mm : FiveManagers)
              EXPECT_TRUE(texts.contains(QString::fromStdString(mm + " (3)"))) << which << " " << mm;
          }
        }
  }
}

// Memory per live byte beside the bars, every default benchmark's live peak counted (one
// under the 1 MB floor): nothing cut, titles, round ticks.
TEST_F(ChartsExplainThemselves, MemoryPerLiveByteCutsNothingAndNamesItsMeasure) {
  Load(FiveManagerRows(true));
  const std::string live = LiveBytesFileBeside(file);
  // Registry entry 0, if it is a default benchmark, gets 1000 bytes. The others start at 4 << 18 =
  // 1048576 for entry 1 and grow by 262144 with each entry.
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i)
    if (BenchmarkRegistry[i]->IsDefaultBenchmark())
      StoreLiveBytes(live, BenchmarkRegistry[i]->GetBenchmarkName(), ProgramVersion(), {i == 0 ? 1000 : (i + 3) << 18, 0});
  graphs->ShowPerLiveByte->setChecked(true);
  for (const QSize size : {QSize(937, 718), QSize(1600, 1000)}) {
    ShowAt(*graphs, size);
    for (const char* group : {"All", "Categories: All Single Thread", "Benchmark: Fragmentation Test"}) {
      Choose(graphs->cbBenchmarks, QString::fromLatin1(group));
      QCoreApplication::processEvents();
      const std::string which = std::to_string(size.width()) + " " + group;
      const TLiveByteChart& chart = *graphs->PerLiveByteChart;
      // Stops here when no bars were built, since the checks below would then say nothing about a
      // filled chart.
      ASSERT_NE(chart.Bars, nullptr) << which;
      ExpectNothingCut(chart, which);
      ExpectNothingCut(*graphs->ScoreChart, which + " (scores)");
      EXPECT_EQ(ChartTitle(chart), QStringLiteral("Memory per live byte"));
      EXPECT_EQ(ChartSubtitle(chart), QString::fromLatin1(group) +
                                          QStringLiteral("\nMemory measure: address space\nmedian peak over peak live "
                                                         "bytes\ndashed: 1.0, the live bytes · colours as in the scores"));
      // The title may be broken over two lines to fit, so the break is turned into a space before
      // the words are compared. This changes only the returned copy, not the axis.
      EXPECT_EQ(chart.ValueAxis->titleText().replace(QStringLiteral("<br>"), QStringLiteral(" ")),
                QStringLiteral("Peak memory per live byte, lower is better"));
      ExpectRoundTicks(*chart.ValueAxis, which);
    }
  }
}

TEST_F(ChartsExplainThemselves, TheScoreChartNamesWhatItShowsTheMeasureAndTheRuns) {
  Load(FiveManagerRows());
  ShowAt(*graphs, QSize(937, 718));
  graphs->BuildChart();
  // The reference is kept across the later loads and choices, so the window has to refill this
  // same chart object and not replace it.
  const TScoreChart& chart = *graphs->ScoreChart;
  EXPECT_EQ(ChartTitle(chart), QStringLiteral("Scores: All"));
  // 46 default benchmarks by 5 managers by 3 runs make 690, so adding or removing a default
  // benchmark changes this text.
  EXPECT_EQ(ChartSubtitle(chart),
            QStringLiteral("Memory measure: address space · 690 runs of 46 benchmarks (3 runs per benchmark and manager)"));
  EXPECT_EQ(graphs->ValueAxis->titleText(), QStringLiteral("Score (% of the best), higher is better"));
  ExpectRoundTicks(*graphs->ValueAxis, "scores");

  // One kind, one benchmark; a manager without the third run.
  std::vector<std::string> rows = FiveManagerRows();
  // The generated rows already hold runs 0 to 2 of each manager, so this is a fourth for glibc: 15
  // + 1 = 16 runs of the benchmark, and a spread of 3 to 4 runs per manager.
  rows.push_back(Row(Upsize, "glibc-2.36", 100, 1000, 3));
  Load(rows);
  Choose(graphs->cbBenchmarks, QString::fromStdString("Benchmark: " + Upsize));
  Choose(graphs->cbResults, QStringLiteral("Speed Score"));
  EXPECT_EQ(ChartTitle(chart), QString::fromStdString("Speed Score: Benchmark: " + Upsize));
  EXPECT_EQ(ChartSubtitle(chart),
            QStringLiteral("Memory measure: address space · 16 runs of 1 benchmark (3 to 4 runs per benchmark and manager)"));

  // The measure chosen here: the subtitle and the window's caption follow it.
  EXPECT_TRUE(graphs->windowTitle().endsWith(QStringLiteral("(Faster and/or lower address space usage)")));
  Choose(graphs->cbMemoryMeasure, QStringLiteral("Resident set"));
  EXPECT_TRUE(graphs->windowTitle().endsWith(QStringLiteral("(Faster and/or lower resident set usage)")))
      << graphs->windowTitle().toStdString();
  // These rows have no resident figure: under that measure nothing of them is scored.
  EXPECT_EQ(ChartSubtitle(chart), QStringLiteral("Memory measure: resident set"));
}

// Each value right of its bar's end, the best ones right of the plot area, none under
// the legend, each in its own bar's band from the top.
TEST_F(ChartsExplainThemselves, EachBarsValueStandsRightOfItsEndBesideIt) {
  Load(FiveManagerRows());
  ShowAt(*graphs, QSize(937, 718));
  graphs->BuildChart();
  const TScoreChart& chart = *graphs->ScoreChart;
  const QRectF plot = chart.plotArea();
  const QRectF legend = chart.legend()->geometry();
  const QList<QGraphicsSimpleTextItem*>& values = chart.ValueItemsForTests();
  // Three scores for each of five managers. The values come score by score, which is what the
  // remainder by 5 below relies on.
  ASSERT_EQ(values.size(), 3 * 5);
  // Each score has a third of the plot's height, and its five bars share 80% of that. A plot 600
  // high gives 200 per score, 160 for the bars and 32 for each bar.
  const qreal band = plot.height() / 3 * 0.8 / 5;
  qreal previous = plot.top();
  for (int v = 0; v < values.size(); ++v) {
    // The text's own rectangle is moved into its parent's coordinates, to be compared with the
    // plot area and the legend.
    const QRectF box = values[v]->mapRectToParent(values[v]->boundingRect());
    const double value = QLocale().toDouble(values[v]->text());
    // With a plot 500 wide that starts at 100, a score of 50 ends its bar at 350, and the text
    // must begin within 6 pixels of that.
    EXPECT_NEAR(box.left(), plot.left() + plot.width() * value / 100, 6) << v;
    EXPECT_LE(box.right(), legend.left()) << v;
    if (value == 100) {
      EXPECT_GT(box.left(), plot.right()) << v;
    }
    // The first value of each score has no neighbour in its group and is not compared. For the
    // others y must fall by one band, since y grows downwards and each next bar stands higher.
    if (v % 5 != 0) {
      EXPECT_NEAR(box.center().y() - previous, -band, 1) << v << " one band above the set before";
    }
    previous = box.center().y();
  }
}

TEST_F(ChartsExplainThemselves, SortByScorePutsTheBestManagerOfTheGroupOnTop) {
  // B is the fastest and C the slowest; in name order A's bars come first.
  Load({Row(Upsize, "A", 200, 1000), Row(Upsize, "B", 100, 1000), Row(Upsize, "C", 400, 1000)});
  Choose(graphs->cbResults, QStringLiteral("Speed Score"));
  // Fetches the series anew on each call, so no pointer is held across a rebuild of the chart. The
  // cast relies on the first series being the horizontal bars.
  const auto setNames = [this] {
    QStringList names;
    for (const QBarSet* set : static_cast<QHorizontalBarSeries*>(graphs->ScoreChart->series().at(0))->barSets())
      names << set->label();
    return names;
  };
  EXPECT_EQ(setNames(), (QStringList{"A", "B", "C"}));
  graphs->SortByScore->setChecked(true);
  // A label's bars stand from its last set at the top down to its first.
  EXPECT_EQ(setNames(), (QStringList{"C", "A", "B"}));
  Choose(graphs->cbResults, QStringLiteral("Memory Usage Score"));
  EXPECT_EQ(setNames(), (QStringList{"A", "B", "C"})) << "equal memory: name order";
  graphs->SortByScore->setChecked(false);
  EXPECT_EQ(setNames(), (QStringList{"A", "B", "C"}));
}

TEST_F(ChartsExplainThemselves, AnEmptyChartSaysHowToFillIt) {
  // The only row belongs to another benchmark, so both the single benchmark and the replay
  // category chosen below are empty while "All" is not.
  Load({Row("ReallocMem benchmark", "A", 100, 1000)});
  Choose(graphs->cbBenchmarks, QString::fromStdString("Benchmark: " + Upsize));
  EXPECT_EQ(graphs->ScoreChart->EmptyNote(), QStringLiteral("No runs of this benchmark yet — select it and press Run"));
  // The note must be drawn as well as set, so it is looked for among the visible texts of the
  // scene too.
  EXPECT_TRUE(SceneTexts(*graphs->ScoreChart).contains(graphs->ScoreChart->EmptyNote()));
  EXPECT_TRUE(graphs->ScoreChart->Labels().isEmpty());
  Choose(graphs->cbBenchmarks, QStringLiteral("Category: Single Thread Replay"));
  EXPECT_EQ(graphs->ScoreChart->EmptyNote(),
            QStringLiteral("No runs in this group yet — check its benchmarks and press Run"));
  Choose(graphs->cbBenchmarks, QStringLiteral("All"));
  EXPECT_TRUE(graphs->ScoreChart->EmptyNote().isEmpty());
  EXPECT_FALSE(SceneTexts(*graphs->ScoreChart).contains(
      QStringLiteral("No runs in this group yet — check its benchmarks and press Run")));
}

// The spread of the runs that a box plot with ticks at 979, 1959 and 2938 once showed.
TEST_F(ChartsExplainThemselves, TheBoxPlotNamesItsMeasureAndTicksAtRoundNumbers) {
  // Two runs of A and one of B make the 3 runs of the subtitle. The highest ticks, 2798, and the
  // highest memory, 1200, come from the same row.
  Load({Row(Upsize, "A", 2000, 1000), Row(Upsize, "A", 2798, 1200), Row(Upsize, "B", 900, 777)});
  graphs->ShowRuns->setChecked(true);
  ShowAt(*graphs, QSize(937, 718));
  Choose(graphs->cbBenchmarks, QString::fromStdString("Benchmark: " + Upsize));
  QChart& runs = *graphs->RunsChart->chart();
  EXPECT_EQ(ChartTitle(runs), QString::fromStdString("Runs: " + Upsize));
  EXPECT_EQ(ChartSubtitle(runs), QStringLiteral("Memory measure: address space · 3 runs"));
  ASSERT_EQ(ValueAxes(runs).size(), 1);
  EXPECT_EQ(ValueAxes(runs)[0]->titleText(), QStringLiteral("MTicks, lower is better"));
  ExpectRoundTicks(*ValueAxes(runs)[0], "ticks");
  EXPECT_GE(ValueAxes(runs)[0]->max(), 2798);
  Choose(graphs->cbResults, QStringLiteral("Memory Usage Score"));
  EXPECT_EQ(ValueAxes(runs)[0]->titleText(), QStringLiteral("Memory (K), lower is better"));
  ExpectRoundTicks(*ValueAxes(runs)[0], "memory");
  // The highest peak, 1200, is itself a multiple of a round step, so the axis must end on it
  // without a spare step above.
  EXPECT_EQ(ValueAxes(runs)[0]->max(), 1200);
}

TEST(RoundSteps, AreOneTwoTwoAndAHalfOrFiveTimesAPowerOfTenAndReachTheHighest) {
  struct TCase {
    double Highest, Step;
  };
  // The expected steps are the smallest round ones that reach the highest value in at most ten:
  // 2938 would need twelve steps of 250, so it gets 500, and 12001 would need thirteen of 1000, so
  // it gets 2000. A highest value of 0 still gets a step of 1.
  const TCase cases[] = {{100, 10}, {2938, 500}, {0.37, 0.05}, {7, 1}, {1, 0.1}, {12001, 2000}, {0, 1}};
  for (const TCase& c : cases) {
    EXPECT_DOUBLE_EQ(RoundStep(c.Highest), c.Step) << c.Highest;
    QValueAxis axis;
    SetRoundRange(axis, c.Highest);
    EXPECT_GE(axis.max(), c.Highest) << c.Highest;
    // One step less must not get past the highest value: for 2938 an end at 3000 gives 2500 and
    // passes, while 3500 would give 3000 and fail. The small tolerance admits the case of 0, where
    // an axis up to 1 gives exactly 0.
    EXPECT_LT(axis.max() - c.Step, c.Highest + 1e-9) << c.Highest;
  }
  QValueAxis axis;
  SetRoundRange(axis, 0.37);
  // The labels need as many decimals as the step: 0.05 takes two, 500 takes none.
  EXPECT_EQ(axis.labelFormat(), QStringLiteral("%.2f"));
  SetRoundRange(axis, 2938);
  EXPECT_EQ(axis.labelFormat(), QStringLiteral("%.0f"));
}

// ---- The views the graphs window opens ----

namespace {

// Every manager's run of the benchmark with a usage timeline.
void RecordTimelines(const std::string& resultsFile) {
  // Both the peaks and the middle samples grow with n, so the five curves differ. For n = 2 the
  // middle sample is {7, 1954, 1222}, between a low start and a low end.
  TResultsList list(resultsFile);
  std::int32_t n = 0;
  for (const std::string& mm : FiveManagers) {
    ++n;
    const auto u = static_cast<std::uint32_t>(n);
    list.AddRunRecord({Upsize, mm, "20260101 00:00:0" + std::to_string(n) + ".000", 1, 1000 * u, 700 * u,
                       {{0, 100, 50}, {3.5 * n, 977 * n, 611 * n}, {9.7 * n, 100, 50}}});
  }
}

void SaveLatencyRuns(const std::string& resultsFile) {
  // Each manager's figures are 1.7 times those of the one before (10, 17, 28.9 and so on), which
  // keeps the five curves apart.
  double p50 = 10;
  for (const std::string& mm : FiveManagers) {
    TLatencyRun run{Upsize, mm, "20260101 00:00:00.000", {}};
    run.Figures.TicksPerNs = 2;
    run.Figures.FloorNs = 10.5;
    for (TLatencyLadder& ladder : run.Figures.Kinds) {
      ladder.Count = 100;
      // The six steps of a ladder rise from the median to 10000 times it, 10 to 100000 for the
      // first manager, so the chart has to cope with a range of several powers of ten.
      ladder.Ns = {p50, 2 * p50, 10 * p50, 100 * p50, 1000 * p50, 10000 * p50};
    }
    SaveLatencyRun(resultsFile, run);
    p50 *= 1.7;
  }
}

// One MTick is one millisecond.
constexpr double TicksPerSecond = 1048576.0 * 1000;

// Thread counts double from 1 to 32, six for each manager, which makes the 30 runs that the
// scaling chart's subtitle names. The benchmark name carries the thread count, with the singular
// for one thread.
std::vector<std::string> ScalingRows() {
  std::vector<std::string> rows;
  int n = 0;
  for (const std::string& mm : FiveManagers)
    for (int threads = 1; threads <= 32; threads *= 2)
      rows.push_back(Row("Scaling: Batch hand-off, " + std::to_string(threads) + (threads == 1 ? " thread" : " threads"),
                         mm, 100 + 37 * ++n % 400, 1000));
  return rows;
}

}  // namespace

TEST_F(ChartsExplainThemselves, MemoryOverTimeOpensOnTheGraphsMeasureInTheSameWordsAndCutsNothing) {
  RecordTimelines(file);
  graphs->ScoreModel.LoadResultsFile(file);
  // Both lists must offer the same measures in the same words and order.
  EXPECT_EQ(Items(graphs->Timeline->cbMeasure), Items(graphs->cbMemoryMeasure));
  // The measure and the benchmark are chosen before the action is triggered, because the view
  // takes both from the graphs window as it opens.
  Choose(graphs->cbMemoryMeasure, QStringLiteral("Resident set"));
  Choose(graphs->cbBenchmarks, QString::fromStdString("Benchmark: " + Upsize));
  graphs->MemoryOverTime->trigger();
  TfTimeline& view = *graphs->Timeline;
  EXPECT_EQ(view.cbMeasure->currentText(), QStringLiteral("Resident set"));
  EXPECT_EQ(ChartTitle(*view.Chart), QString::fromStdString("Memory over time: " + Upsize));
  EXPECT_EQ(ChartSubtitle(*view.Chart),
            QStringLiteral("Memory measure: resident set · 5 runs, each manager's latest unless chosen"));
  ShowAt(view, QSize(937, 600));
  ExpectNothingCut(*view.Chart, "memory over time");
  const QStringList texts = SceneTexts(*view.Chart);
  for (const QString& name : view.SeriesNames()) EXPECT_TRUE(texts.contains(name)) << name.toStdString();
  const QList<QValueAxis*> axes = ValueAxes(*view.Chart);
  // The checks below rely on the order of the axes: time first, memory second.
  ASSERT_EQ(axes.size(), 2);
  EXPECT_EQ(axes[0]->titleText(), QStringLiteral("Time (ms)"));
  EXPECT_EQ(axes[1]->titleText(), QStringLiteral("Memory (K), lower is better"));
  for (const QValueAxis* axis : axes) ExpectRoundTicks(*axis, axis->titleText().toStdString());
  SaveChartFile(*view.Chart, folder.File("timeline.svg"));
  ExpectFileCarriesTheTexts(*view.Chart, folder.File("timeline.svg"));
  view.close();
}

TEST_F(ChartsExplainThemselves, LatencyCutsNothingAndItsFileCarriesItsTexts) {
  SaveLatencyRuns(file);
  graphs->ShowLatency->trigger();
  TfLatency& view = *graphs->Latency;
  ShowAt(view, QSize(937, 640));
  ExpectNothingCut(*view.Chart, "latency");
  EXPECT_EQ(ChartSubtitle(*view.Chart), QStringLiteral("Latency of the heap calls · 5 runs, each manager's latest"));
  const QStringList texts = SceneTexts(*view.Chart);
  for (const QString& name : view.SeriesNames()) EXPECT_TRUE(texts.contains(name)) << name.toStdString();
  // The export is given only the results file, the benchmark and the kind. Its drawing is then
  // compared with the chart on screen, so the two must carry the same titles.
  ExportLatencyChart({folder.File("latency.svg"), Upsize, "all"}, file);
  ExpectFileCarriesTheTexts(*view.Chart, folder.File("latency.svg"));
  view.close();
}

TEST_F(ChartsExplainThemselves, ThreadScalingCutsNothingAndExportsAsPictureAndAsValidDrawing) {
  TScoreModel model;
  // The rows go straight into the model. A file with the same rows is written further down, for
  // the exports alone.
  model.ResultLines = ScalingRows();
  model.CalculateScores();
  // A fixed tick rate is passed in, so the calls per second don't depend on the machine that runs
  // the test.
  TfThreadScaling view(TicksPerSecond);
  view.ShowResults(model);
  ShowAt(view, QSize(937, 600));
  ExpectNothingCut(*view.Chart, "thread scaling");
  EXPECT_EQ(ChartSubtitle(*view.Chart), QStringLiteral("The same work split over the threads · median of 30 runs · 5 managers"));
  ASSERT_EQ(ValueAxes(*view.Chart).size(), 1);
  EXPECT_EQ(ValueAxes(*view.Chart)[0]->titleText(), QStringLiteral("Calls per second (millions), higher is better"));
  ExpectRoundTicks(*ValueAxes(*view.Chart)[0], "calls");

  std::ofstream(file, std::ios::binary) << JoinTextLines(ScalingRows());
  for (const char* name : {"scaling.svg", "scaling.png"})
    ExportThreadScalingChart({folder.File(name), "batch hand-off, any to any"}, file, TicksPerSecond);
  ExpectFileCarriesTheTexts(*view.Chart, folder.File("scaling.svg"));
  for (const std::string& mm : FiveManagers) EXPECT_TRUE(SvgTexts(folder.File("scaling.svg")).contains(QString::fromStdString(mm)));
  // A PNG file starts with one non-text byte followed by the letters "PNG", hence the offset of 1.
  EXPECT_EQ(ReadWholeFile(folder.File("scaling.png")).substr(1, 3), "PNG");
  // The exception is caught by hand because its message is checked too: it must name the work
  // asked for, the file, and the work the file does hold. Coming back without an exception is a
  // failure.
  try {
    ExportThreadScalingChart({folder.File("none.svg"), "Server pool"}, file, TicksPerSecond);
    ADD_FAILURE() << "no runs of that work";
  } catch (const EQuillbarError& e) {
    EXPECT_EQ(std::string(e.what()), "No thread-scaling runs of 'Server pool' in " + file +
                                         ": it holds 'Batch hand-off, any to any'");
  }
  // A refused export must not leave an empty or partial file behind.
  EXPECT_FALSE(FileExists(folder.File("none.svg")));
}

TEST_F(ChartsExplainThemselves, TheScoreChartsFileCarriesItsTitlesAndParses) {
  Load(FiveManagerRows());
  ShowAt(*graphs, QSize(937, 718));
  graphs->BuildChart();
  SaveChartFile(*graphs->ScoreChart, folder.File("scores.svg"));
  ExpectFileCarriesTheTexts(*graphs->ScoreChart, folder.File("scores.svg"));
  // Names that XML must escape stay well-formed and whole.
  Load({Row(Upsize, "R&D <alloc>", 100, 1000), Row(Upsize, "\"quoted\" & 'co'", 200, 1000)});
  // The chart is built again so that the saved drawing shows the two new names and not the rows
  // loaded first.
  graphs->BuildChart();
  SaveChartFile(*graphs->ScoreChart, folder.File("escaped.svg"));
  // The parser turns escapes such as &amp; back into characters, so the names are compared in
  // their plain form.
  const QStringList texts = SvgTexts(folder.File("escaped.svg"));
  EXPECT_TRUE(texts.contains(QStringLiteral("R&D <alloc>"))) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("\"quoted\" & 'co'"))) << texts.join('|').toStdString();
}
