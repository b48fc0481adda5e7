// The graphs window on the offscreen platform: its controls, the bars of summary and
// detail mode, the selectors and the score calculation, the keys, the saved score
// report, and the main window that creates it and opens it.
#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QAbstractItemView>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsTextItem>
#include <QScrollBar>
#include <QTextDocument>
#include <QBarSet>
#include <QBoxPlotSeries>
#include <QBoxSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QGraphicsDropShadowEffect>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QValueAxis>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "results/LiveBytesFile.h"
#include "results/RunStatistics.h"
#include "results/ScoreReports.h"
#include "sysinfo/SystemInfoUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/XmlCheck.h"
#include "ui/ChartCaptions.h"
#include "ui/ChartFiles.h"
#include "ui/DesignedFont.h"
#include "ui/GraphsForm.h"
#include "ui/LiveByteChart.h"
#include "ui/ScoreChart.h"
#include "ui/QuillbarApplication.h"

namespace {

// A registered benchmark with speed weight 0.5 and a positive global weight.
const std::string ReallocBench = "ReallocMem benchmark";
const QColor Silver(192, 192, 192);

// The time is one fixed value, so rows made here differ only in benchmark, manager, ticks and
// peak. Tests that load several rows of one benchmark and manager rely on these counting as
// separate runs although their times are equal.
std::string Row(const std::string& benchmark, const std::string& mm, int ticks, int peak) {
  return JoinDelimitedText({benchmark, mm, std::to_string(ticks), std::to_string(peak), "20260102 03:04:05.006"});
}

// The stream is a temporary that closes at the end of the statement, so the text is on disk before
// the caller loads the file. Opening it truncates, which lets a second load in one test replace
// the first one's rows. Binary mode keeps the line ends exactly as JoinTextLines made them.
void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream(path, std::ios::binary) << JoinTextLines(lines);
}

// Binary mode keeps "\r\n" as two characters; the save test searches for that pair to cut off the
// first line. A file that cannot be opened gives an empty string, so a caller sees it as a failed
// comparison rather than an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every bar set of the chart, in the order of the legend entries before reversal.
QList<QBarSet*> Sets(const TfGraphs& graphs) {
  QList<QBarSet*> sets;
  // The cast is unchecked, so this holds only while the score chart contains horizontal bar series
  // and nothing else. A line or other series added to that chart would need to be filtered out
  // here first.
  for (QAbstractSeries* series : graphs.Chart->chart()->series())
    sets << static_cast<QHorizontalBarSeries*>(series)->barSets();
  return sets;
}

QStringList SetNames(const TfGraphs& graphs) {
  QStringList names;
  for (const QBarSet* set : Sets(graphs)) names << set->label();
  return names;
}

// The bars and labels from the top: the axis puts its first category at the bottom.
std::vector<double> Values(const QBarSet* set) {
  std::vector<double> values;
  // Counting down makes index 0 of the result belong to index 0 of Labels, which reverses the
  // categories in the same way. With three labels, the set's own index 2 becomes index 0 here.
  for (int i = set->count() - 1; i >= 0; --i) values.push_back(set->at(i));
  return values;
}

QStringList Labels(const TfGraphs& graphs) {
  QStringList labels = graphs.LabelAxis->categories();
  std::reverse(labels.begin(), labels.end());
  return labels;
}

QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

// As the user chooses an item: the selection changes and the change event fires.
void Choose(QComboBox* combo, const QString& text) {
  // Setting the index from code does not emit activated, the signal Qt keeps for a user's choice,
  // so it is emitted by hand. Its handler rebuilds the chart, which is why tests that go through
  // Choose need no BuildChart call of their own. A text that is not found fails the test but
  // returns from this helper alone; the caller runs on.
  const int index = combo->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

// The expected values run from the top label down, as Values returns them. The size is asserted
// first because the loop indexes both vectors. The tolerance of 0.005 fits figures written to two
// decimals: 91.3 accepts roughly 91.295 to 91.305.
void ExpectValues(const QBarSet* set, const std::vector<double>& expected) {
  const std::vector<double> values = Values(set);
  ASSERT_EQ(values.size(), expected.size()) << set->label().toStdString();
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_NEAR(values[i], expected[i], 0.005) << set->label().toStdString() << " bar " << i;
}

const std::vector<std::string> FourManagers = {"glibc-2.36", "jemalloc-5.3.0", "mimalloc-2.0.9", "tcmalloc-2.10"};

// Takes the names from the registry instead of a fixed list, so rows built from them follow the
// set of default benchmarks. Only the label test for the detail of "All" pins their number.
std::vector<std::string> DefaultBenchmarkNames() {
  std::vector<std::string> names;
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i)
    if (BenchmarkRegistry[i]->IsDefaultBenchmark()) names.push_back(BenchmarkRegistry[i]->GetBenchmarkName());
  return names;
}

std::vector<std::string> FourManagerRows() {
  std::vector<std::string> rows;
  int n = 0;
  for (const std::string& benchmark : DefaultBenchmarkNames())
    for (const std::string& mm : FourManagers) {
      // The running number spreads the figures without randomness, so each test run gets the same
      // bars. The product is taken before the remainder: n = 1 gives 137 ticks and a peak of 8919,
      // n = 25 gives 925 % 900 + 100 = 125 ticks. Ticks therefore stay within 100 to 999 and peaks
      // within 1000 to 300999.
      ++n;
      rows.push_back(Row(benchmark, mm, 100 + n * 37 % 900, 1000 + n * 7919 % 300000));
    }
  return rows;
}

// Gives each test a fresh window and a results file in its own scratch folder. Loading
// recalculates the scores and refills the selectors but leaves the bars as they are, so a test
// must follow a load with BuildChart or with Choose before it looks at the chart.
class GraphsFormTest : public testing::Test {
 protected:
  // A QWidget cannot be constructed before the application object exists, so the application comes
  // first and the window is made in the body instead of in a member initialiser.
  GraphsFormTest() {
    EnsureTestApplication();
    graphs = std::make_unique<TfGraphs>();
  }

  void Load(const std::vector<std::string>& lines) {
    WriteLines(file, lines);
    graphs->ScoreModel.LoadResultsFile(file);
  }
  // The worked example: A is twice as fast as B and uses less address space.
  void LoadExample() { Load({Row(ReallocBench, "A", 100, 1000), Row(ReallocBench, "B", 200, 3000)}); }
  // The four managers and every default benchmark, as a batch of each leaves them.
  void LoadFourManagers() { Load(FourManagerRows()); }

  // The order of these members matters: file is initialised from folder, and destruction runs
  // backwards, so the window goes before the folder whose file it loaded.
  TScratchFolder folder;
  const std::string file = folder.File("DEVazez_test.csv");
  std::unique_ptr<TfGraphs> graphs;
};

// ---- The window as designed ----

namespace {

// The fixed groups, one per category, one per registered benchmark.
int GroupCount() { return 7 + CategoryCount + static_cast<int>(BenchmarkRegistry.Length()); }

}  // namespace

