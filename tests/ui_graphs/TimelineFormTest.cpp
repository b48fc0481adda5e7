// "Memory over time" on the offscreen platform: one line per manager from the usage
// timelines beside the results file, the chosen run, the measure, the chart files, and
// the graphs window and results list that open it.
#include <gtest/gtest.h>

#include <QAction>
#include <QChart>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QTreeWidget>
#include <QValueAxis>

#include "framework/UsageTimeline.h"
#include "platform/Files.h"
#include "results/BenchmarkResults.h"
#include "results/UsageTimelines.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/XmlCheck.h"
#include "ui/ChartFiles.h"
#include "ui/GraphsForm.h"
#include "ui/ScoreChart.h"
#include "ui/TimelineForm.h"

namespace {

const std::string Bench = "ReallocMem benchmark";

// A: two runs (the later one peaks at 400 K), B: one run, C: a run without a timeline.
void RecordRuns(const std::string& resultsFile) {
  // Each point is a time in milliseconds followed by the two measures. The highest values of a
  // timeline equal the record's own two figures before it, as 400 and 70 do for A's later run. A's
  // runs stand apart with B between them, so the latest is not simply the next row.
  TResultsList list(resultsFile);
  list.AddRunRecord({Bench, "A", "20260101 00:00:00.000", 1, 100, 50, {{0, 10, 5}, {5, 100, 50}}});
  list.AddRunRecord({Bench, "B", "20260101 00:00:01.000", 1, 200, 60, {{0, 20, 6}, {8, 200, 60}, {9, 0, 0}}});
  list.AddRunRecord({Bench, "A", "20260101 00:00:02.000", 1, 400, 70, {{0, 40, 7}, {3, 400, 70}}});
  list.AddRunRecord({Bench, "C", "20260101 00:00:03.000", 1, 1, 1, {}});
}

// Gives -1 when no series has the name, which no expected peak equals, so a wrong caption cannot
// pass as an empty line; a series without points gives 0. The cast relies on the chart holding
// line series only.
double Peak(const TfTimeline& view, const QString& name) {
  for (QAbstractSeries* s : view.Chart->series())
    if (s->name() == name) {
      double peak = 0;
      for (const QPointF& p : static_cast<QLineSeries*>(s)->points()) peak = std::max(peak, p.y());
      return peak;
    }
  return -1;
}

// The view of Bench over the runs that RecordRuns leaves.
class TimelineForm : public testing::Test {
 protected:
  // The runs are written before the view is asked to show them, since it reads them by the file's
  // path.
  TimelineForm() {
    RecordRuns(results);
    view.ShowBenchmark(results, Bench);
  }
  // First: the application exists before the view.
  struct TApplication {
    TApplication() { EnsureTestApplication(); }
  } application;
  TScratchFolder folder;
  // Built from the folder, so it must stay declared after it. The view comes last and is therefore
  // destroyed before the folder.
  const std::string results = folder.File("DEVazez_test.csv");
  TfTimeline view;
};

TEST_F(TimelineForm, EachManagersLatestRunOrTheChosenOneInTheChosenMeasure) {
  // A has runs at 00:00:00 and 00:00:02 and is shown by the later one. C has no timeline, so it
  // gets no series and is named in the label instead.
  EXPECT_EQ(view.SeriesNames(), (QStringList{"A (1/1/26 12:00:02 AM)", "B (1/1/26 12:00:01 AM)"}));
  EXPECT_EQ(Peak(view, QStringLiteral("A (1/1/26 12:00:02 AM)")), 400);
  EXPECT_TRUE(view.lNoTimeline->text().contains(QStringLiteral("No usage timeline for C")))
      << view.lNoTimeline->text().toStdString();
  const auto* series = static_cast<QLineSeries*>(view.Chart->series().at(1));
  EXPECT_EQ(series->color(), ManagerColour("B")) << "a manager keeps its colour";
  // B's closing sample of zeros counts as a point like the others.
  EXPECT_EQ(series->count(), 3);
  EXPECT_EQ(series->at(1), QPointF(8, 200));

  // The second measure is the third number of each point, so A's later run now peaks at 70 instead
  // of 400.
  view.cbMeasure->setCurrentIndex(1);
  view.BuildChart();
  EXPECT_EQ(Peak(view, QStringLiteral("A (1/1/26 12:00:02 AM)")), 70);

  // Naming a manager and a time stamp replaces A's latest run by the chosen one. The measure stays
  // as set above, which is why the peak is 50 and not 100.
  view.ShowBenchmark(results, Bench, "A", "20260101 00:00:00.000");
  EXPECT_EQ(view.SeriesNames().at(0), QStringLiteral("A (1/1/26 12:00:00 AM)")) << "the chosen run";
  EXPECT_EQ(Peak(view, QStringLiteral("A (1/1/26 12:00:00 AM)")), 50);
}

TEST_F(TimelineForm, SavesAsPngAndSvgWithTextAsText) {
  view.show();
  SaveChartFile(*view.Chart, folder.File("t.png"));
  SaveChartFile(*view.Chart, folder.File("t.svg"));
  // A PNG file starts with one non-text byte and then the letters "PNG", hence the offset of 1.
  EXPECT_EQ(ReadWholeFile(folder.File("t.png")).substr(1, 3), "PNG");
  const std::string svg = ReadWholeFile(folder.File("t.svg"));
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_EQ(XmlError(folder.File("t.svg")), "");
  // The axis title and a legend entry can be found as plain characters, so the drawing keeps its
  // text as text. A run this short has its axis in milliseconds.
  EXPECT_NE(svg.find("Time (ms)"), std::string::npos);
  EXPECT_NE(svg.find("B (1/1/26 12:00:01 AM)"), std::string::npos);
}

// The runs must be in the results file before the form is created, so that its list has rows to
// select. Row 0 is A's first run, not its latest, so the caption with 12:00:00 proves that the
// row's time stamp reached the view; the default choice would give 12:00:02.
TEST(TimelineFormOwner, TheResultsListOpensTheSelectedRowsRun) {
  TFormFolder folder;
  RecordRuns(folder.Files().ResultsFile);
  auto form = NewForm(folder);
  form->ListViewResults->setCurrentItem(form->ListViewResults->topLevelItem(0));
  form->PopupMemoryOverTime->trigger();
  TfTimeline& view = *form->Graphs->Timeline;
  EXPECT_TRUE(view.isVisible());
  EXPECT_EQ(view.cbBenchmark->currentText().toStdString(), Bench);
  EXPECT_TRUE(view.SeriesNames().contains(QStringLiteral("A (1/1/26 12:00:00 AM)"))) << "the row's own run";
  view.close();
}

}  // namespace

