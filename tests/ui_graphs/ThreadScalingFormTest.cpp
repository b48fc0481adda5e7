// The view "Thread scaling": a line per manager through its calls per second at each
// thread count, one work at a time, opened from the graphs window, saved as a PNG
// picture and as an SVG drawing.
#include <gtest/gtest.h>

#include <QAction>
#include <QChart>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <fstream>
#include <sstream>

#include "results/DelimitedText.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ChartCaptions.h"
#include "ui/ChartFiles.h"
#include "ui/GraphsForm.h"
#include "ui/ScoreChart.h"
#include "ui/ThreadScalingForm.h"

namespace {

// The fourth field and the time stamp are the same in each row, so repeated rows differ in nothing
// but their ticks.
std::string Row(const std::string& benchmark, const std::string& mm, int ticks) {
  return JoinDelimitedText({benchmark, mm, std::to_string(ticks), "1000", "20260102 03:04:05.006"});
}

// The count takes the singular for one thread: 1 gives "Scaling: Batch hand-off, 1 thread", 4
// gives "Scaling: Batch hand-off, 4 threads".
std::string Point(int threads) {
  return "Scaling: Batch hand-off, " + std::to_string(threads) +
         (threads == 1 ? " thread" : " threads");
}

// One MTick is one millisecond.
constexpr double TicksPerSecond = 1048576.0 * 1000;

// Keeps the chart's order. A series of another class becomes a null entry instead of being
// dropped, so the size still counts it.
std::vector<QLineSeries*> Lines(const QChart& chart) {
  std::vector<QLineSeries*> lines;
  for (QAbstractSeries* series : chart.series()) lines.push_back(qobject_cast<QLineSeries*>(series));
  return lines;
}

}  // namespace

TEST(ThreadScalingForm, DrawsALinePerManagerThroughItsMediansAndSavesAsPictureAndDrawing) {
  EnsureTestApplication();
  TScoreModel model;
  // Three runs share the 1-thread point, so one value has to be drawn from 100, 300 and 200. The
  // last two rows are a second work for the box and a benchmark that is no scaling run and must
  // add no entry.
  model.ResultLines = {Row(Point(1), "glibc-2.36", 100),    Row(Point(1), "glibc-2.36", 300),
                       Row(Point(1), "glibc-2.36", 200),    Row(Point(4), "glibc-2.36", 100),
                       Row(Point(32), "mimalloc-2.0.9", 50), Row("Scaling: Rotating ownership, 2 threads", "x", 9),
                       Row("Server pool", "glibc-2.36", 10)};
  model.CalculateScores();
  // With this rate a row's tick figure reads as milliseconds: 100 stands for 100 * 1048576 ticks,
  // which is 0.1 s.
  TfThreadScaling form(TicksPerSecond);
  form.ShowResults(model);
  ASSERT_EQ(form.cbWork->count(), 2);
  EXPECT_EQ(form.cbWork->itemText(0), QStringLiteral("Batch hand-off, any to any"));
  EXPECT_EQ(form.cbWork->itemText(1), QStringLiteral("Rotating ownership"));
  EXPECT_EQ(ChartTitle(*form.Chart), QStringLiteral("Thread scaling: Batch hand-off, any to any"));
  const std::vector<QLineSeries*> lines = Lines(*form.Chart);
  // Stops the test here on a wrong count, because the checks below index both lines.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->name(), QStringLiteral("glibc-2.36"));
  EXPECT_EQ(lines[0]->color(), ManagerColour("glibc-2.36"));
  // 32,000,000 calls: the 1-thread median of 200 ms, then 100 ms at 4 threads.
  EXPECT_EQ(lines[0]->points(), (QList<QPointF>{{1, 160}, {4, 320}}));
  // This manager has one row, so its line is a single point: 32,000,000 calls in 50 ms are 640
  // million per second.
  EXPECT_EQ(lines[1]->points(), (QList<QPointF>{{32, 640}}));

  // The window gets its size and handles its pending events first, so that the chart is laid out
  // before it is drawn into the files.
  form.resize(937, 600);
  form.show();
  QCoreApplication::processEvents();
  TScratchFolder folder;
  const std::string png = folder.File("scaling.png"), svg = folder.File("scaling.svg");
  SaveChartFile(*form.Chart, png);
  SaveChartFile(*form.Chart, svg);
  EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());
  std::ifstream in(svg);
  std::stringstream drawing;
  drawing << in.rdbuf();
  // The closing tags show that labels are stored as text elements. The title is matched by its
  // beginning alone.
  for (const char* text : {"<svg", ">mimalloc-2.0.9</text>", ">Threads</text>", ">Thread scaling: Batch hand-off"})
    EXPECT_NE(drawing.str().find(text), std::string::npos) << text;

  // BuildChart is called directly, so the check does not rest on a signal of the box. The lines
  // are then read afresh, as the earlier pointers belong to the chart before the rebuild.
  form.cbWork->setCurrentIndex(1);
  form.BuildChart();
  ASSERT_EQ(Lines(*form.Chart).size(), 1u);
  EXPECT_EQ(Lines(*form.Chart)[0]->name(), QStringLiteral("x"));
}

TEST(ThreadScalingForm, ResultsWithoutScalingRunsSayItAndTheGraphsWindowOpensTheView) {
  EnsureTestApplication();
  TScoreModel model;
  model.ResultLines = {Row("Server pool", "glibc-2.36", 10)};
  model.CalculateScores();
  TfThreadScaling form(TicksPerSecond);
  form.ShowResults(model);
  EXPECT_EQ(form.cbWork->count(), 0);
  EXPECT_TRUE(form.Chart->series().isEmpty());
  EXPECT_EQ(form.lNoRuns->text(), QStringLiteral("The results file holds no run of a thread-scaling benchmark."));

  TfGraphs graphs;
  EXPECT_EQ(graphs.ShowThreadScaling->text(), QStringLiteral("Thread scaling"));
  // Triggering the action does what a click on it would. The view must exist as soon as the call
  // returns, even though this window was given no results.
  graphs.ShowThreadScaling->trigger();
  ASSERT_NE(graphs.ThreadScaling, nullptr);
  EXPECT_TRUE(graphs.ThreadScaling->isVisible());
  graphs.ThreadScaling->close();
}