// Checks the window before any results are loaded. The group selector then holds the single
// placeholder "All Benchmarks"; the first load replaces it with the full list, whose first entry
// is "All". The file dialog returns absolute paths, hence the comparison of the path's end.
TEST_F(GraphsFormTest, TheDesignedWindowAndSelectors) {
  EXPECT_EQ(graphs->windowTitle(), QStringLiteral("Graphs - Scaled so that best score is 100%, Longer bars are better "
                                                  "(Faster and/or lower address space usage)"));
  EXPECT_EQ(graphs->minimumSize(), QSize(800, 600));
  EXPECT_TRUE(graphs->windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(graphs->isHidden());
  EXPECT_EQ(Items(graphs->cbBenchmarks), QStringList{"All Benchmarks"});
  EXPECT_EQ(graphs->cbBenchmarks->maxVisibleItems(), 20);
  EXPECT_EQ(Items(graphs->cbResults), (QStringList{"Speed Score", "Memory Score", "Combined Score",
                                                   "Speed, Memory & Combined Score"}));
  EXPECT_EQ(graphs->cbResults->currentIndex(), 3);
  EXPECT_EQ(Items(graphs->cbResultType), (QStringList{"Summary", "Detail"}));
  EXPECT_EQ(graphs->cbResultType->currentIndex(), 0);
  EXPECT_EQ(Items(graphs->cbMemoryManager), QStringList{"All Memory Managers"});
  EXPECT_EQ(graphs->cbMemoryManager->currentIndex(), 0);
  EXPECT_EQ(graphs->Label1->text(), QStringLiteral("Benchmark(s):"));
  EXPECT_EQ(graphs->lResults->text(), QStringLiteral("Result(s):"));
  EXPECT_EQ(graphs->lGraph->text(), QStringLiteral("MM(s):"));
  EXPECT_EQ(graphs->bSaveResults->text(), QStringLiteral("Save"));
  EXPECT_EQ(graphs->bbClose->text(), QStringLiteral("Close"));
  EXPECT_EQ(graphs->pBottom->height(), 32);
  EXPECT_EQ(graphs->SaveDialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_TRUE(graphs->SaveDialog->selectedFiles().value(0).endsWith(QStringLiteral("/DEVazezmarkResults.txt")));
}

// Each fixed list at least as wide as designed and wide enough for its longest entry.
void ExpectWholeEntries(const QComboBox* combo, int designedWidth) {
  EXPECT_GE(combo->width(), designedWidth) << combo->currentText().toStdString();
  EXPECT_GE(combo->width(), combo->sizeHint().width()) << combo->currentText().toStdString();
  // The size hint covers what the style wants; this second check measures each entry's text in the
  // list's own font and demands more than 20 pixels beyond it, so that a long entry is not cut
  // even when another one is selected.
  const QFontMetrics metrics(combo->font());
  for (int i = 0; i < combo->count(); ++i)
    EXPECT_LT(metrics.horizontalAdvance(combo->itemText(i)), combo->width() - 20) << combo->itemText(i).toStdString();
}

TEST_F(GraphsFormTest, TheBottomControlsKeepTheirDistanceToTheRightEdgeAndTheGroupSelectorStretches) {
  // The main window's font, which the window takes from it.
  graphs->setFont(DesignedFont());
  LoadFourManagers();
  // The window is designed to open maximised, so that state is cleared before the resize;
  // otherwise the requested size would not be the one laid out. The pending events are then
  // processed so that the geometry read below is the final one.
  graphs->setWindowState(Qt::WindowNoState);
  graphs->show();
  graphs->resize(937, 718);
  QCoreApplication::processEvents();
  const QWidget* const row[] = {graphs->Label1,       graphs->cbBenchmarks, graphs->lResults,
                                graphs->cbResults,    graphs->cbResultType, graphs->lGraph,
                                graphs->cbMemoryManager, graphs->bSaveResults, graphs->bbClose};
  // QRect::right() is the x of the last pixel inside, one less than x plus width. The gap is
  // therefore one more than the free space: the Close button's gap of 7 leaves 6 empty pixels to
  // its right.
  const auto rightGap = [&](const QWidget* w) { return graphs->pBottom->width() - w->geometry().right(); };
  std::vector<int> gaps;
  for (const QWidget* control : row) gaps.push_back(rightGap(control));
  const int groupWidth = graphs->cbBenchmarks->width();
  const auto expectDesign = [&] {
    EXPECT_EQ(graphs->pBottom->width(), graphs->width());
    EXPECT_EQ(graphs->Label1->x(), 8);
    ExpectWholeEntries(graphs->cbResults, 193);
    ExpectWholeEntries(graphs->cbResultType, 73);
    ExpectWholeEntries(graphs->cbMemoryManager, 153);
    EXPECT_EQ(graphs->bSaveResults->size(), QSize(67, 25));
    EXPECT_EQ(graphs->bbClose->size(), QSize(67, 25));
    EXPECT_EQ(rightGap(graphs->bbClose), 7);
    // Left to right, none under another, each label whole.
    for (std::size_t i = 1; i < std::size(row); ++i)
      EXPECT_GE(row[i]->x(), row[i - 1]->geometry().right() + 1) << i;
    for (const QLabel* label : {graphs->Label1, graphs->lResults, graphs->lGraph})
      EXPECT_GE(label->width(), label->sizeHint().width());
  };
  expectDesign();
  // Grows from the width the window actually has, so the difference is 150 even if the first size
  // was adjusted. The group selector must take up the whole 150 while the controls to its right
  // keep their gaps.
  graphs->resize(graphs->width() + 150, 718);
  QCoreApplication::processEvents();
  expectDesign();
  EXPECT_EQ(graphs->cbBenchmarks->width(), groupWidth + 150);
  // Starts at the third control. The first label is fixed to the left edge, so its gap to the
  // right edge grows with the window, and the group selector has just been checked by its width.
  for (std::size_t i = 2; i < std::size(row); ++i) EXPECT_EQ(rightGap(row[i]), gaps[i]) << i;
  // The chart fills the window above the panel.
  EXPECT_EQ(graphs->Chart->geometry().bottom() + 1, graphs->pBottom->geometry().top());
  EXPECT_EQ(graphs->Chart->width(), graphs->width());
}

TEST_F(GraphsFormTest, TheChartAxesAndLegendAsDesigned) {
  QChart* chart = graphs->Chart->chart();
  EXPECT_TRUE(chart->title().isEmpty());
  EXPECT_FALSE(chart->isPlotAreaBackgroundVisible());
  EXPECT_EQ(graphs->Chart->rubberBand(), QChartView::NoRubberBand);
  // Comparing whole lists also proves that there is exactly one axis in each direction, so a
  // second one added by mistake fails here. The tests below read scores and labels through these
  // two pointers.
  EXPECT_EQ(chart->axes(Qt::Horizontal), QList<QAbstractAxis*>{graphs->ValueAxis});
  EXPECT_EQ(chart->axes(Qt::Vertical), QList<QAbstractAxis*>{graphs->LabelAxis});
  EXPECT_EQ(graphs->ValueAxis->alignment(), Qt::AlignBottom);
  EXPECT_EQ(graphs->ValueAxis->gridLinePen().style(), Qt::DotLine);
  EXPECT_EQ(graphs->ValueAxis->gridLinePen().color(), Silver);
  // One minor tick puts a single dotted line halfway between two labelled ticks, so the scale can
  // be read at half steps without more labels.
  EXPECT_EQ(graphs->ValueAxis->minorTickCount(), 1);
  EXPECT_TRUE(graphs->ValueAxis->isMinorGridLineVisible());
  EXPECT_EQ(graphs->ValueAxis->minorGridLinePen().style(), Qt::DotLine);
  EXPECT_EQ(graphs->LabelAxis->alignment(), Qt::AlignLeft);
  EXPECT_TRUE(graphs->LabelAxis->isGridLineVisible());
  EXPECT_EQ(graphs->LabelAxis->gridLinePen().style(), Qt::SolidLine);
  EXPECT_EQ(graphs->LabelAxis->gridLinePen().color(), QColor(Qt::black));
  QLegend* legend = chart->legend();
  EXPECT_TRUE(legend->reverseMarkers());
  EXPECT_FALSE(legend->font().bold());
  qreal left, top, right, bottom;
  legend->getContentsMargins(&left, &top, &right, &bottom);
  EXPECT_EQ(left, 10);
  EXPECT_EQ(right, 10);
  const auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(legend->graphicsEffect());
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->offset(), QPointF(2, 2));
  EXPECT_EQ(shadow->color(), Silver);
}

// ---- The bars ----

TEST_F(GraphsFormTest, SummaryOfAllWithEveryKindGivesEachManagerThreeBarsInKindOrder) {
  // The weight of 0.5 makes the combined score the mean of the other two: for B, speed is 100 /
  // 200 = 50 and memory 91.3, giving (50 + 91.3) / 2 = 70.65. Memory is not a plain ratio of the
  // peaks, since 1000 / 3000 would give 33.3.
  LoadExample();
  graphs->BuildChart();
  EXPECT_TRUE(graphs->Chart->chart()->legend()->isVisible());
  EXPECT_EQ(Labels(*graphs), (QStringList{"Summary: All (Speed Score)", "Summary: All (Memory Score)",
                                          "Summary: All (Combined Score)"}));
  // The first label is the axis's last category, at the top; its bars go with it.
  EXPECT_EQ(graphs->LabelAxis->categories().last(), QStringLiteral("Summary: All (Speed Score)"));
  // Reads the set directly, without the reversal in Values: raw index 2 is the last category,
  // which the axis draws at the top, so it must hold B's speed score. Bars and labels reversed
  // apart from each other would pass neither this nor the checks that follow.
  EXPECT_NEAR(Sets(*graphs).value(1)->at(2), 50, 0.005);
  ASSERT_EQ(SetNames(*graphs), (QStringList{"A", "B"}));
  ExpectValues(Sets(*graphs)[0], {100, 100, 100});
  ExpectValues(Sets(*graphs)[1], {50, 91.3, 70.65});
  // Each bar's value at its end, in three figures: per label from the top, A's then B's.
  EXPECT_EQ(graphs->ScoreChart->ValueLabels(), (QStringList{"100", "50", "100", "91.3", "100", "70.7"}));
}

TEST_F(GraphsFormTest, OneKindGivesOneBarWithoutTheKindInItsLabel) {
  LoadExample();
  struct TCase {
    const char* Kind;
    double A, B;
  };
  const TCase cases[] = {{"Speed Score", 100, 50}, {"Memory Score", 100, 91.3},
                         {"Combined Score", 100, 70.65}};
  // One window goes through all three kinds, so a label or bar left over from the kind before
  // would show up as an extra entry. With one kind shown the label drops the kind's name, because
  // it would be the same on each row.
  for (const TCase& c : cases) {
    Choose(graphs->cbResults, QString::fromLatin1(c.Kind));
    EXPECT_EQ(Labels(*graphs), QStringList{"Summary: All"}) << c.Kind;
    ASSERT_EQ(Sets(*graphs).size(), 2);
    ExpectValues(Sets(*graphs)[0], {c.A});
    ExpectValues(Sets(*graphs)[1], {c.B});
  }
}

// The linked-list row belongs to no part of the chosen group. It is there to show that the group
// filters: if it leaked in, the detail view would have three more labels.
TEST_F(GraphsFormTest, SummaryOfAOneBenchmarkGroupDrawsTheSameBarsAsDetail) {
  Load({Row(ReallocBench, "A", 100, 1000), Row(ReallocBench, "B", 200, 3000), Row("Linked-list container benchmark", "A", 50, 50)});
  Choose(graphs->cbBenchmarks, QString::fromStdString("Benchmark: " + ReallocBench));
  const QStringList summaryLabels = Labels(*graphs);
  const std::vector<double> summaryB = Values(Sets(*graphs).value(1));
  EXPECT_EQ(summaryLabels, (QStringList{"ReallocMem benchmark (Speed Score)", "ReallocMem benchmark (Memory Score)",
                                        "ReallocMem benchmark (Combined Score)"}));
  ExpectValues(Sets(*graphs)[1], {50, 91.3, 70.65});
  Choose(graphs->cbResultType, QStringLiteral("Detail"));
  EXPECT_EQ(Labels(*graphs), summaryLabels);
  // Exact equality, not the tolerance of ExpectValues: a summary over a single benchmark must give
  // the very numbers of that benchmark, with no rounding added by averaging.
  EXPECT_EQ(Values(Sets(*graphs).value(1)), summaryB);
}

TEST_F(GraphsFormTest, DetailOfTheSingleThreadReplayCategoryShowsItsBenchmarksAlphabetically) {
  std::vector<std::string> replays;
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i)
    if (BenchmarkRegistry[i]->GetCategory() == bmSingleThreadReplay)
      replays.push_back(BenchmarkRegistry[i]->GetBenchmarkName());
  // With fewer than two replay benchmarks the order could not be wrong, and the test would prove
  // nothing.
  ASSERT_GE(replays.size(), 2u);
  // Written in reverse alphabetical order, among benchmarks of other categories.
  const auto lowerLess = [](const std::string& a, const std::string& b) {
    // Compares without regard to case, the order in which the detail labels are expected. The
    // casts are needed because std::tolower is undefined for negative values, which a plain char
    // can have.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  };
  // Sorting through reverse iterators puts the smallest name last, so the file is written in
  // descending order. The expected labels are then read from the back, which gives ascending
  // order; labels kept in file order would fail.
  std::sort(replays.rbegin(), replays.rend(), lowerLess);
  std::vector<std::string> lines = {Row(ReallocBench, "A", 100, 1000)};
  for (const std::string& name : replays) lines.push_back(Row(name, "A", 100, 1000));
  lines.push_back(Row("Linked-list container benchmark", "B", 100, 1000));
  Load(lines);
  Choose(graphs->cbBenchmarks, QStringLiteral("Category: Single Thread Replay"));
  Choose(graphs->cbResultType, QStringLiteral("Detail"));
  Choose(graphs->cbResults, QStringLiteral("Speed Score"));
  QStringList expected;
  for (auto name = replays.rbegin(); name != replays.rend(); ++name) expected << QString::fromStdString(*name);
  EXPECT_EQ(Labels(*graphs), expected);
  ASSERT_EQ(SetNames(*graphs), (QStringList{"A", "B"}));
  ExpectValues(Sets(*graphs)[0], std::vector<double>(replays.size(), 100));
  // B ran no replay benchmark, yet it stays in the legend with a zero for each one. The sets come
  // from the managers in the file, not from those with results in the chosen group.
  ExpectValues(Sets(*graphs)[1], std::vector<double>(replays.size(), 0));
}

TEST_F(GraphsFormTest, TheCrossThreadCategoryIsOfferedAndShowsItsBenchmarks) {
  // A wins the producer/consumer run, B the large-block one; the default run is apart.
  Load({Row(ReallocBench, "A", 100, 1000), Row("Producer/consumer cross-thread free", "A", 100, 1000),
        Row("Producer/consumer cross-thread free", "B", 200, 1000), Row("Remote free of large blocks", "B", 100, 1000)});
  // Index 14 is 7 fixed groups plus position 7 among the categories. Adding a fixed group or a
  // category before this one shifts the entry and must be followed here.
  EXPECT_EQ(graphs->cbBenchmarks->itemText(14), QStringLiteral("Category: Multi-threaded cross-thread free"));
  Choose(graphs->cbBenchmarks, QStringLiteral("Category: Multi-threaded cross-thread free"));
  Choose(graphs->cbResultType, QStringLiteral("Detail"));
  Choose(graphs->cbResults, QStringLiteral("Speed Score"));
  EXPECT_EQ(Labels(*graphs), (QStringList{"Producer/consumer cross-thread free", "Remote free of large blocks"}));
  ASSERT_EQ(SetNames(*graphs), (QStringList{"A", "B"}));
  ExpectValues(Sets(*graphs)[0], {100, 0});
  ExpectValues(Sets(*graphs)[1], {50, 100});
  // The two modes treat a benchmark that was not run differently. Detail draws A's missing
  // large-block run as 0, while the summary leaves it out of the average; counted as 0, it would
  // pull A down to 50 instead of 100.
  Choose(graphs->cbResultType, QStringLiteral("Summary"));
  EXPECT_EQ(Labels(*graphs), QStringList{"Summary: Category: Multi-threaded cross-thread free"});
  // Each over what it ran: A 100, B (50 + 100) / 2.
  ExpectValues(Sets(*graphs)[0], {100});
  ExpectValues(Sets(*graphs)[1], {75});
}

TEST_F(GraphsFormTest, DetailShowsEveryMemberWithTheBenchmarkPercentagesAndZeroWhereNotRun) {
  Load({Row(ReallocBench, "A", 100, 1000), Row(ReallocBench, "B", 200, 3000),
        Row("Linked-list container benchmark", "A", 100, 1000), Row("Unlisted benchmark", "B", 100, 1000)});
  Choose(graphs->cbResultType, QStringLiteral("Detail"));
  // The unlisted name has the base class, whose category belongs to "All".
  EXPECT_EQ(Labels(*graphs),
            (QStringList{"Linked-list container benchmark (Speed Score)", "Linked-list container benchmark (Memory Score)",
                         "Linked-list container benchmark (Combined Score)", "ReallocMem benchmark (Speed Score)",
                         "ReallocMem benchmark (Memory Score)", "ReallocMem benchmark (Combined Score)",
                         "Unlisted benchmark (Speed Score)", "Unlisted benchmark (Memory Score)",
                         "Unlisted benchmark (Combined Score)"}));
  ASSERT_EQ(Sets(*graphs).size(), 2);
  // Three values for each benchmark, in label order: A ran the first two and B the last two. A
  // manager that is alone on a benchmark is also its best, so it scores 100 there in each kind.
  ExpectValues(Sets(*graphs)[0], {100, 100, 100, 100, 100, 100, 0, 0, 0});
  ExpectValues(Sets(*graphs)[1], {0, 0, 0, 50, 91.3, 70.65, 100, 100, 100});
}

TEST_F(GraphsFormTest, ChoosingOneManagerLeavesExactlyOneSet) {
  Load({Row(ReallocBench, "A", 100, 1000), Row(ReallocBench, "B", 200, 3000), Row(ReallocBench, "C", 400, 1000)});
  ASSERT_EQ(Items(graphs->cbMemoryManager), (QStringList{"All Memory Managers", "A", "B", "C"}));
  // B keeps its 50 although it is now the only manager drawn: the selector filters the bars, while
  // the scores stay relative to the best of the whole file. Scaling to the visible managers would
  // turn B's bars into 100.
  Choose(graphs->cbMemoryManager, QStringLiteral("B"));
  ASSERT_EQ(SetNames(*graphs), QStringList{"B"});
  ExpectValues(Sets(*graphs)[0], {50, 91.3, 70.65});
  Choose(graphs->cbMemoryManager, QStringLiteral("All Memory Managers"));
  EXPECT_EQ(SetNames(*graphs), (QStringList{"A", "B", "C"}));
}

// The chosen group's scores with their intervals under the chart, from the same text
// model as the scores text; only while some benchmark has repeated runs.
TEST_F(GraphsFormTest, RepeatedRunsShowTheChosenGroupsScoreIntervals) {
  std::vector<std::string> rows;
  // A gets 100, 107, 114 and 121 ticks and B 130, 137, 144 and 151, four runs each with the same
  // peak. The upsize benchmark below has a single run of A, so its group must produce a text of
  // its own.
  for (int r = 0; r < 4; ++r)
    for (const char* mm : {"A", "B"}) rows.push_back(Row(ReallocBench, mm, (mm[0] == 'A' ? 100 : 130) + r * 7, 1000));
  rows.push_back(Row("Small upsize benchmark", "A", 50, 10));
  Load(rows);
  graphs->BuildChart();
  // isHidden is used because the window itself is not shown in this test. A child of an unshown
  // window is not visible either way, but it counts as hidden only when it was hidden itself.
  ASSERT_FALSE(graphs->lScoreIntervals->isHidden());
  // Makes a new TScoreResampling for each text and compares it with the one on screen character by
  // character. This works only while resampling the same model gives the same intervals again, so
  // its random numbers must not depend on time or on earlier calls.
  const auto textOf = [this](std::size_t group) {
    QStringList lines;
    for (const std::string& line : GroupIntervalText(graphs->ScoreModel, TScoreResampling(graphs->ScoreModel), group))
      lines << QString::fromStdString(line);
    return lines.join(QLatin1Char('\n'));
  };
  EXPECT_EQ(graphs->lScoreIntervals->text(), textOf(0));
  EXPECT_TRUE(graphs->lScoreIntervals->text().startsWith(QStringLiteral("Combined: A 100.0 [")))
      << graphs->lScoreIntervals->text().toStdString();
  Choose(graphs->cbBenchmarks, QStringLiteral("Benchmark: Small upsize benchmark"));
  // The position in the selector is used directly as the group number of the score model, so both
  // must keep the same order.
  const std::size_t upsize = static_cast<std::size_t>(graphs->cbBenchmarks->currentIndex());
  EXPECT_EQ(graphs->lScoreIntervals->text(), textOf(upsize));
  EXPECT_NE(textOf(upsize), textOf(0));

  LoadExample();
  graphs->BuildChart();
  EXPECT_TRUE(graphs->lScoreIntervals->isHidden()) << "one run each: no intervals";
}

// A missing file counts as a calculation without results, not as an error. The group list is still
// filled, because its entries come from the registry, whereas the manager list has only its first
// entry, because managers come from the file.
TEST_F(GraphsFormTest, AMissingResultsFileGivesAnEmptyChartWithItsLegend) {
  graphs->ScoreModel.LoadResultsFile(folder.File("missing.csv"));
  graphs->BuildChart();
  EXPECT_TRUE(Sets(*graphs).isEmpty());
  EXPECT_TRUE(Labels(*graphs).isEmpty());
  EXPECT_TRUE(graphs->Chart->chart()->legend()->isVisible());
  EXPECT_EQ(graphs->cbBenchmarks->count(), GroupCount());
  EXPECT_EQ(graphs->cbBenchmarks->currentText(), QStringLiteral("All"));
  EXPECT_EQ(Items(graphs->cbMemoryManager), QStringList{"All Memory Managers"});
}

TEST_F(GraphsFormTest, WithoutACalculationTheChartStaysEmpty) {
  graphs->BuildChart();
  EXPECT_TRUE(Sets(*graphs).isEmpty());
  EXPECT_TRUE(Labels(*graphs).isEmpty());
}

// Builds twice from the same data. Bars that were appended instead of replaced would give two
// series, four sets or six labels.
TEST_F(GraphsFormTest, ARebuildReplacesTheBarsOfTheLastOne) {
  LoadExample();
  graphs->BuildChart();
  graphs->BuildChart();
  EXPECT_EQ(graphs->Chart->chart()->series().size(), 1);
  EXPECT_EQ(Sets(*graphs).size(), 2);
  EXPECT_EQ(Labels(*graphs).size(), 3);
}

// ---- Readable charts ----

// The whole chart as laid out at the window's size: every label whole, in its own row
// beside its bars, the legend framing only its entries beside the value axis's last
// label.
void ExpectReadableChart(TfGraphs& graphs, const QStringList& expectedLabels) {
  TScoreChart& chart = *graphs.ScoreChart;
  const QRectF plot = chart.plotArea();
  // A chart that has not been laid out has an empty plot area, and the comparisons below would
  // then say little. Callers must show the window, size it and process events first.
  ASSERT_GT(plot.height(), 0);
  const QList<QGraphicsTextItem*>& items = chart.LabelItemsForTests();
  ASSERT_EQ(chart.Labels(), expectedLabels);
  // The axis draws no texts of its own; the chart places its own text items beside the rows. If
  // both were on, the labels would appear twice.
  EXPECT_FALSE(graphs.LabelAxis->labelsVisible());
  // The plot area is divided evenly among the labels, so 138 labels in a plot 2760 pixels high
  // would have 20 pixels each. A label higher than its share would run into its neighbour, which
  // the check against the previous label's bottom edge also catches.
  const qreal row = plot.height() / items.size();
  qreal previousBottom = plot.top();
  for (const QGraphicsTextItem* item : items) {
    // An item's bounding rectangle is in its own coordinates, starting near zero. It has to be
    // mapped to the parent before it can be compared with the plot area.
    const QRectF box = item->mapRectToParent(item->boundingRect());
    const std::string label = item->toPlainText().toStdString();
    // Wrapped within its column, never cut: the text is laid out within its width.
    EXPECT_LE(item->document()->size().width(), item->textWidth() + 0.5) << label;
    EXPECT_GE(box.left(), 0) << label;
    EXPECT_LE(box.right(), plot.left()) << label;
    EXPECT_LE(box.height(), row) << label;
    EXPECT_GE(box.top(), previousBottom - 0.5) << label;
    previousBottom = box.bottom();
  }
  EXPECT_LE(previousBottom, plot.bottom() + 0.5);
  // The legend: a frame around its entries, right of the plot area's last tick label.
  const QRectF legend = chart.legend()->geometry();
  // The label of the last tick is centred on the plot's right edge, so half of its width sticks
  // out beyond it. The legend has to start to the right of that half.
  const qreal lastLabel = QFontMetricsF(graphs.ValueAxis->labelsFont()).horizontalAdvance(QStringLiteral("100"));
  EXPECT_GE(legend.left(), plot.right() + lastLabel / 2);
  EXPECT_LE(legend.right(), chart.size().width());
  // Allows 30 pixels for each manager and one more for the frame: four managers give a limit of
  // 150. A legend stretched over the height of a long chart would exceed it by far.
  EXPECT_LT(legend.height(), 30.0 * (Sets(graphs).size() + 1));
  EXPECT_FALSE(graphs.ValueAxis->truncateLabels());
}

// One label per benchmark and kind, in the model's order of the benchmarks.
QStringList DetailLabelsOfAll(const TScoreModel& model) {
  QStringList labels;
  for (const std::string& name : model.BenchmarkNames)
    for (const char* kind : ScoreKindCaptions) labels << QStringLiteral("%1 (%2)").arg(QString::fromStdString(name), kind);
  return labels;
}

// Tries the largest chart at two window sizes. 46 benchmarks with three kinds each make 138
// labels, too many for either height, so the rows must keep a readable height and the chart must
// grow beyond the view.
TEST_F(GraphsFormTest, EveryLabelOfTheDetailOfAllIsReadableAtTheDesignedSizeAndMaximised) {
  graphs->setFont(DesignedFont());
  LoadFourManagers();
  Choose(graphs->cbResultType, QStringLiteral("Detail"));
  const QStringList expected = DetailLabelsOfAll(graphs->ScoreModel);
  ASSERT_EQ(expected.size(), 3 * 46);
  for (const QSize size : {QSize(937, 718), QSize(1280, 1005)}) {
    graphs->setWindowState(Qt::WindowNoState);
    graphs->show();
    graphs->resize(size);
    QCoreApplication::processEvents();
    SCOPED_TRACE(size.width());
    ExpectReadableChart(*graphs, expected);
    // Taller than the window: the chart scrolls, and the legend goes with the view.
    QScrollBar* scroll = graphs->Chart->verticalScrollBar();
    EXPECT_GT(graphs->ScoreChart->size().height(), graphs->Chart->viewport()->height());
    EXPECT_GT(scroll->maximum(), 0);
    scroll->setValue(scroll->maximum());
    // Scrolled to the end, the top of the view lies at the scroll bar's maximum in chart
    // coordinates. A legend whose top is at or below that point has moved down with the view; one
    // left at the chart's top would be out of sight.
    EXPECT_GE(graphs->ScoreChart->legend()->geometry().top(), scroll->maximum());
    // Goes back to the top so that the second size starts from the same position as the first.
    scroll->setValue(0);
  }
}

TEST_F(GraphsFormTest, TheSummaryFillsTheWindowWithoutScrolling) {
  LoadFourManagers();
  graphs->setWindowState(Qt::WindowNoState);
  graphs->show();
  graphs->resize(937, 718);
  graphs->BuildChart();
  QCoreApplication::processEvents();
  ExpectReadableChart(*graphs, {"Summary: All (Speed Score)", "Summary: All (Memory Score)",
                                "Summary: All (Combined Score)"});
  // Equality in both directions: three rows must not make the chart taller than the view, and they
  // must not leave part of it unused either.
  EXPECT_EQ(graphs->ScoreChart->size().height(), graphs->Chart->viewport()->height());
}

TEST_F(GraphsFormTest, ALabelWiderThanItsColumnWrapsAtWordsAndKeepsEveryWord) {
  const std::string longName = "An unlisted benchmark whose name is far longer than any label column can ever hold whole";
  Load({Row(longName, "A", 100, 1000), Row(ReallocBench, "A", 100, 1000)});
  Choose(graphs->cbResultType, QStringLiteral("Detail"));
  graphs->setWindowState(Qt::WindowNoState);
  graphs->show();
  graphs->resize(937, 718);
  QCoreApplication::processEvents();
  // The long name begins with "An" and so sorts before the other benchmark, which makes its speed
  // label the first item. value(0) returns a null pointer for an empty list, and the assertion
  // turns that into a failure instead of a crash.
  const QGraphicsTextItem* item = graphs->ScoreChart->LabelItemsForTests().value(0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->toPlainText(), QString::fromStdString(longName) + QStringLiteral(" (Speed Score)"));
  // More than two line heights proves that the text was wrapped, while the full text compared
  // above proves that nothing was replaced by dots.
  EXPECT_GT(item->boundingRect().height(), 2 * QFontMetricsF(item->font()).height());
  EXPECT_LE(item->document()->size().width(), item->textWidth() + 0.5);
}

TEST_F(GraphsFormTest, AManagerKeepsItsColourAloneAmongOthersAndInAnotherFile) {
  LoadFourManagers();
  graphs->BuildChart();
  std::map<QString, QColor> amongAll;
  // Colours are recorded by name, not by position, since the position changes as soon as one
  // manager is chosen alone. A colour taken from the place in the legend would fail below:
  // whichever manager is alone would then get the first colour.
  for (QBarSet* set : Sets(*graphs)) amongAll[set->label()] = set->color();
  ASSERT_EQ(amongAll.size(), 4u);
  std::set<QRgb> distinct;
  for (const auto& [name, colour] : amongAll) distinct.insert(colour.rgb());
  EXPECT_EQ(distinct.size(), 4u);
  for (const std::string& mm : FourManagers) {
    const QString name = QString::fromStdString(mm);
    Choose(graphs->cbMemoryManager, name);
    ASSERT_EQ(SetNames(*graphs), QStringList{name});
    EXPECT_EQ(Sets(*graphs)[0]->color(), amongAll[name]) << mm;
  }
  // Another results file, where the manager is the only one: the same colour.
  Load({Row(ReallocBench, "mimalloc-2.0.9", 100, 1000)});
  graphs->BuildChart();
  ASSERT_EQ(SetNames(*graphs), QStringList{"mimalloc-2.0.9"});
  EXPECT_EQ(Sets(*graphs)[0]->color(), amongAll["mimalloc-2.0.9"]);
}

TEST(ManagerColours, TheBuiltManagersHaveOkabeItoColoursOfTheirOwnAndAnyNameHasOne) {
  const std::set<QRgb> okabeIto = {0xE69F00, 0x56B4E9, 0x009E73, 0xF0E442, 0x0072B2, 0xD55E00, 0xCC79A7, 0x000000};
  std::set<QRgb> builds;
  for (const char* name : {"glibc-2.36", "jemalloc-5.3.0", "tcmalloc-2.10", "mimalloc-2.0.9", "tbbmalloc-2021.8"})
    builds.insert(ManagerColour(name).rgb() & 0xFFFFFF);
  EXPECT_EQ(builds.size(), 5u);
  for (QRgb colour : builds) EXPECT_EQ(okabeIto.count(colour), 1u) << std::hex << colour;
  // A family keeps its colour across versions; another name is stable and readable too.
  EXPECT_EQ(ManagerColour("jemalloc-5.2.1"), ManagerColour("jemalloc-5.3.0"));
  // Names outside the known families, including the empty one, must also land on a colour of the
  // same palette and get the same one on each call. They need not be distinct from each other.
  for (const char* name : {"A", "B", "my-allocator", ""}) {
    EXPECT_EQ(ManagerColour(name), ManagerColour(name));
    EXPECT_EQ(okabeIto.count(ManagerColour(name).rgb() & 0xFFFFFF), 1u) << name;
  }
}

TEST_F(GraphsFormTest, AnEmptyChartShowsNoAxesOfTheLastOne) {
  LoadExample();
  graphs->BuildChart();
  EXPECT_TRUE(graphs->ValueAxis->isVisible());
  EXPECT_TRUE(graphs->LabelAxis->isVisible());
  // Loads a file without rows after a chart was drawn. An axis has its own visible flag,
  // independent of whether the window is shown, so the checks work on a window that was never
  // opened.
  Load({});
  graphs->BuildChart();
  EXPECT_FALSE(graphs->ValueAxis->isVisible());
  EXPECT_FALSE(graphs->LabelAxis->isVisible());
  EXPECT_TRUE(graphs->ScoreChart->LabelItemsForTests().isEmpty());
  EXPECT_TRUE(graphs->Chart->chart()->legend()->isVisible());
}

TEST_F(GraphsFormTest, TheSelectorsListTwentyEntriesAtATimeAndTheirPopupsShowWholeEntries) {
  graphs->setFont(DesignedFont());
  LoadFourManagers();
  graphs->setWindowState(Qt::WindowNoState);
  graphs->show();
  graphs->resize(937, 718);
  QCoreApplication::processEvents();
  QComboBox* groups = graphs->cbBenchmarks;
  ASSERT_GT(groups->count(), 20);
  groups->showPopup();
  QCoreApplication::processEvents();
  const QAbstractItemView* list = groups->view();
  ASSERT_TRUE(list->isVisible());
  const int rowHeight = list->sizeHintForRow(0);
  // The popup must show twenty rows, with half a row of tolerance for frames and rounding.
  // Nineteen or twenty-one rows would be a full row off and fail.
  EXPECT_NEAR(list->viewport()->height(), 20 * rowHeight, rowHeight / 2.0);
  int widest = 0;
  for (int i = 0; i < groups->count(); ++i)
    widest = std::max(widest, QFontMetrics(list->font()).horizontalAdvance(groups->itemText(i)));
  EXPECT_GE(list->viewport()->width(), widest);
  groups->hidePopup();
  // The window too narrow for the group's whole name: its tool tip has it.
  Choose(groups, QStringLiteral("Categories: All Memory Access Speed"));
  EXPECT_EQ(groups->toolTip(), QStringLiteral("Categories: All Memory Access Speed"));
}

// ---- The selectors and the score calculation ----

TEST_F(GraphsFormTest, ACalculationRefillsTheSelectorsKeepsTheGroupPositionAndResetsTheManager) {
  LoadExample();
  EXPECT_EQ(graphs->cbBenchmarks->count(), GroupCount());
  EXPECT_EQ(graphs->cbBenchmarks->itemText(0), QStringLiteral("All"));
  EXPECT_EQ(graphs->cbBenchmarks->itemText(7 + CategoryCount),
            QString::fromStdString("Benchmark: " + BenchmarkRegistry[0]->GetBenchmarkName()));
  Choose(graphs->cbBenchmarks, QStringLiteral("Categories: All Realloc"));
  Choose(graphs->cbMemoryManager, QStringLiteral("B"));
  ASSERT_EQ(SetNames(*graphs), QStringList{"B"});
  Load({Row(ReallocBench, "A", 100, 1000), Row(ReallocBench, "B", 200, 3000), Row(ReallocBench, "C", 400, 1000)});
  EXPECT_EQ(graphs->cbBenchmarks->currentIndex(), 3);
  EXPECT_EQ(graphs->cbBenchmarks->count(), GroupCount());
  EXPECT_EQ(Items(graphs->cbMemoryManager), (QStringList{"All Memory Managers", "A", "B", "C"}));
  EXPECT_EQ(graphs->cbMemoryManager->currentIndex(), 0);
  // A selection from code fires nothing: the chart is the one built before.
  EXPECT_EQ(SetNames(*graphs), QStringList{"B"});
  // "Summary" is already selected, but a choice by the user rebuilds the chart even when the entry
  // stays the same. This rebuild picks up the new file and the manager selector that was reset.
  Choose(graphs->cbResultType, QStringLiteral("Summary"));
  EXPECT_EQ(SetNames(*graphs), (QStringList{"A", "B", "C"}));
  EXPECT_EQ(Labels(*graphs).value(0), QStringLiteral("Summary: Categories: All Realloc (Speed Score)"));
}

TEST_F(GraphsFormTest, NoSelectedGroupIsRememberedAsTheFirst) {
  LoadExample();
  // An index of -1 means that nothing is selected. Since the load restores the old position after
  // refilling, it must turn -1 into 0; otherwise the chart would be built without a valid group.
  graphs->cbBenchmarks->setCurrentIndex(-1);
  LoadExample();
  EXPECT_EQ(graphs->cbBenchmarks->currentIndex(), 0);
}

TEST_F(GraphsFormTest, AChoiceWithTheKeyboardRebuildsTheChart) {
  LoadExample();
  graphs->BuildChart();
  // A key press makes the combo box emit activated by itself, so this covers the real signal path
  // that Choose imitates. One step up from index 3 lands on the combined score alone.
  QTest::keyClick(graphs->cbResults, Qt::Key_Up);
  EXPECT_EQ(graphs->cbResults->currentIndex(), 2);
  EXPECT_EQ(Labels(*graphs), QStringList{"Summary: All"});
  ExpectValues(Sets(*graphs).value(1), {70.65});
}

TEST_F(GraphsFormTest, ARowThatCannotBeScoredIsLeftOutOfTheSelectors) {
  LoadExample();
  // The second row has "ten" where the ticks belong. B was a valid manager in the load before, so
  // its absence also shows that the selector is filled anew and not added to.
  Load({Row(ReallocBench, "A", 100, 1000), JoinDelimitedText({ReallocBench, "B", "ten", "1", "t"})});
  EXPECT_EQ(Items(graphs->cbMemoryManager), (QStringList{"All Memory Managers", "A"}));
}

// ---- Keys and closing ----

TEST_F(GraphsFormTest, EscapeInAnyControlClosesTheWindowAndOtherKeysDoNot) {
  LoadExample();
  for (QWidget* control : std::initializer_list<QWidget*>{graphs->cbResults, graphs->Chart->viewport(), graphs->bSaveResults}) {
    // Shown again on each pass, because the Escape of the pass before closed the window. The key
    // goes to a different control each time, so the window must catch Escape wherever the focus
    // is.
    graphs->show();
    QTest::keyClick(control, Qt::Key_A);
    QTest::keyClick(control, Qt::Key_Return);
    EXPECT_TRUE(graphs->isVisible()) << control->metaObject()->className();
    QTest::keyClick(control, Qt::Key_Escape);
    EXPECT_FALSE(graphs->isVisible()) << control->metaObject()->className();
  }
  // The letter typed into the result selector starts a search by first letter. No entry begins
  // with A, so the selection must still be the designed one.
  EXPECT_EQ(graphs->cbResults->currentIndex(), 3);
}

TEST_F(GraphsFormTest, ClosingOnlyHidesAndReopeningShowsTheLastSelections) {
  LoadExample();
  Choose(graphs->cbBenchmarks, QStringLiteral("Categories: All Single Thread"));
  Choose(graphs->cbResults, QStringLiteral("Memory Score"));
  Choose(graphs->cbResultType, QStringLiteral("Detail"));
  graphs->show();
  // A QPointer turns null when its object is destroyed. Asserting on it before using the window
  // again separates "hidden" from "deleted" without touching freed memory.
  QPointer<TfGraphs> alive(graphs.get());
  graphs->bbClose->click();
  QCoreApplication::processEvents();
  ASSERT_FALSE(alive.isNull());
  EXPECT_FALSE(graphs->isVisible());
  graphs->show();
  EXPECT_EQ(graphs->cbBenchmarks->currentText(), QStringLiteral("Categories: All Single Thread"));
  EXPECT_EQ(graphs->cbResults->currentText(), QStringLiteral("Memory Score"));
  EXPECT_EQ(graphs->cbResultType->currentText(), QStringLiteral("Detail"));
  // Reopened without BuildChart, so the bars are those drawn before the close. Memory alone is
  // shown, hence a single label without the kind.
  EXPECT_EQ(Labels(*graphs), QStringList{"ReallocMem benchmark"});
}

// ---- The saved score report ----

class GraphsFormSaveTest : public GraphsFormTest {
 protected:
  // Runs the Save button with the dialog answered by answer once it is open.
  void Save(std::function<void(QFileDialog*)> answer) {
    AnswerOpened(graphs->SaveDialog, [this] { graphs->bSaveResults->click(); }, answer);
  }
  // Runs "Save Chart…" likewise.
  void SaveChart(std::function<void(QFileDialog*)> answer) {
    AnswerOpened(graphs->ChartDialog, [this] { graphs->SaveChart->trigger(); }, answer);
  }
  // Opens dialog by open, answers it with answer, and expects it closed afterwards.
  void AnswerOpened(QFileDialog* dialog, const std::function<void()>& open,
                    const std::function<void(QFileDialog*)>& answer) {
    // The timer is set before the dialog is opened because open() returns only once the dialog is
    // closed. The timer fires inside the dialog's own event loop, where answer can act on it. The
    // function is captured by copy, so it does not depend on the caller's object.
    QTimer::singleShot(0, graphs.get(), [dialog, answer] {
      ASSERT_TRUE(dialog->isVisible());
      answer(dialog);
    });
    open();
    EXPECT_FALSE(dialog->isVisible());
  }
  static void Accept(QFileDialog* dialog, const std::string& path) {
    dialog->selectFile(QString::fromStdString(path));
    // accept is protected in QFileDialog, so it is called by name through the meta-object. This
    // takes the same path as the dialog's own button, including the checks that may refuse the
    // name.
    QMetaObject::invokeMethod(dialog, "accept");
  }
  // Answers a save (Save or SaveChart) with path, expects the dialog to refuse it and
  // stay open, then cancels; returns the warning it showed.
  template <class TSave>
  QString RefusedName(TSave save, const std::string& path) {
    QString warning;
    save([&](QFileDialog* dialog) {
      // Two event loops are nested here. Accept shows a warning box and blocks until it is closed,
      // so the timer that reads and closes the box has to be set beforehand. After that the dialog
      // must still be open, and reject() ends it so that the outer save can return.
      QTimer::singleShot(0, dialog, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        warning = box->text();
        box->accept();
      });
      Accept(dialog, path);
      EXPECT_TRUE(dialog->isVisible());
      dialog->reject();
    });
    return warning;
  }
};