namespace {

// A long run of ten minutes with a full timeline, and its figures in the row.
TEST(TimelineFormLongRun, DrawsEverySampleInMinutesAndNamesTheFiguresInTheLegend) {
  EnsureTestApplication();
  TScratchFolder folder;
  const std::string results = folder.File("DEVazez_test.csv");
  TUsageTimelinePoints points;
  const std::size_t count = TUsageTimeline::DefaultCapacity;
  // Dividing by count - 1 puts the first sample at 0 and the last at exactly 600000 ms, which the
  // axis check below needs.
  for (std::size_t i = 0; i < count; ++i)
    points.push_back({600000.0 * static_cast<double>(i) / (count - 1), 1000, static_cast<std::int32_t>(100 + i / 1000)});
  TRunRecord record{"Long run: churn over time", "A", "20270104 10:00:00.000", 1, 100, 50, points};
  // The fourth figure is left unset, and the legend expected below shows three figures, with 1.01
  // written as 1.010. B has no figures at all and keeps the plain caption.
  record.LongRun = TLongRunFigures{12.5, 1.01, 300, std::nullopt};
  TResultsList list(results);
  list.AddRunRecord(record);
  list.AddRunRecord({"Long run: churn over time", "B", "20270104 10:20:00.000", 1, 100, 50,
                                      {{0, 1, 1}, {1000, 1, 1}}});
  TfTimeline view;
  view.ShowBenchmark(results, "Long run: churn over time");
  EXPECT_EQ(view.SeriesNames(),
            (QStringList{"A (1/4/27 10:00:00 AM): slope 12.5 K/min, final/median 1.010, live at end 300 K",
                         "B (1/4/27 10:20:00 AM)"}));
  const auto* series = static_cast<QLineSeries*>(view.Chart->series().at(0));
  // As many points as samples: a full timeline is drawn without thinning.
  ASSERT_EQ(static_cast<std::size_t>(series->count()), count);
  // 600000 ms divided by 60000 is 10 minutes. The axis ends there too, although B's run lasts just
  // one second.
  EXPECT_DOUBLE_EQ(series->at(series->count() - 1).x(), 10.0);
  const auto* time = static_cast<QValueAxis*>(view.Chart->axes(Qt::Horizontal).at(0));
  EXPECT_EQ(time->titleText(), QStringLiteral("Time (min)"));
  EXPECT_DOUBLE_EQ(time->max(), 10.0);
}

}  // namespace