TEST_F(GraphsFormSaveTest, SaveWritesTheScoreReportOfTheLastCalculationUnderTheDefaultName) {
  LoadExample();
  const std::string report = folder.File("DEVazezmarkResults.txt");
  Save([&](QFileDialog* dialog) {
    // Only the folder is changed; the proposed file name has to survive that, since the report is
    // then looked for under this name.
    dialog->setDirectory(QString::fromStdString(folder.Path()));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  const std::string text = ReadFile(report);
  TTextLines expected = ScoreReportText(graphs->ScoreModel, LocalNow());
  const std::string heading = "Quillbar MM Challenge Benchmark Results: ";
  // The first line carries the time of the save, which differs from the LocalNow() passed here, so
  // only its fixed beginning is compared. That line is then dropped from both texts and the
  // remainder must match exactly.
  ASSERT_EQ(text.compare(0, heading.size(), heading), 0) << text;
  // Everything after the date line.
  expected.erase(expected.begin());
  const std::string rest = text.substr(text.find("\r\n") + 2);
  EXPECT_EQ(rest, JoinTextLines(expected));
  EXPECT_NE(rest.find("  B           : Speed Score =  50.0, Memory Score =  91.3, Combined Score =  70.7"),
            std::string::npos);
}

TEST_F(GraphsFormSaveTest, CancellingWritesNothing) {
  LoadExample();
  Save([&](QFileDialog* dialog) {
    dialog->setDirectory(QString::fromStdString(folder.Path()));
    dialog->reject();
  });
  EXPECT_FALSE(FileExists(folder.File("DEVazezmarkResults.txt")));
}

TEST_F(GraphsFormSaveTest, AFolderThatDoesNotExistKeepsTheDialogOpen) {
  LoadExample();
  const std::string report = folder.File("no such folder/report.txt");
  // Save takes a std::function, while RefusedName expects something it can call with its own
  // lambda. The small generic wrapper lets the same helper serve both dialogs.
  const QString warning = RefusedName([this](auto answer) { Save(answer); }, report);
  EXPECT_TRUE(warning.contains(QStringLiteral("does not exist"))) << warning.toStdString();
  EXPECT_FALSE(FileExists(report));
}

TEST_F(GraphsFormSaveTest, SaveChartWritesTheWholeChartAsAPictureOrADrawingByTheEnding) {
  LoadFourManagers();
  Choose(graphs->cbResultType, QStringLiteral("Detail"));
  graphs->setWindowState(Qt::WindowNoState);
  graphs->show();
  graphs->resize(937, 718);
  QCoreApplication::processEvents();
  const QSize chartSize = graphs->ScoreChart->size().toSize();
  // The checks on the picture mean something only if the chart is higher than the view; otherwise
  // a copy of the visible part would have the same size as the whole.
  ASSERT_GT(chartSize.height(), graphs->Chart->viewport()->height());
  // Scrolled down: the file still holds the chart from its top, legend included.
  graphs->Chart->verticalScrollBar()->setValue(200);
  const std::string png = folder.File("chart.png");
  QString proposed;
  SaveChart([&](QFileDialog* dialog) {
    proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
    Accept(dialog, png);
  });
  // The name is put together from the three selections: group, kind and mode. The "&" of the
  // selector's entry becomes "and" in the file name.
  EXPECT_EQ(proposed, QStringLiteral("Scores - All - Speed, Memory and Combined Score - Detail.png"))
      << "named after what the chart shows";
  const QImage picture(QString::fromStdString(png));
  EXPECT_EQ(picture.size(), chartSize);
  // Writing the file must leave the user's scroll position alone, even though the whole chart was
  // drawn from its top.
  EXPECT_EQ(graphs->Chart->verticalScrollBar()->value(), 200);
  const std::string svg = folder.File("chart.svg");
  SaveChart([&](QFileDialog* dialog) {
    dialog->setFocus();  // the typed name is replaced only while it has no focus
    dialog->selectNameFilter(QStringLiteral("SVG drawing (*.svg)"));
    Accept(dialog, svg);
  });
  const std::string drawing = ReadFile(svg);
  EXPECT_NE(drawing.find("<svg"), std::string::npos);
  EXPECT_EQ(XmlError(svg), "");
  // Finding each caption between tags shows that the drawing holds real, searchable text and not
  // outlines. It also shows that a label is one piece: wrapped into two elements, it would not be
  // found.
  for (const char* text : {">Array Upsize 1 thread (Speed Score)</text>", ">tcmalloc-2.10</text>", ">100</text>"})
    EXPECT_NE(drawing.find(text), std::string::npos) << text;
  // The drop shadow is drawn again once the drawing is written.
  EXPECT_TRUE(graphs->ScoreChart->legend()->graphicsEffect()->isEnabled());
}

TEST_F(GraphsFormSaveTest, SaveChartRefusesAnotherEndingAndKeepsTheDialogOpen) {
  LoadExample();
  graphs->BuildChart();
  const std::string jpg = folder.File("chart.jpg");
  const QString warning = RefusedName([this](auto answer) { SaveChart(answer); }, jpg);
  EXPECT_TRUE(warning.contains(QStringLiteral(".png or .svg"))) << warning.toStdString();
  EXPECT_FALSE(FileExists(jpg));
  // Calls the writing function without the dialog. It must refuse the ending on its own and before
  // it creates the file, so other callers are covered as well.
  EXPECT_THROW(SaveChartFile(*graphs->ScoreChart, jpg), EQuillbarError);
  EXPECT_FALSE(FileExists(jpg));
}

// ---- The runs of one benchmark as a box plot ----

TEST_F(GraphsFormTest, RunsShowEachManagersSpreadBesideTheBarsOfOneBenchmark) {
  Load({Row(ReallocBench, "A", 100, 1000), Row(ReallocBench, "A", 140, 1200), Row(ReallocBench, "A", 120, 1100),
        Row(ReallocBench, "B", 200, 3000), Row("Linked-list container benchmark", "A", 5, 5)});
  // The window is shown because isVisible() of a child is false as long as its window is hidden,
  // which would make the checks for an absent chart pass for the wrong reason.
  graphs->show();
  graphs->BuildChart();
  EXPECT_FALSE(graphs->RunsChart->isVisible()) << "off until asked for";
  graphs->ShowRuns->setChecked(true);
  EXPECT_FALSE(graphs->RunsChart->isVisible()) << "a group of several benchmarks has no box plot";
  Choose(graphs->cbBenchmarks, QString::fromStdString("Benchmark: " + ReallocBench));
  ASSERT_TRUE(graphs->RunsChart->isVisible());
  const QList<QAbstractSeries*> series = graphs->RunsChart->chart()->series();
  ASSERT_EQ(series.size(), 1);
  const QList<QBoxSet*> boxes = static_cast<QBoxPlotSeries*>(series[0])->boxSets();
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[0]->label(), QStringLiteral("A (3)"));
  // The runs 100, 140 and 120 are written out of order, so they have to be sorted first. Between
  // three values the lower quartile lies half a step above the smallest, 100 + 20 / 2 = 110, and
  // the upper one half a step below the largest, 130.
  const double a[] = {100, 110, 120, 130, 140};  // min, lower quartile, median, upper quartile, max
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(boxes[0]->at(i), a[i]) << i;
  EXPECT_EQ(boxes[0]->brush().color(), ManagerColour("A"));
  EXPECT_EQ(boxes[1]->label(), QStringLiteral("B (1)"));
  // A single run still gets a box, with that run as its median, so a manager measured once does
  // not disappear from the comparison.
  EXPECT_DOUBLE_EQ(boxes[1]->at(QBoxSet::Median), 200);

  Choose(graphs->cbResults, QStringLiteral("Memory Score"));
  // The series is fetched again after each choice, because a rebuild may replace it and the
  // pointer taken before would then be stale. The box plot shows measured figures, not scores: A's
  // peaks 1000, 1100 and 1200 have the median 1100.
  const auto* memory = static_cast<QBoxPlotSeries*>(graphs->RunsChart->chart()->series().at(0));
  EXPECT_DOUBLE_EQ(memory->boxSets().at(0)->at(QBoxSet::Median), 1100);
  Choose(graphs->cbMemoryManager, QStringLiteral("B"));
  EXPECT_EQ(static_cast<QBoxPlotSeries*>(graphs->RunsChart->chart()->series().at(0))->boxSets().size(), 1);
  graphs->ShowRuns->setChecked(false);
  EXPECT_FALSE(graphs->RunsChart->isVisible());
}

// ---- Memory per live byte ----

// Rows with a resident figure: benchmark, manager, ticks, peak, time, resident.
std::string RowWithResident(const std::string& benchmark, const std::string& mm, int peak, int resident) {
  return JoinDelimitedText({benchmark, mm, "100", std::to_string(peak), "20260102 03:04:05.006", std::to_string(resident)});
}

// One manager's bars in the order of the chart's labels, the first benchmark at the top.
std::vector<double> BarValuesOf(const TLiveByteChart& chart, const QString& manager) {
  std::vector<double> values;
  for (const QBarSet* set : chart.Bars->barSets())
    if (set->label() == manager)
      for (int i = 0; i < set->count(); ++i) values.push_back(set->at(i));
  return values;
}

TEST_F(GraphsFormTest, MemoryPerLiveByteBarsPerManagerAndBenchmarkWithTheFloorAtOne) {
  Load({RowWithResident(ReallocBench, "A", 3072, 1024), RowWithResident(ReallocBench, "B", 6144, 2048),
        RowWithResident("Fragmentation Test", "A", 4096, 4096), RowWithResident("StringThreadTest", "B", 900, 900)});
  // The live byte counts lie in a file beside the results file, so the window needs the name of
  // the results file itself and not only the loaded scores.
  graphs->ResultsFileName = file;
  graphs->show();
  graphs->BuildChart();
  EXPECT_FALSE(graphs->PerLiveByteView->isVisible()) << "off until asked for";
  graphs->ShowPerLiveByte->setChecked(true);
  ASSERT_TRUE(graphs->PerLiveByteView->isVisible());
  EXPECT_EQ(graphs->PerLiveByteChart->Bars, nullptr) << "nothing counted yet";
  EXPECT_TRUE(ChartSubtitle(*graphs->PerLiveByteChart).contains(QStringLiteral("--live-bytes")));

  const std::string live = LiveBytesFileBeside(file);
  // 2 << 20 bytes are 2048 K, the divisor of the ratios below; 1000 bytes fall under the limit of
  // 1 MB and give no ratio. The fragmentation benchmark gets no count, so it must not appear among
  // the labels at all.
  StoreLiveBytes(live, ReallocBench, ProgramVersion(), {2 << 20, 0});
  StoreLiveBytes(live, "StringThreadTest", ProgramVersion(), {1000, 0});
  graphs->BuildChart();
  // The chart object stays the same over later rebuilds, so the reference can be kept. Its Bars
  // member is read anew each time, since it follows the current selection.
  const TLiveByteChart& chart = *graphs->PerLiveByteChart;
  ASSERT_NE(chart.Bars, nullptr);
  // All benchmarks: the two with live bytes, the small one marked.
  EXPECT_EQ(chart.Labels(), (QStringList{QString::fromStdString(ReallocBench),
                                         QStringLiteral("StringThreadTest (n/a: live peak under 1 MB)")}));
  const QList<QBarSet*> sets = chart.Bars->barSets();
  ASSERT_EQ(sets.size(), 2);
  EXPECT_EQ(sets[0]->label(), QStringLiteral("A"));
  EXPECT_EQ(sets[0]->color(), ManagerColour("A"));
  EXPECT_EQ(BarValuesOf(chart, QStringLiteral("A")), (std::vector<double>{1.5, 0}));  // 3072 K over 2048 K
  EXPECT_EQ(BarValuesOf(chart, QStringLiteral("B")), (std::vector<double>{3.0, 0}));  // n/a: no bar
  ASSERT_NE(chart.Floor, nullptr);
  // Two points with the same x draw a vertical line at 1, where a manager would use exactly as
  // much memory as the program has live.
  ASSERT_EQ(chart.Floor->count(), 2);
  EXPECT_DOUBLE_EQ(chart.Floor->at(0).x(), 1.0);
  EXPECT_DOUBLE_EQ(chart.Floor->at(1).x(), 1.0);
  EXPECT_GE(chart.ValueAxis->max(), 3.0);

  // The resident measure, one manager.
  graphs->cbMemoryMeasure->setCurrentIndex(1);
  // Setting the index from code does not count as a user's choice, so the handler is called
  // directly. The following choice of a manager then has to keep the new measure.
  graphs->MemoryMeasureChange();
  Choose(graphs->cbMemoryManager, QStringLiteral("A"));
  ASSERT_EQ(chart.Bars->barSets().size(), 1);
  EXPECT_EQ(BarValuesOf(chart, QStringLiteral("A")), (std::vector<double>{0.5, 0}));  // 1024 K resident over 2048 K
  EXPECT_EQ(ChartTitle(chart), QStringLiteral("Memory per live byte"));
  EXPECT_TRUE(ChartSubtitle(chart).contains(QString::fromLatin1(MemoryMeasureName(TMemoryMeasure::Resident))));
  graphs->ShowPerLiveByte->setChecked(false);
  EXPECT_FALSE(graphs->PerLiveByteView->isVisible());
}

// ---- The main window that owns it ----

TEST(GraphsFormOwner, TheMainWindowCreatesItHiddenAndItsScoresGoThroughItsModel) {
  TFormFolder folder;
  WriteLines(folder.Files().ResultsFile, {Row(ReallocBench, "A", 100, 1000), Row(ReallocBench, "B", 200, 3000)});
  auto form = NewForm(folder);
  ASSERT_NE(form->Graphs, nullptr);
  EXPECT_EQ(form->Graphs->parentWidget(), form.get());
  // The graphs window has the main window as its parent and is still a window of its own. The
  // parent gives it its lifetime: Qt destroys it together with the form, which the null QPointer
  // at the end confirms.
  EXPECT_TRUE(form->Graphs->isWindow());
  EXPECT_TRUE(form->Graphs->isHidden());
  EXPECT_EQ(form->Graphs->ScoreModel.MMNames, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Items(form->Graphs->cbMemoryManager), (QStringList{"All Memory Managers", "A", "B"}));
  EXPECT_TRUE(form->MemoScores->toPlainText().contains(QStringLiteral("  B           :   70.7")));
  QPointer<TfGraphs> graphs(form->Graphs);
  form.reset();
  EXPECT_TRUE(graphs.isNull());
}

TEST(GraphsFormOwner, ViewGraphsReloadsTheFileBuildsTheChartAndShowsTheWindow) {
  TFormFolder folder;
  auto form = NewForm(folder);
  // Written after the form was created, so the bars can come only from the reload that the button
  // performs.
  WriteLines(form->ResultsFile(), {Row(ReallocBench, "A", 100, 1000), Row(ReallocBench, "B", 200, 3000)});
  form->show();
  form->bGraph->click();
  TfGraphs& graphs = *form->Graphs;
  EXPECT_TRUE(graphs.isVisible());
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(graphs.isModal());
  EXPECT_EQ(SetNames(graphs), (QStringList{"A", "B"}));
  EXPECT_EQ(Labels(graphs).size(), 3);
  // A recalculation behind the chart refills the selectors but keeps the bars.
  WriteLines(form->ResultsFile(), {Row(ReallocBench, "A", 100, 1000), Row(ReallocBench, "B", 200, 3000),
                                   Row(ReallocBench, "C", 400, 1000)});
  // Recalculates while the graphs window is open. The selector then has four entries, "All Memory
  // Managers" and three names, but C gets bars only at the next click on the button.
  form->ShowScores();
  EXPECT_EQ(graphs.cbMemoryManager->count(), 4);
  EXPECT_EQ(SetNames(graphs), (QStringList{"A", "B"}));
  // Escape goes to a control of the graphs window and must close that window alone. It must not
  // reach the main window through the parent relation.
  QTest::keyClick(graphs.cbResultType, Qt::Key_Escape);
  EXPECT_FALSE(graphs.isVisible());
  EXPECT_TRUE(form->isVisible());
  form->bGraph->click();
  EXPECT_TRUE(graphs.isVisible());
  EXPECT_EQ(SetNames(graphs), (QStringList{"A", "B", "C"}));
  graphs.close();
}

TEST(GraphsFormOwner, ViewGraphsLeavesOutARowThatCannotBeScored) {
  TFormFolder folder;
  auto form = NewForm(folder);
  // "1x" begins with a digit, so a lenient conversion would read it as 1 and score the row. The
  // whole field has to be a number; the row is reported with its line number counted from one, and
  // the valid row after it is still scored.
  WriteLines(form->ResultsFile(), {JoinDelimitedText({ReallocBench, "A", "1x", "1000", "t"}),
                                   JoinDelimitedText({ReallocBench, "B", "10", "1000", "t"})});
  form->bGraph->click();
  EXPECT_TRUE(form->Graphs->isVisible());
  EXPECT_EQ(form->Graphs->ScoreModel.MMNames, std::vector<std::string>{"B"});
  EXPECT_EQ(form->Graphs->ScoreModel.LeftOutRows,
            std::vector<std::string>{"line 1: '1x' is not a valid integer value"});
}

}  // namespace
