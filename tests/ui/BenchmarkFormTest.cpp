// The main window on the offscreen platform: creation, the benchmark list and its
// menu, the run commands, the batch switches, the results list and its tool buttons,
// the scores, the validation display and the close handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QHeaderView>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QStyle>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "framework/BenchmarkChild.h"
#include "framework/BuildNames.h"
#include "results/DelimitedText.h"
#include "sysinfo/SystemInfoUnit.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "validation/ContractValidations.h"
#include "validation/ValidationChild.h"
#include "ui/ColumnChoiceMenu.h"
#include "ui/ComparisonPage.h"
#include "ui/FormWidgets.h"
#include "ui/DisplayFormats.h"
#include "ui/GraphsForm.h"
#include "ui/QuillbarApplication.h"
#include "ui/RenameMMForm.h"
#include "ui/RunProgress.h"
#include "validation/MMValidation.h"

namespace {

// How many benchmarks the list shows: the whole registry.
int CatalogueSize() { return static_cast<int>(BenchmarkRegistry.Length()); }

// Reads the bytes as they are, so that the tests can look for CR LF line ends. A file that cannot
// be opened gives an empty string, just as an empty file does, so a test that must tell the two
// apart has to ask Exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the whole file. The stream is a temporary, closed at the end of the statement, so the
// contents are written out for whatever reads the file next.
void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

bool Exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }

QColor Background(const QWidget* widget) { return widget->palette().color(QPalette::Base); }
// The background the application gives this kind of widget by default. Background equal to it
// tells that a colour set during a run has been taken back.
QColor NormalBackground(const QWidget* widget) { return QApplication::palette(widget).color(QPalette::Base); }

// Override cursors form a stack, so one restore may leave another in force; the loop goes on until
// none is left, and a busy cursor cannot leak into the next test.
void RestoreCursor() {
  while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
}

// ---- Creation ----

TEST(BenchmarkForm, ListShowsEveryRegisteredBenchmarkWithDefaultMarksAndFirstSelected) {
  // The registry is the measure here: row i of the list must show class i, with its index under
  // UserRole, its name, its category and its weights. The 46 marks are the default benchmarks, a
  // number that the menu test and the 'ran 1 of 46' of the scores share.
  TFormFolder folder;
  auto form = NewForm(folder);
  QTreeWidget* list = form->ListViewBenchmarks;
  ASSERT_EQ(list->topLevelItemCount(), CatalogueSize());
  EXPECT_EQ(CheckedCount(list), 46);
  for (int i = 0; i < CatalogueSize(); ++i) {
    const TBenchmarkClass& c = *BenchmarkRegistry[i];
    const QTreeWidgetItem* item = list->topLevelItem(i);
    EXPECT_EQ(item->checkState(0) == Qt::Checked, c.IsDefaultBenchmark()) << i;
    EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), i);
    EXPECT_EQ(item->text(0).toStdString(), c.GetBenchmarkName());
    EXPECT_EQ(item->text(1).toStdString(), CategoryNames[c.GetCategory()]);
    EXPECT_EQ(item->text(5).toStdString(), FormatGlobalWeight(GlobalWeights[i]));
    EXPECT_EQ(item->text(2).toStdString(), FormatGlobalWeight(c.GetSpeedWeight()));
    EXPECT_EQ(item->text(4).toStdString(), FormatGlobalWeight(c.GetRelativeWeight()));
  }
  EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
  EXPECT_TRUE(list->topLevelItem(0)->isSelected());
  // The text widget hands its lines back with a plain line feed, so the registry's CR LF pairs are
  // turned into the same before the two are compared.
  EXPECT_EQ(form->mBenchmarkDescription->toPlainText().toStdString(),
            QString::fromStdString(BenchmarkRegistry[0]->GetBenchmarkDescription())
                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                .toStdString());
  EXPECT_EQ(list->headerItem()->text(3), QStringLiteral("Mem Usage\nWeight"));
  EXPECT_GE(list->columnWidth(3), 60);
}

// The designed widths are the least: a name, a category or a caption wider than its
// column widens the column, and the window widens the list.
TEST(BenchmarkForm, EveryNameCategoryAndCaptionOfTheListIsShownWholeAndTheWindowWidens) {
  TFormFolder folder;
  auto form = NewForm(folder);
  QTreeWidget* list = form->ListViewBenchmarks;
  const int designed[] = {200, 150, 60, 60, 60, 60};
  for (int column = 0; column < 6; ++column) {
    EXPECT_GE(list->columnWidth(column), designed[column]) << column;
    // The header's size hint covers the caption, so this fails for a caption wider than its
    // designed column even if the names below it are short.
    EXPECT_GE(list->columnWidth(column), list->header()->sectionSizeHint(column)) << column;
  }
  // Room for the text beside the check box and the cell's margins.
  const QFontMetrics metrics(list->font());
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list->topLevelItem(i);
    EXPECT_GT(list->columnWidth(0), metrics.horizontalAdvance(item->text(0)) + 20) << i;
    EXPECT_GT(list->columnWidth(1), metrics.horizontalAdvance(item->text(1)) + 4) << i;
  }
  // The list gets its real width from the layout, which the window applies once it is shown; the
  // events are processed after the resize for the same reason. The whole 400 pixels must reach the
  // list.
  form->show();
  const int listWidth = list->width();
  form->resize(form->width() + 400, form->height());
  QCoreApplication::processEvents();
  EXPECT_EQ(list->width(), listWidth + 400);
}

TEST(BenchmarkForm, MemoryWeightIsTheRestOfTheSpeedWeight) {
  TFormFolder folder;
  auto form = NewForm(folder);
  for (int i = 0; i < CatalogueSize(); ++i) {
    const double speed = BenchmarkRegistry[i]->GetSpeedWeight();
    EXPECT_EQ(form->ListViewBenchmarks->topLevelItem(i)->text(3).toStdString(), FormatGlobalWeight(1.0 - speed));
  }
}

TEST(BenchmarkForm, WeightsFollowTheLocalesDecimalSeparator) {
  TFormFolder folder;
  EnsureTestApplication();
  // The weights are turned into text while the form is created, so the German locale has to be in
  // force before NewForm and can be put back right after it.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  auto form = NewForm(folder);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  int fractional = 0;
  for (int i = 0; i < CatalogueSize(); ++i) {
    const QString text = form->ListViewBenchmarks->topLevelItem(i)->text(5);
    EXPECT_FALSE(text.contains(u'.')) << text.toStdString();
    // The bool adds 0 or 1. A weight shown without a fraction has no separator under either
    // locale, so the test needs at least one comma to prove that the locale was used.
    fractional += text.contains(u',');
  }
  EXPECT_GT(fractional, 0);
}

TEST(BenchmarkForm, CreationSetsCaptionEnvironmentTabAndValidationCaptions) {
  TFormFolder folder;
  auto form = NewForm(folder);
  EXPECT_EQ(form->windowTitle().toStdString(), std::string("Quillbar MM challenge V&U ") + ProgramVersion() + " - " +
                                                   MMName + "   " + CompilerName);
  // The processor and system texts are gathered apart from the rest of the creation; read without
  // this wait, the memo could still lack its three lines.
  form->WaitForEnvironment();
  const QStringList environment = MemoLines(form->MemoCPU);
  ASSERT_EQ(environment.size(), 3);
  EXPECT_EQ(environment[0].toStdString(), ProcessorDescription());
  EXPECT_TRUE(environment[1].isEmpty());
  EXPECT_EQ(environment[2].toStdString(), OSDescription());
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetResults);
  EXPECT_EQ(form->ValidateButton->text(), QStringLiteral("&Validate")) << "no list has run yet";
  EXPECT_EQ(form->ExtraValidateButton->text(), QStringLiteral("E&xtra Validate"));
  EXPECT_FALSE(form->ValidationDone || form->ExtraValidationDone || form->BenchmarkEntryAdded);
  EXPECT_TRUE(form->MemoValidation->toPlainText().isEmpty());
  EXPECT_TRUE(form->bGraph->isEnabled());
}

TEST(BenchmarkForm, CaptionNamesTheDataFolderWhenItIsNotTheProgramsFolder) {
  // Two scratch folders: the executable stays in one, the results and the summary go to the other.
  // The caption gains its data part because the results file's folder differs from the
  // executable's.
  TFormFolder program, data;
  TBenchmarkFormFiles files = program.Files();
  files.ResultsFile = data.Path("DEVazez_test.csv");
  files.SummaryFile = data.Path("BVSummary_test.txt");
  EnsureTestApplication();
  TfBenchmark form({}, files);
  form.Pause = NoPause;
  form.BenchmarkChildCommand.clear();
  form.FormCreate();
  const std::string folder = std::filesystem::path(files.ResultsFile).parent_path().string();
  EXPECT_EQ(form.windowTitle().toStdString(), std::string("Quillbar MM challenge V&U ") + ProgramVersion() + " - " +
                                                  MMName + "   " + CompilerName + "   data: " + folder);
}

TEST(BenchmarkForm, TheDesignedControlsAndTabs) {
  TFormFolder folder;
  // With false as the last argument the form keeps what its design gave it: the caption has
  // neither version nor manager yet, unlike the one checked in
  // CreationSetsCaptionEnvironmentTabAndValidationCaptions. The width of 898 is also the base for
  // the numbers of the resize test.
  auto form = NewForm(folder, {}, false);
  EXPECT_EQ(form->size(), QSize(898, 600));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Quillbar MM challenge V&U"));
  const QStringList tabs{"Benchmark Results", "Validation Results", "Progress", "Scores", "Comparison", "Environment"};
  ASSERT_EQ(form->PageControl1->count(), tabs.size());
  for (int i = 0; i < tabs.size(); ++i) EXPECT_EQ(form->PageControl1->tabText(i), tabs[i]);
  const QStringList tools{"Copy to Clipboard", "Rename MM", "Delete results for MM", "Delete All Results"};
  const QToolButton* buttons[] = {form->ToolButtonCopyResults, form->bRenameMM, form->ToolButton1,
                                  form->ToolButtonDeleteResults};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(buttons[i]->text(), tools[i]);
    EXPECT_FALSE(buttons[i]->icon().isNull()) << i;
    EXPECT_EQ(buttons[i]->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  }
  QStringList menu;
  // A separator has no text of its own, so it is written as a dash to keep its place in the
  // comparison.
  for (const QAction* action : form->PopupMenuBenchmarks->actions())
    menu << (action->isSeparator() ? QStringLiteral("-") : action->text());
  EXPECT_EQ(menu, (QStringList{"Clear All Check Marks", "Check All Benchmarks", "-", "Check All Default Benchmarks"}));
  EXPECT_EQ(form->ListViewResults->headerItem()->text(4), QStringLiteral("Peak Addr Space (K)"));
  // Column 5 tells whether a row belongs to the current session. It stays in the list, where the
  // tests read its T or F, but hidden.
  EXPECT_TRUE(form->ListViewResults->isColumnHidden(5));
  // Either will do: the font asked for is marked as fixed pitch, or the font the system resolved
  // it to is.
  EXPECT_TRUE(form->mResults->font().fixedPitch() || QFontInfo(form->mResults->font()).fixedPitch());
}

TEST(BenchmarkForm, ResizingGrowsTheBenchmarksAndThePagesAndKeepsButtonsAtTheirEdges) {
  TFormFolder folder;
  auto form = NewForm(folder, {}, false);
  form->show();
  QCoreApplication::processEvents();
  // Positions are final once the pending events are handled and the layout has run, so both steps
  // come before the first measurement and again after the resize.
  form->centralWidget()->layout()->activate();
  // mapTo gives the widget's right edge in the window's coordinates, whatever boxes it is nested
  // in, so an equal gap before and after means that the button moved along with the window's edge.
  const auto rightGap = [&](const QWidget* w) { return form->width() - w->mapTo(form.get(), QPoint(w->width(), 0)).x(); };
  const auto bottomGap = [&](const QWidget* w) { return form->height() - w->mapTo(form.get(), QPoint(0, w->height())).y(); };
  const int groupWidth = form->GroupBoxBenchmarks->width();
  const int listHeight = form->ListViewBenchmarks->height();
  const QSize pages = form->PageControl1->size();
  const int closeRight = rightGap(form->bClose), closeBottom = bottomGap(form->bClose);
  const int runRight = rightGap(form->ExtraValidateButton);
  form->resize(1200, 800);
  QCoreApplication::processEvents();
  form->centralWidget()->layout()->activate();
  // 1200 less the designed 898 is 302, all of it for the group.
  EXPECT_EQ(form->GroupBoxBenchmarks->width(), groupWidth + 302);
  // The 200 pixels of height go to the list and the pages, both.
  const int listGrowth = form->ListViewBenchmarks->height() - listHeight;
  EXPECT_GT(listGrowth, 40);
  // What the list does not take of the 200 pixels must go to the pages: if the list grows by 90,
  // they grow by 110.
  EXPECT_EQ(form->PageControl1->size(), pages + QSize(302, 200 - listGrowth));
  EXPECT_EQ(rightGap(form->bClose), closeRight);
  EXPECT_EQ(bottomGap(form->bClose), closeBottom);
  EXPECT_EQ(rightGap(form->ExtraValidateButton), runRight);
}

// Every column of the benchmark list whole at the default size, without scrolling.
TEST(BenchmarkForm, TheDefaultSizeShowsEveryColumnOfTheBenchmarkList) {
  TFormFolder folder;
  auto form = NewForm(folder);
  form->show();
  QCoreApplication::processEvents();
  QTreeWidget* list = form->ListViewBenchmarks;
  QStringList widths;
  for (int column = 0; column < list->columnCount(); ++column) widths << QString::number(list->columnWidth(column));
  // The header's length is the sum of the columns' widths, and it has to fit the viewport, the
  // part of the list that shows rows. The widths are printed on failure to show which column is
  // too wide.
  EXPECT_LE(list->header()->length(), list->viewport()->width()) << widths.join(u' ').toStdString();
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}

// Every results-list column is wide enough for its caption, also one shown later from
// the header's menu.
TEST(BenchmarkForm, EveryResultsColumnShowsItsCaptionWhole) {
  TFormFolder folder;
  auto form = NewForm(folder);
  form->show();
  QCoreApplication::processEvents();
  QTreeWidget* list = form->ListViewResults;
  // A hidden column reports a width of 0, so all of them are shown before they are measured.
  for (int column = 0; column < list->columnCount(); ++column) list->setColumnHidden(column, false);
  const int margins = 2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list->header());
  for (int column = 0; column < list->columnCount(); ++column) {
    const QString caption = list->headerItem()->text(column);
    EXPECT_GE(list->columnWidth(column), list->header()->fontMetrics().horizontalAdvance(caption) + margins)
        << caption.toStdString();
  }
}

TEST(BenchmarkForm, MenusReachEveryCommandWithItsShortcut) {
  TFormFolder folder;
  auto form = NewForm(folder);
  struct TCase {
    QAction* Action;
    const char* Shortcut;
  };
  // The shortcuts are compared in Qt's portable text form, so the expected strings hold whatever
  // the desktop's language.
  for (const TCase& c : {TCase{form->MenuQuit, "Ctrl+Q"}, TCase{form->MenuRunSelected, "Ctrl+R"}, TCase{form->MenuStop, "Esc"},
                         TCase{form->MenuRunAllChecked, "Ctrl+Shift+R"}, TCase{form->MenuGraphs, "Ctrl+G"},
                         TCase{form->MenuSaveReport, "Ctrl+S"}})
    EXPECT_EQ(c.Action->shortcut().toString(), QString::fromLatin1(c.Shortcut)) << c.Action->text().toStdString();
  QStringList menus;
  for (const QAction* menu : form->menuBar()->actions()) menus << menu->text();
  EXPECT_EQ(menus, (QStringList{"&File", "&Run", "V&iew", "&Help"}));
  // A menu command presses its button, and does nothing while the button is disabled.
  TQuickClass quick;
  TRegistrySubstitute substitute(0, quick);  // the selected benchmark
  form->MenuRunSelected->trigger();
  EXPECT_EQ(form->ResultCount(), 1);
  form->bRunSelectedBenchmark->setEnabled(false);
  form->MenuRunSelected->trigger();
  EXPECT_EQ(form->ResultCount(), 1);
  const QString about = form->AboutText();
  for (const char* part : {MMName, CompilerName, qVersion()})
    EXPECT_TRUE(about.contains(QString::fromUtf8(part))) << part;
}

// Typing a name with blanks jumps to it and leaves every check mark as it was.
TEST(BenchmarkForm, TypingANameInTheBenchmarkListJumpsWithoutToggling) {
  TFormFolder folder;
  auto form = NewForm(folder);
  form->show();
  QTreeWidget* list = form->ListViewBenchmarks;
  list->setFocus();
  const int checked = CheckedCount(list);
  const QString name = QString::fromStdString(BenchmarkRegistry[5]->GetBenchmarkName());
  // A name without a blank would prove nothing here: it is the blank within the typed name that
  // could toggle a check box.
  ASSERT_TRUE(name.contains(u' '));
  QTest::keyClicks(list, name);
  EXPECT_EQ(CheckedCount(list), checked);
  EXPECT_EQ(list->currentItem(), list->topLevelItem(5));
  // A blank on its own still toggles the current item.
  QTest::qWait(QApplication::keyboardInputInterval() + 50);
  // The wait above outlasts the time in which keys are joined to one search text; sooner, this
  // blank would still be taken as part of the name.
  QTest::keyClick(list, Qt::Key_Space);
  // Item 5 may start checked or not, so the expected change is taken from its state after the key:
  // one more if it is now checked, one less if not.
  EXPECT_EQ(CheckedCount(list), checked + (list->topLevelItem(5)->checkState(0) == Qt::Checked ? 1 : -1));
}

TEST(BenchmarkForm, ExecutableCopyIsMadeOnceAndNotFromTheCopy) {
  TFormFolder folder;
  // The copy's name is the executable's, then the compiler's and the manager's, joined by
  // underscores. The copy is made during creation, so a form that is created and dropped at once
  // is enough.
  const std::string copyName = std::string("quillbar-vu-test_") + CompilerName + "_" + MMName;
  NewForm(folder);
  ASSERT_EQ(folder.FileNames(), (std::vector<std::string>{"quillbar-vu-test", copyName}));
  EXPECT_EQ(ReadFile(folder.Path(copyName)), ReadFile(folder.Path("quillbar-vu-test")));
  struct stat st;
  ASSERT_EQ(stat(folder.Path(copyName).c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);

  // Started as the copy: no further copy.
  EnsureTestApplication();
  TBenchmarkFormFiles files = folder.Files();
  // The path now ends in the suffix the copy would get. The second form must recognise this, or
  // the folder would gain a copy of the copy with the suffix twice.
  files.ExecutablePath = folder.Path(copyName);
  TfBenchmark fromCopy({}, files);
  fromCopy.FormCreate();
  EXPECT_EQ(folder.FileNames(), (std::vector<std::string>{"quillbar-vu-test", copyName}));

  // Started under the other name again: the copy is overwritten.
  WriteFile(folder.Path(copyName), "stale");
  // The stale text written before shows that an existing copy is replaced, not kept.
  NewForm(folder);
  EXPECT_EQ(ReadFile(folder.Path(copyName)), ReadFile(folder.Path("quillbar-vu-test")));
}

TEST(BenchmarkForm, AFailedCopyIsIgnored) {
  TFormFolder folder;
  EnsureTestApplication();
  TBenchmarkFormFiles files = folder.Files();
  // There is nothing to copy at this path. The creation must swallow the failure and still fill
  // the benchmark list.
  files.ExecutablePath = folder.Path("missing-executable");
  TfBenchmark form({}, files);
  form.Pause = NoPause;
  EXPECT_NO_THROW(form.FormCreate());
  EXPECT_EQ(form.ListViewBenchmarks->topLevelItemCount(), CatalogueSize());
}

// ---- The benchmark list and its menu ----

TEST(BenchmarkForm, MenuCommandsSetTheCheckMarks) {
  TFormFolder folder;
  auto form = NewForm(folder);
  QTreeWidget* list = form->ListViewBenchmarks;
  form->PopupClearAllCheckMarks->trigger();
  EXPECT_EQ(CheckedCount(list), 0);
  form->PopupSelectAllCheckMarks->trigger();
  EXPECT_EQ(CheckedCount(list), CatalogueSize());
  // One mark is taken off first, so the default command starts from a mixed list and has to take
  // marks off the other benchmarks as well as leave or set those of the default ones. Below it is
  // tried again from an empty list, with the same 46 as the outcome.
  list->topLevelItem(3)->setCheckState(0, Qt::Unchecked);
  form->PopupCheckAllDefaultBenchmarks->trigger();
  EXPECT_EQ(CheckedCount(list), 46);
  for (int i = 0; i < CatalogueSize(); ++i)
    EXPECT_EQ(list->topLevelItem(i)->checkState(0) == Qt::Checked, BenchmarkRegistry[i]->IsDefaultBenchmark()) << i;
  form->PopupClearAllCheckMarks->trigger();
  form->PopupCheckAllDefaultBenchmarks->trigger();
  EXPECT_EQ(CheckedCount(list), 46);
}

TEST(BenchmarkForm, SelectingShowsTheDescriptionAndDeselectingKeepsIt) {
  TQuickClass quick;
  // The substitute refers to quick and the form reads the registry, so the order of these locals
  // matters: they are destroyed in reverse, the form before the substitute and the substitute
  // before the class.
  TRegistrySubstitute substitute(5, quick);
  TFormFolder folder;
  auto form = NewForm(folder);
  form->ListViewBenchmarks->setCurrentItem(form->ListViewBenchmarks->topLevelItem(5));
  EXPECT_EQ(form->mBenchmarkDescription->toPlainText(), QStringLiteral("Allocates one block."));
  form->ListViewBenchmarks->clearSelection();
  EXPECT_EQ(form->mBenchmarkDescription->toPlainText(), QStringLiteral("Allocates one block."));
  // The handler is called by hand with the two pairs it must ignore: no item though selected, and
  // an item that is being deselected. Neither may replace or empty the description.
  form->ListViewBenchmarksSelectItem(nullptr, true);
  form->ListViewBenchmarksSelectItem(form->ListViewBenchmarks->topLevelItem(0), false);
  EXPECT_EQ(form->mBenchmarkDescription->toPlainText(), QStringLiteral("Allocates one block."));
}

// ---- The run commands ----

TEST(BenchmarkForm, RunSelectedWithNothingSelectedChangesNothing) {
  TFormFolder folder;
  auto form = NewForm(folder);
  // With nothing selected the command must end before it touches anything: no banner, no time, the
  // same page, and no busy cursor left over.
  form->ListViewBenchmarks->clearSelection();
  form->bRunSelectedBenchmark->click();
  EXPECT_TRUE(form->mResults->toPlainText().isEmpty());
  EXPECT_TRUE(form->RunTimeEdit->text().isEmpty());
  EXPECT_EQ(form->bRunSelectedBenchmark->text(), QStringLiteral("Run &Selected Benchmark"));
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetResults);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(folder.FileNames().size(), 2u);  // the executable and its copy only
}

TEST(BenchmarkForm, RunAllWithNoneCheckedWritesTheBannersAndTheSummary) {
  TFormFolder folder;
  auto form = NewForm(folder);
  form->PopupClearAllCheckMarks->trigger();
  form->bRunAllCheckedBenchmarks->click();
  EXPECT_EQ(MemoLines(form->mResults),
            (QStringList{"***Running All Checked Benchmarks***", "***All Checked Benchmarks Done***"}));
  EXPECT_EQ(form->ResultCount(), 0);
  EXPECT_FALSE(Exists(folder.Files().ResultsFile));
  // No benchmark ran, so there is no row and no results file, yet the summary is written. This
  // assertion comes before the read because ReadFile would give an empty string for a missing
  // summary.
  ASSERT_TRUE(Exists(folder.Files().SummaryFile));
  EXPECT_EQ(ReadFile(folder.Files().SummaryFile).rfind("Summary report for Memory Manager challenge ", 0), 0u);
  // A near-zero elapsed time on the 12-hour clock of en_US.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Benchmark Time: 12:00:0\\d AM$"))
                  .match(form->RunTimeEdit->text())
                  .hasMatch())
      << form->RunTimeEdit->text().toStdString();
  // The busy look of the run must be undone: the colour of the time field, the button's caption,
  // the cursor and the state of the window.
  EXPECT_EQ(Background(form->RunTimeEdit), NormalBackground(form->RunTimeEdit));
  EXPECT_EQ(form->bRunAllCheckedBenchmarks->text(), QStringLiteral("Run &All Checked Benchmarks"));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(form->isEnabled());
}

TEST(BenchmarkForm, ASkippedBenchmarkLeavesItsSkippedLine) {
  TUnrunnableClass unrunnable;
  // Benchmark 0 is the one selected after creation, so replacing that registry entry is enough for
  // the Run Selected button to reach the test class.
  TRegistrySubstitute substitute(0, unrunnable);
  TFormFolder folder;
  auto form = NewForm(folder);
  form->bRunSelectedBenchmark->click();
  EXPECT_EQ(MemoLines(form->mResults).last(), QStringLiteral("Unrunnable test bench: Skipped"));
  EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetProgress);
  EXPECT_EQ(form->ResultCount(), 0);
  EXPECT_FALSE(form->BenchmarkEntryAdded);
  // A skip is an ordinary end of the command: no row is added, but the summary and the time are
  // written as after a real run.
  EXPECT_TRUE(Exists(folder.Files().SummaryFile));
  EXPECT_TRUE(form->RunTimeEdit->text().startsWith(QStringLiteral("Benchmark Time: ")));
}

TEST(BenchmarkForm, RunSelectedRecordsTheRowSavesAndShowsTheScores) {
  TQuickClass quick;
  TRegistrySubstitute substitute(0, quick);
  TFormFolder folder;
  auto form = NewForm(folder);
  form->bRunSelectedBenchmark->click();
  const QStringList progress = MemoLines(form->mResults);
  ASSERT_EQ(progress.size(), 1);
  // The line is laid out in columns. 'Quick test bench' has 16 characters and is followed by 29
  // blanks, which pads the name to 45, then two more before MTicks. Mem ends in a tilde and three
  // blanks or in four blanks, so Res starts at the same place either way.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d Quick test bench {29}  MTicks = +\\d+    Mem = +\\d+(~   | {4})Res = +-?\\d+~?$"))
                  .match(progress[0])
                  .hasMatch())
      << progress[0].toStdString();
  ASSERT_EQ(form->ListViewResults->topLevelItemCount(), 1);
  const QTreeWidgetItem* row = form->ListViewResults->topLevelItem(0);
  EXPECT_EQ(row->text(0), QStringLiteral("Quick test bench"));
  EXPECT_EQ(row->text(1).toStdString(), ResultMMName);
  // T marks a row of this session; rows read back from a results file show F, as in the tests of
  // the results list.
  EXPECT_EQ(row->text(5), QStringLiteral("T"));
  EXPECT_TRUE(form->BenchmarkEntryAdded);
  const std::vector<std::string> saved = SplitTextLines(ReadFile(folder.Files().ResultsFile));
  ASSERT_EQ(saved.size(), 1u);
  // The saved line starts with the quoted name and a semicolon; rfind from 0 accepts a match at
  // the very start and nowhere else.
  EXPECT_EQ(saved[0].rfind("\"Quick test bench\";", 0), 0u);
  const QString scores = form->MemoScores->toPlainText();
  EXPECT_TRUE(scores.startsWith(QStringLiteral("Combined Score: (Scaled so that the winner = 100%)")));
  EXPECT_TRUE(scores.contains(QString::fromUtf8(ResultMMName)));
  // The summary repeats the Scores tab after its header lines.
  const std::string summary = ReadFile(folder.Files().SummaryFile);
  // The summary ends its lines in CR LF, unlike the text of the Scores tab, and sets the scores
  // off by empty lines.
  EXPECT_NE(summary.find("\r\n\r\n\r\nCombined Score"), std::string::npos);
  EXPECT_EQ(form->bRunSelectedBenchmark->text(), QStringLiteral("Run &Selected Benchmark"));
}

TEST(BenchmarkForm, RunAllRunsTheCheckedOnesInOrderAndPausesAfterEach) {
  TQuickClass quick;
  TUnrunnableClass unrunnable;
  // Rows 0 and 2 get the test classes, and row 1 is left unchecked between them, which shows that
  // the marks decide what runs.
  TRegistrySubstitute first(0, quick), second(2, unrunnable);
  TFormFolder folder;
  auto form = NewForm(folder);
  form->PopupClearAllCheckMarks->trigger();
  form->ListViewBenchmarks->topLevelItem(0)->setCheckState(0, Qt::Checked);
  form->ListViewBenchmarks->topLevelItem(2)->setCheckState(0, Qt::Checked);
  std::vector<std::uint32_t> pauses;
  // The form waits through this function, so the test can record the requested times instead of
  // spending them.
  form->Pause = [&](std::uint32_t ms) { pauses.push_back(ms); };
  form->bRunAllCheckedBenchmarks->click();
  EXPECT_EQ(pauses, (std::vector<std::uint32_t>{1000, 1000})) << "one second after each, the skipped one included";
  const QStringList progress = MemoLines(form->mResults);
  ASSERT_EQ(progress.size(), 4);
  EXPECT_EQ(progress[0], QStringLiteral("***Running All Checked Benchmarks***"));
  EXPECT_TRUE(progress[1].contains(QStringLiteral("Quick test bench")));
  EXPECT_EQ(progress[2], QStringLiteral("Unrunnable test bench: Skipped"));
  EXPECT_EQ(progress[3], QStringLiteral("***All Checked Benchmarks Done***"));
  EXPECT_EQ(form->ResultCount(), 1);
  // The current item follows the run, so the last checked benchmark is left current even though it
  // was skipped.
  EXPECT_EQ(form->ListViewBenchmarks->currentItem(), form->ListViewBenchmarks->topLevelItem(2));
  EXPECT_TRUE(Exists(folder.Files().ResultsFile));
}

TEST(BenchmarkForm, RunsPerBenchmarkRepeatsEveryRunCommand) {
  TQuickClass quick;
  TUnrunnableClass unrunnable;
  TRegistrySubstitute first(0, quick), second(2, unrunnable);
  TFormFolder folder;
  auto form = NewForm(folder);
  EXPECT_EQ(form->RunsPerBenchmarkEdit->value(), 1);
  std::vector<std::uint32_t> pauses;
  form->Pause = [&](std::uint32_t ms) { pauses.push_back(ms); };
  // The two commands count pauses differently: three runs of the selected benchmark give two,
  // while two benchmarks run twice by Run All give four, one after each run with the skipped ones
  // included.
  form->RunsPerBenchmarkEdit->setValue(3);
  form->bRunSelectedBenchmark->click();
  EXPECT_EQ(form->ResultCount(), 3);
  EXPECT_EQ(pauses, (std::vector<std::uint32_t>{1000, 1000})) << "a second between runs, none after the last";
  pauses.clear();
  EXPECT_EQ(SplitTextLines(ReadFile(folder.Files().ResultsFile)).size(), 3u) << "each run is its own row";

  form->RunsPerBenchmarkEdit->setValue(2);
  form->PopupClearAllCheckMarks->trigger();
  form->ListViewBenchmarks->topLevelItem(0)->setCheckState(0, Qt::Checked);
  form->ListViewBenchmarks->topLevelItem(2)->setCheckState(0, Qt::Checked);
  form->mResults->clear();
  form->bRunAllCheckedBenchmarks->click();
  const QStringList progress = MemoLines(form->mResults);
  // Two banners and one line for each of the four runs; a skipped benchmark is tried, and
  // reported, as many times as it would have run.
  ASSERT_EQ(progress.size(), 6);
  EXPECT_TRUE(progress[1].contains(QStringLiteral("Quick test bench")));
  EXPECT_TRUE(progress[2].contains(QStringLiteral("Quick test bench")));
  EXPECT_EQ(progress[3], QStringLiteral("Unrunnable test bench: Skipped"));
  EXPECT_EQ(progress[4], QStringLiteral("Unrunnable test bench: Skipped"));
  // Three rows from Run Selected and two from this command; the skipped runs add none.
  EXPECT_EQ(form->ResultCount(), 5);
  EXPECT_EQ(pauses, std::vector<std::uint32_t>(4, 1000)) << "a second after each run";
}

TEST(BenchmarkForm, AnErrorEndsOnlyItsBenchmarkAndTheCommandFinishes) {
  TQuickClass quick;
  TFailingClass failing;
  // The failing class comes first, so a row for the other one proves that the command went on
  // after the error.
  TRegistrySubstitute first(0, failing), second(1, quick);
  TFormFolder folder;
  auto form = NewForm(folder);
  form->PopupClearAllCheckMarks->trigger();
  form->ListViewBenchmarks->topLevelItem(0)->setCheckState(0, Qt::Checked);
  form->ListViewBenchmarks->topLevelItem(1)->setCheckState(0, Qt::Checked);
  // The last reported error belongs to the application and may date from an earlier test, so it is
  // compared with its value before the run, not with an empty text.
  const QString errorBefore = TQuillbarApplication::LastReportedError();
  form->bRunAllCheckedBenchmarks->click();
  EXPECT_EQ(TQuillbarApplication::LastReportedError(), errorBefore);  // nothing reached the handler
  const QStringList progress = MemoLines(form->mResults);
  ASSERT_EQ(progress.size(), 4);
  // The failure in red, with the setting that raises the budget.
  EXPECT_TRUE(progress[1].startsWith(QStringLiteral("Failing test bench: Out of memory under the ")));
  EXPECT_TRUE(progress[1].endsWith(QStringLiteral(" GiB budget: QUILLBAR_ADDRESS_SPACE raises it")))
      << progress[1].toStdString();
  // Each memo line is a text block of its own, so block 1 is the line in progress[1]. The colour
  // is read from its first fragment; block 2, the benchmark that ran, must not have taken over the
  // red.
  const QTextBlock failed = form->mResults->document()->findBlockByNumber(1);
  EXPECT_EQ(failed.begin().fragment().charFormat().foreground().color(), QColor(200, 0, 0));
  const QTextBlock ran = form->mResults->document()->findBlockByNumber(2);
  EXPECT_NE(ran.begin().fragment().charFormat().foreground().color(), QColor(200, 0, 0));
  EXPECT_TRUE(progress[2].contains(QStringLiteral("Quick test bench"))) << progress[2].toStdString();
  EXPECT_EQ(progress[3], QStringLiteral("***All Checked Benchmarks Done***"));
  EXPECT_EQ(form->FailedBenchmarks, 1);
  EXPECT_EQ(form->ResultCount(), 1);  // the next benchmark ran
  EXPECT_TRUE(Exists(folder.Files().ResultsFile));
  EXPECT_TRUE(Exists(folder.Files().SummaryFile));
  // The busy state is restored as after a clean run.
  EXPECT_TRUE(form->RunTimeEdit->text().startsWith(QStringLiteral("Benchmark Time: ")));
  EXPECT_EQ(Background(form->RunTimeEdit), NormalBackground(form->RunTimeEdit));
  EXPECT_EQ(form->bRunAllCheckedBenchmarks->text(), QStringLiteral("Run &All Checked Benchmarks"));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // Run Selected likewise.
  form->ListViewBenchmarks->setCurrentItem(form->ListViewBenchmarks->topLevelItem(0));
  form->bRunSelectedBenchmark->click();
  EXPECT_TRUE(MemoLines(form->mResults).last().startsWith(QStringLiteral("Failing test bench: Out of memory under")));
  EXPECT_EQ(form->bRunSelectedBenchmark->text(), QStringLiteral("Run &Selected Benchmark"));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // If the check above found a busy cursor, it is removed here, so later tests start without one.
  RestoreCursor();
}

// Each benchmark runs in a child of the executable: a class that only this process
// knows is unknown there, and the real one is measured and recorded.
TEST(BenchmarkForm, BenchmarksRunInChildProcessesOfTheExecutable) {
  TQuickClass quick;
  TRegistrySubstitute substitute(0, quick);
  TFormFolder folder;
  auto form = NewForm(folder);
  // From here on the benchmarks go to child processes of the real glibc program, which has its own
  // registry and does not see this test's substitute.
  form->BenchmarkChildCommand = {BinPath("quillbar-vu-glibc"), BenchmarkChildOption};
  const NativeInt real = FindBenchmarkByName("Small upsize benchmark");
  // Greater than 0 and not just found: entry 0 holds the substitute, so the real benchmark has to
  // be another row.
  ASSERT_GT(real, 0);
  form->PopupClearAllCheckMarks->trigger();
  form->ListViewBenchmarks->topLevelItem(0)->setCheckState(0, Qt::Checked);
  form->ListViewBenchmarks->topLevelItem(static_cast<int>(real))->setCheckState(0, Qt::Checked);
  form->bRunAllCheckedBenchmarks->click();
  const QStringList progress = MemoLines(form->mResults);
  ASSERT_EQ(progress.size(), 4);
  // The child does not know this name and ends without a result. That counts as one failed
  // benchmark, and the next one still gets its run.
  EXPECT_EQ(progress[1], QStringLiteral("Quick test bench: ended with exit code 2 without a result"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("Small upsize benchmark +MTicks = +\\d+    Mem = +\\d+(~   | {4})Res = +\\d+~?$"))
                  .match(progress[2])
                  .hasMatch())
      << progress[2].toStdString();
  EXPECT_EQ(form->FailedBenchmarks, 1);
  ASSERT_EQ(form->ResultCount(), 1);
  // The row keeps the resident size as text, hence the conversion. A value above 0 shows that the
  // child's measurement came back to this window.
  EXPECT_GT(std::stoll(form->Results.Row(0).Resident), 0);
}

TEST(BenchmarkForm, ResultsThatCannotBeWrittenRefuseTheRunBeforeItsFirstBenchmark) {
  TQuickClass quick;
  TRegistrySubstitute substitute(0, quick);
  TFormFolder folder;
  TBenchmarkFormFiles files = folder.Files();
  // This folder does not exist, so no row could be saved after a run. The command has to find that
  // out beforehand, while nothing has been measured yet.
  files.ResultsFile = folder.Path("missing-folder/results.csv");
  EnsureTestApplication();
  TfBenchmark form({}, files);
  form.Pause = NoPause;
  form.FormCreate();
  form.bRunAllCheckedBenchmarks->click();
  EXPECT_TRUE(TQuillbarApplication::LastReportedError().startsWith(
      QStringLiteral("The results cannot be recorded: Cannot write into the folder ")))
      << TQuillbarApplication::LastReportedError().toStdString();
  // Not even the opening banner is written, and the button has its usual caption, so the refused
  // command leaves no trace of a run in the window.
  EXPECT_TRUE(MemoLines(form.mResults).isEmpty());
  EXPECT_EQ(form.bRunAllCheckedBenchmarks->text(), QStringLiteral("Run &All Checked Benchmarks"));
}

TEST(BenchmarkForm, InBatchModeProgressLinesAlsoGoToStandardOutput) {
  TUnrunnableClass unrunnable;
  TRegistrySubstitute substitute(0, unrunnable);
  TFormFolder folder;
  auto form = NewForm(folder);
  form->PopupClearAllCheckMarks->trigger();
  form->ListViewBenchmarks->topLevelItem(0)->setCheckState(0, Qt::Checked);
  // Batch mode is set after creation and takes effect on the next command, so it can be switched
  // off again below to show that the same run then prints nothing.
  form->BatchMode = true;
  testing::internal::CaptureStdout();
  form->bRunAllCheckedBenchmarks->click();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("***Running All Checked Benchmarks***\n"), std::string::npos) << out;
  // In the memo the running line gives way to the outcome, as the four lines of the Run All test
  // show; standard output cannot take a line back, so it holds both.
  EXPECT_NE(out.find(" Running Benchmark: Unrunnable test bench...\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nUnrunnable test bench: Skipped\n"), std::string::npos) << out;
  EXPECT_NE(out.find("***All Checked Benchmarks Done***\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Benchmark Time: "), std::string::npos) << out;

  form->BatchMode = false;
  testing::internal::CaptureStdout();
  form->bRunAllCheckedBenchmarks->click();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// ---- The results list and its tool buttons ----

class BenchmarkFormResults : public testing::Test {
 protected:
  // The file has to exist before NewForm, which loads it on creation. Its three rows are in a
  // short form of five fields: benchmark, manager, MTicks, address space in K and time. MMOne has
  // run both benchmarks, MMTwo just the second, and the tests below count on this order.
  void SetUp() override {
    a_ = BenchmarkRegistry[0]->GetBenchmarkName();
    b_ = BenchmarkRegistry[1]->GetBenchmarkName();
    WriteFile(folder_.Files().ResultsFile, "\"" + a_ + "\";MMOne;100;2000;\"20240101 10:00:00.000\"\r\n\"" + b_ +
                                               "\";MMTwo;50;1000;\"20240101 10:01:00.000\"\r\n\"" + b_ +
                                               "\";MMOne;80;1500;\"20240101 10:02:00.000\"\r\n");
    form_ = NewForm(folder_);
  }

  // The texts of one column from the top row down, in the order shown, which is the file's order
  // until a header sorts the list.
  QStringList Column(int column) const {
    QStringList texts;
    for (int i = 0; i < form_->ListViewResults->topLevelItemCount(); ++i)
      texts << form_->ListViewResults->topLevelItem(i)->text(column);
    return texts;
  }
  // Making a row current also selects it, and the rename and delete buttons act on the selection.
  void SelectRow(int row) { form_->ListViewResults->setCurrentItem(form_->ListViewResults->topLevelItem(row)); }
  std::vector<std::string> FileLines() const { return SplitTextLines(ReadFile(folder_.Files().ResultsFile)); }

  // Answers the rename dialog once it is shown; returns the name it showed.
  std::shared_ptr<QString> AnswerRenameDialog(const QString& newName, QDialogButtonBox::StandardButton button) {
    // Shared, since the timer's function runs after this one has returned. The starting text stays
    // if no dialog comes up, which is how a test can tell.
    auto shown = std::make_shared<QString>(QStringLiteral("(no dialog)"));
    // The helper has to be called before the click: the rename dialog blocks inside click() and
    // runs its own event loop, where this timer fires and finds the dialog as the active modal
    // widget. Called afterwards, it would come too late.
    QTimer::singleShot(0, [=] {
      auto* dialog = qobject_cast<TfRenameMM*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      *shown = dialog->eMMName->text();
      dialog->eMMName->setText(newName);
      dialog->Buttons->button(button)->click();
    });
    // Never leave a test waiting on a dialog that was not answered.
    QTimer::singleShot(5000, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    return shown;
  }

  // The form works on this folder's files and is declared after it, so it is destroyed first.
  TFormFolder folder_;
  std::unique_ptr<TfBenchmark> form_;
  std::string a_, b_;
};

TEST_F(BenchmarkFormResults, ReloadShowsTheFileSelectsTheFirstRowAndSizesTheColumns) {
  EXPECT_EQ(Column(1), (QStringList{"MMOne", "MMTwo", "MMOne"}));
  EXPECT_EQ(Column(5), (QStringList{"F", "F", "F"}));
  EXPECT_EQ(Column(3), (QStringList{"100", "50", "80"}));
  EXPECT_EQ(form_->ListViewResults->currentItem(), form_->ListViewResults->topLevelItem(0));
  EXPECT_EQ(form_->ListViewResults->columnWidth(4), 120);
  EXPECT_TRUE(form_->ListViewResults->isColumnHidden(5));
  // The alignment may also carry a vertical part, so it is masked before the comparison.
  EXPECT_EQ(form_->ListViewResults->topLevelItem(0)->textAlignment(3) & Qt::AlignRight, Qt::AlignRight);
  EXPECT_GE(form_->ListViewResults->columnWidth(0),
            form_->ListViewResults->fontMetrics().horizontalAdvance(QString::fromStdString(b_)));
  const QString scores = form_->MemoScores->toPlainText();
  EXPECT_TRUE(scores.contains(QStringLiteral("  MMOne       : ")));
  EXPECT_TRUE(scores.contains(QStringLiteral("  MMTwo       : ")));
}

TEST_F(BenchmarkFormResults, TheHeadersMenuHidesAndShowsColumnsButNeverTheNames) {
  TColumnChoiceMenu& menu = *form_->ResultColumnsMenu;
  // The benchmark, the manager and the session mark have no entry in the menu, which is why it has
  // three entries fewer than the list has columns.
  for (int fixed : {0, 1, 5}) EXPECT_EQ(menu.ColumnAction(fixed), nullptr) << fixed;
  // The list begins with seven columns of its own, up to Peak Resident; the row fields follow from
  // column 7 on in the order of their constants.
  const int idle = 7 + rfResidentAfterIdleKB, kind = 7 + rfPeakKind;
  ASSERT_NE(menu.ColumnAction(idle), nullptr);
  EXPECT_EQ(menu.ColumnAction(idle)->text(), QStringLiteral("Resident after Idle (K)"));
  EXPECT_EQ(menu.actions().size(), ResultColumnCount - 3);
  // The entries show the columns as they are when the menu opens.
  emit menu.aboutToShow();
  EXPECT_TRUE(menu.ColumnAction(idle)->isChecked());
  EXPECT_FALSE(menu.ColumnAction(kind)->isChecked());  // hidden as designed
  menu.ColumnAction(idle)->trigger();
  EXPECT_TRUE(form_->ListViewResults->isColumnHidden(idle));
  menu.ColumnAction(kind)->trigger();
  EXPECT_FALSE(form_->ListViewResults->isColumnHidden(kind));
  EXPECT_GT(form_->ListViewResults->columnWidth(kind), 0);
  // A reload keeps what the person chose; the copy still holds every column.
  form_->Results.ReloadResults();
  EXPECT_TRUE(form_->ListViewResults->isColumnHidden(idle));
  EXPECT_FALSE(form_->ListViewResults->isColumnHidden(kind));
  form_->ToolButtonCopyResults->click();
  EXPECT_NE(QGuiApplication::clipboard()->text().indexOf(QStringLiteral("Resident after Idle (K)")), -1);
  // The menu takes its marks from the list when it opens, so the signal is sent once more by hand
  // before the mark of the hidden column is looked at.
  emit menu.aboutToShow();
  EXPECT_FALSE(menu.ColumnAction(idle)->isChecked());
}

TEST_F(BenchmarkFormResults, CopyToClipboardPutsTheListAsTabSeparatedText) {
  form_->ToolButtonCopyResults->click();
  const std::string text = QGuiApplication::clipboard()->text().toStdString();
  EXPECT_EQ(text, form_->Results.CopyResultsText());
  EXPECT_EQ(text.rfind("Benchmark\tMemory Manager\tTime Ran\tTicks (M)\tPeak Addr Space (K)\tCurrentSession\t"
                       "Peak Resident (K)\tPeak Kind\t",
                       0),
            0u);
  // A row of the short form still fills the whole width: after the F comes an empty Peak Resident,
  // then one tab for each row field, all of them empty.
  EXPECT_NE(text.find(b_ + "\tMMTwo\t20240101 10:01:00.000\t50\t1000\tF\t" + std::string(RowFieldCount, '\t') + "\r\n"),
            std::string::npos);
}

TEST_F(BenchmarkFormResults, DeleteResultsForMMRemovesEveryRowOfTheSelectedManager) {
  // Row 2 is the second of MMOne's two rows; the command takes the manager's name from it and
  // removes row 0 as well.
  SelectRow(2);
  form_->ToolButton1->click();
  EXPECT_EQ(Column(1), QStringList{"MMTwo"});
  EXPECT_EQ(FileLines().size(), 1u);
  EXPECT_FALSE(form_->MemoScores->toPlainText().contains(QStringLiteral("MMOne")));
}

// A click on a header sorts, numbers as numbers; the commands still act on the row shown.
TEST_F(BenchmarkFormResults, AHeaderClickSortsAndTheSelectedRowStaysItsOwn) {
  form_->ListViewResults->header()->setSortIndicator(3, Qt::AscendingOrder);
  // As text, 100 would come before 50 and 80, so this order shows that the values are compared as
  // numbers.
  EXPECT_EQ(Column(3), (QStringList{"50", "80", "100"}));
  form_->ListViewResults->header()->setSortIndicator(3, Qt::DescendingOrder);
  EXPECT_EQ(Column(3), (QStringList{"100", "80", "50"}));
  SelectRow(2);  // MMTwo's row, the last of the file but the first shown
  form_->ToolButton1->click();
  // Row 2 in the order shown has 50 ticks and is MMTwo's, while row 2 of the file is MMOne's. Had
  // the command taken the one position for the other, MMTwo's row would be the one left.
  EXPECT_EQ(Column(1), (QStringList{"MMOne", "MMOne"}));
}

// ---- The results list's times ----

// The default locale, which the window reads, for the object's lifetime; then en_US again.
class TDefaultLocale {
 public:
  explicit TDefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
  // Runs on each way out of the test, a failed assertion included, so the tests after it find
  // en_US again; some of them expect its 12-hour clock.
  ~TDefaultLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  // A copy would set the locale back when it is destroyed, while the original still has to keep
  // its own in force.
  TDefaultLocale(const TDefaultLocale&) = delete;
  TDefaultLocale& operator=(const TDefaultLocale&) = delete;
};

class BenchmarkFormTimeRan : public testing::Test {
 protected:
  // No form is made here, unlike in BenchmarkFormResults: each test writes its own file first and
  // then creates the form under the locale it has set.
  BenchmarkFormTimeRan() {
    EnsureTestApplication();
    a_ = BenchmarkRegistry[0]->GetBenchmarkName();
    b_ = BenchmarkRegistry[1]->GetBenchmarkName();
  }
  static std::string Line(const std::string& benchmark, const std::string& manager, const std::string& timeRan) {
    // One line in the short form of five fields, with the same 100 MTicks and 2000 K each time, so
    // that rows differ in benchmark, manager and time alone. It ends in CR LF as the saved file
    // does, which lets a test compare the whole file with joined lines.
    return "\"" + benchmark + "\";" + manager + ";100;2000;\"" + timeRan + "\"\r\n";
  }
  // With the display role this gives the time as shown, with the tool tip role the text as stored,
  // so a test can check the format and the value apart.
  static QStringList Column(const TfBenchmark& form, int column, int role = Qt::DisplayRole) {
    QStringList texts;
    for (int i = 0; i < form.ListViewResults->topLevelItemCount(); ++i)
      texts << form.ListViewResults->topLevelItem(i)->data(column, role).toString();
    return texts;
  }
  std::string ResultsFile() const { return folder_.Files().ResultsFile; }

  const QLocale germany_{QLocale::German, QLocale::Germany};
  const QLocale unitedStates_{QLocale::English, QLocale::UnitedStates};
  TFormFolder folder_;
  std::string a_, b_;
};

TEST_F(BenchmarkFormTimeRan, ShownInTheUsersLocaleWhileTheCopyAndTheFileKeepTheStoredText) {
  // One time that can be read, a text that is none, and a date with month 13, which has the right
  // shape but names no day. The last two must come through unchanged.
  const std::string file = Line(a_, "MMOne", "20270104 10:00:00.000") + Line(a_, "MMTwo", "not a time") +
                           Line(b_, "MMOne", "20271304 10:00:00.000");
  WriteFile(ResultsFile(), file);
  QStringList shown[2];
  for (int i = 0; i < 2; ++i) {
    const QLocale& locale = i == 0 ? germany_ : unitedStates_;
    // Has to be in force while the form is created, since the times are formatted then, and ends
    // with each pass of the loop.
    TDefaultLocale inForce(locale);
    auto form = NewForm(folder_);
    shown[i] = Column(*form, 2);
    ASSERT_EQ(shown[i].size(), 3);
    EXPECT_TRUE(shown[i][0].startsWith(locale.toString(QDate(2027, 1, 4), QLocale::ShortFormat) + u' '))
        << shown[i][0].toStdString();
    EXPECT_EQ(shown[i].mid(1), (QStringList{"not a time", "20271304 10:00:00.000"})) << "no time: shown as stored";
    EXPECT_EQ(Column(*form, 2, Qt::ToolTipRole),
              (QStringList{"20270104 10:00:00.000", "not a time", "20271304 10:00:00.000"}));
    form->ToolButtonCopyResults->click();
    const std::string copied = QGuiApplication::clipboard()->text().toStdString();
    // The line end before the name ties the match to the start of a row. The stored time is copied
    // with its milliseconds, and the next check makes sure that the shown one is nowhere in the
    // text.
    EXPECT_NE(copied.find("\r\n" + a_ + "\tMMOne\t20270104 10:00:00.000\t100\t2000\tF\t"), std::string::npos) << copied;
    EXPECT_EQ(copied.find(shown[i][0].toStdString()), std::string::npos) << copied;
    EXPECT_EQ(ReadFile(ResultsFile()), file);
  }
  EXPECT_EQ(shown[0][0], QStringLiteral("04.01.27 10:00:00"));
  EXPECT_EQ(shown[1][0], QStringLiteral("1/4/27 10:00:00 AM"));
  // A rename writes the file anew, with the times as they were.
  TDefaultLocale inForce(germany_);
  auto form = NewForm(folder_);
  form->Results.RenameMM("MMTwo", "MMThree");
  const std::vector<std::string> lines = SplitTextLines(ReadFile(ResultsFile()));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0] + "\r\n", Line(a_, "MMOne", "20270104 10:00:00.000"));
  // The text that is no time survives the rewriting too, with just the manager's name changed.
  EXPECT_EQ(lines[1] + "\r\n", Line(a_, "MMThree", "not a time"));
}

// Across a year's and a month's end, where the text shown sorts otherwise.
TEST_F(BenchmarkFormTimeRan, TheHeaderSortsInTimeWhereTheShownTextWouldNot) {
  // In the German form these four times begin with 01, 31, 31 and 05, in the American one with 2,
  // 12, 1 and 1, so a sort by the shown text gives another order than time does.
  WriteFile(ResultsFile(), Line(a_, "MMOne", "20270201 00:00:00.000") + Line(a_, "MMTwo", "20261231 12:00:00.000") +
                               Line(b_, "MMOne", "20270131 23:59:59.000") + Line(b_, "MMTwo", "20270105 08:00:00.000"));
  const QStringList inTime = {"20261231 12:00:00.000", "20270105 08:00:00.000", "20270131 23:59:59.000",
                              "20270201 00:00:00.000"};
  for (const QLocale& locale : {germany_, unitedStates_}) {
    TDefaultLocale inForce(locale);
    auto form = NewForm(folder_);
    QHeaderView& header = *form->ListViewResults->header();
    header.setSortIndicator(2, Qt::AscendingOrder);
    EXPECT_EQ(Column(*form, 2, Qt::ToolTipRole), inTime) << locale.name().toStdString();
    const QStringList shown = Column(*form, 2);
    QStringList expected;
    // The tool tips above prove the order of the rows; this builds the shown texts from the same
    // order, so the two columns of text cannot drift apart.
    for (const QString& time : inTime) expected << FormatTimeRan(time.toStdString(), locale);
    EXPECT_EQ(shown, expected);
    // Sorts the shown texts as texts and requires another order; without this the test could pass
    // with a header that sorts by what it shows.
    QStringList byText = shown;
    std::sort(byText.begin(), byText.end(), [](const QString& x, const QString& y) { return x.localeAwareCompare(y) < 0; });
    EXPECT_NE(byText, shown) << "the rows would also sort so by the text shown";
    // The managers move with their rows: the file's One, Two, One, Two becomes Two, Two, One, One.
    EXPECT_EQ(Column(*form, 1), (QStringList{"MMTwo", "MMTwo", "MMOne", "MMOne"}));
    header.setSortIndicator(2, Qt::DescendingOrder);
    QStringList backwards = inTime;
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(Column(*form, 2, Qt::ToolTipRole), backwards) << locale.name().toStdString();
  }
}

// The benchmark and the manager tell rows of one second apart, except their own.
TEST_F(BenchmarkFormTimeRan, RowsOfOneBenchmarkAndManagerInOneSecondShowTheirMilliseconds) {
  // The first two rows share benchmark, manager and second, so they need their milliseconds. The
  // third differs from them in the manager, the fourth in the benchmark, and the fifth lies one
  // second after the fourth, so these three stay short.
  WriteFile(ResultsFile(), Line(a_, "MMOne", "20270104 10:00:00.100") + Line(a_, "MMOne", "20270104 10:00:00.900") +
                               Line(a_, "MMTwo", "20270104 10:00:00.500") + Line(b_, "MMOne", "20270104 10:00:00.200") +
                               Line(b_, "MMOne", "20270104 10:00:01.200"));
  TDefaultLocale inForce(germany_);
  auto form = NewForm(folder_);
  EXPECT_EQ(Column(*form, 2), (QStringList{"04.01.27 10:00:00,100", "04.01.27 10:00:00,900", "04.01.27 10:00:00",
                                           "04.01.27 10:00:00", "04.01.27 10:00:01"}));
  // A row recorded within a shown row's second gives both their milliseconds.
  form->Results.AddRunRecord({b_, "MMOne", "20270104 10:00:00.700", 1, 2, 3, {}});
  // The new row at .700 falls into the same second as the fourth row's .200, so a row already on
  // the list has to change its text too. The others keep theirs.
  EXPECT_EQ(Column(*form, 2), (QStringList{"04.01.27 10:00:00,100", "04.01.27 10:00:00,900", "04.01.27 10:00:00",
                                           "04.01.27 10:00:00,200", "04.01.27 10:00:01", "04.01.27 10:00:00,700"}));
  form->Results.AddRunRecord({b_, "MMOne", "20270104 10:00:00.800", 1, 2, 3, {}});
  // A third row in that second gets its milliseconds at once; the row of MMTwo, the one of its
  // benchmark and manager, still does without.
  EXPECT_EQ(Column(*form, 2).last(), QStringLiteral("04.01.27 10:00:00,800"));
  EXPECT_EQ(Column(*form, 2)[2], QStringLiteral("04.01.27 10:00:00"));
}

TEST_F(BenchmarkFormResults, DeleteResultsForMMAtEveryRowRemovesOnlyThatManager) {
  const QStringList managers = {"MMOne", "MMTwo", "MMOne"};
  const std::string original = ReadFile(folder_.Files().ResultsFile);
  for (int row = 0; row < managers.size(); ++row) {
    WriteFile(folder_.Files().ResultsFile, original);
    // The file is put back for each pass, but the list still holds what the last deletion left, so
    // it is loaded again before a row is selected.
    form_->ReloadResults();
    SelectRow(row);
    form_->ToolButton1->click();
    QStringList expected = managers;
    // Rows 0 and 2 leave just MMTwo's row, and row 1 leaves the two of MMOne, in the list and in
    // the file alike.
    expected.removeAll(managers[row]);
    EXPECT_EQ(Column(1), expected) << row;
    EXPECT_EQ(FileLines().size(), static_cast<std::size_t>(expected.size())) << row;
  }
}

TEST_F(BenchmarkFormResults, DeleteResultsForMMWithNothingSelectedDoesNothing) {
  // Clearing the selection does not take away the current item, so this also shows that the
  // command goes by what is selected.
  form_->ListViewResults->clearSelection();
  form_->ToolButton1->click();
  EXPECT_EQ(Column(1).size(), 3);
  EXPECT_EQ(FileLines().size(), 3u);
}

TEST_F(BenchmarkFormResults, DeleteAllResultsEmptiesTheListTheFileAndTheScores) {
  form_->ToolButtonDeleteResults->click();
  // The list, the file and the scores must keep in step: one click empties all three without a
  // reload.
  EXPECT_EQ(form_->ListViewResults->topLevelItemCount(), 0);
  EXPECT_EQ(form_->ResultCount(), 0);
  EXPECT_EQ(ReadFile(folder_.Files().ResultsFile), "");
  EXPECT_TRUE(form_->MemoScores->toPlainText().isEmpty());
}

TEST_F(BenchmarkFormResults, RenameWithOKRenamesEveryRowOfTheManager) {
  SelectRow(2);
  auto shown = AnswerRenameDialog(QStringLiteral("MMThree"), QDialogButtonBox::Ok);
  form_->bRenameMM->click();
  EXPECT_EQ(*shown, QStringLiteral("MMOne"));
  EXPECT_EQ(Column(1), (QStringList{"MMThree", "MMTwo", "MMThree"}));
  // A rename rewrites the rows but does not make them this session's, so the mark stays F.
  EXPECT_EQ(Column(5), (QStringList{"F", "F", "F"}));
  const std::vector<std::string> lines = FileLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(";MMThree;"), std::string::npos);
  EXPECT_TRUE(form_->MemoScores->toPlainText().contains(QStringLiteral("MMThree")));
}

TEST_F(BenchmarkFormResults, RenameOntoAnExistingNameMergesTheManagers) {
  SelectRow(1);
  // The new name may already be taken. MMOne then has two rows for the second benchmark, and
  // neither is dropped.
  AnswerRenameDialog(QStringLiteral("MMOne"), QDialogButtonBox::Ok);
  form_->bRenameMM->click();
  EXPECT_EQ(Column(1), (QStringList{"MMOne", "MMOne", "MMOne"}));
  EXPECT_FALSE(form_->MemoScores->toPlainText().contains(QStringLiteral("MMTwo")));
}

TEST_F(BenchmarkFormResults, RenameCancelledOrEmptyChangesNothing) {
  const std::string before = ReadFile(folder_.Files().ResultsFile);
  SelectRow(0);
  auto shown = AnswerRenameDialog(QStringLiteral("MMThree"), QDialogButtonBox::Cancel);
  form_->bRenameMM->click();
  EXPECT_EQ(*shown, QStringLiteral("MMOne"));
  EXPECT_EQ(Column(1), (QStringList{"MMOne", "MMTwo", "MMOne"}));
  // Accepting the dialog with an empty name must change as little as cancelling it, or the rows
  // would be left without a manager's name.
  AnswerRenameDialog(QString(), QDialogButtonBox::Ok);
  form_->bRenameMM->click();
  EXPECT_EQ(Column(1), (QStringList{"MMOne", "MMTwo", "MMOne"}));
  EXPECT_EQ(ReadFile(folder_.Files().ResultsFile), before);
}

TEST_F(BenchmarkFormResults, RenameWithNothingSelectedShowsNoDialog) {
  form_->ListViewResults->clearSelection();
  auto shown = AnswerRenameDialog(QStringLiteral("MMThree"), QDialogButtonBox::Ok);
  form_->bRenameMM->click();
  // Lets the queued answer run now: it finds no modal widget, returns early and leaves the
  // starting text.
  QCoreApplication::processEvents();
  EXPECT_EQ(*shown, QStringLiteral("(no dialog)"));
  EXPECT_EQ(Column(1), (QStringList{"MMOne", "MMTwo", "MMOne"}));
}

TEST_F(BenchmarkFormResults, CopySummaryPutsTheTabSeparatedScoresOnTheClipboard) {
  // A marker text, so that the checks below prove a real replacement. What is copied differs from
  // the Scores tab: a tab follows the manager's name in place of the padding, and the lines end in
  // CR LF.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  form_->btnCopySummary->click();
  const QString text = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Combined Score: (Scaled so that the winner = 100%)\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nMMOne\t")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
  // Without results the clipboard keeps its text.
  form_->ToolButtonDeleteResults->click();
  // A second marker, since the clipboard still holds the copied scores; with no results the
  // command must leave it alone.
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  form_->btnCopySummary->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(BenchmarkFormResults, AMalformedNumberIsLeftOutOfTheScoresAndReported) {
  // The scores before the bad row is added. The text afterwards must begin with exactly these,
  // which shows that the row changes no figure.
  const QString scores = form_->MemoScores->toPlainText();
  WriteFile(folder_.Files().ResultsFile, ReadFile(folder_.Files().ResultsFile) + "\"x\";MMTwo;ten;1;\"\"\r\n");
  // The bad row was added last, so the number of lines is also its line number, counted from 1:
  // four here.
  const std::size_t line = SplitTextLines(ReadFile(folder_.Files().ResultsFile)).size();
  // No reload comes before this call, so the scores are worked out from the file and not from the
  // rows on the list.
  form_->ShowScores();
  EXPECT_EQ(form_->MemoScores->toPlainText(),
            scores + QStringLiteral("\n\nRows left out of the scores: 1\n  line %1: 'ten' is not a valid integer value").arg(line));
}

// ---- The memory measure ----

// MMOne has the smaller address space, MMTwo the smaller resident set.
TEST(BenchmarkFormMemoryMeasure, OneMeasureForTheScoresTabTheGraphsAndTheSummary) {
  TFormFolder folder;
  const std::string name = BenchmarkRegistry[0]->GetBenchmarkName();
  // The sixth field is the resident size. The ticks are equal, so memory alone tells the two
  // apart: 1000 against 3000 K of address space, and 30000 against 10000 K resident, each measure
  // with another winner.
  WriteFile(folder.Files().ResultsFile, "\"" + name + "\";MMOne;100;1000;\"t\";30000\r\n\"" + name +
                                            "\";MMTwo;100;3000;\"t\";10000\r\n");
  auto form = NewForm(folder);
  EXPECT_EQ(form->cbMemoryMeasure->currentText(), QStringLiteral("Address space"));
  const QString memoryBlock = QStringLiteral("Memory Score: (Scaled so that the winner = 100%)\n");
  EXPECT_TRUE(form->MemoScores->toPlainText().contains(memoryBlock + QStringLiteral("  MMOne       :  100.0")));

  form->cbMemoryMeasure->setCurrentIndex(1);
  // Setting the index from code does not send activated, which Qt keeps for a choice by the user,
  // so the signal is sent by hand.
  emit form->cbMemoryMeasure->activated(1);
  EXPECT_EQ(form->Graphs->ScoreModel.MemoryMeasure, TMemoryMeasure::Resident);
  // The choice made on the Scores tab must reach both the model and the box of the graphs window,
  // or the two windows would rank by different measures.
  EXPECT_EQ(form->Graphs->cbMemoryMeasure->currentIndex(), 1);
  EXPECT_TRUE(form->MemoScores->toPlainText().contains(memoryBlock + QStringLiteral("  MMOne       :   60.0  (ran 1 of 46)\n  MMTwo       :  100.0")))
      << form->MemoScores->toPlainText().toStdString();
  form->WriteSummaryFile();
  EXPECT_NE(ReadFile(folder.Files().SummaryFile).find("\r\nMemory measure: resident set\r\n"), std::string::npos);

  // Back to address space from the graphs window: the Scores tab follows.
  form->Graphs->cbMemoryMeasure->setCurrentIndex(0);
  emit form->Graphs->cbMemoryMeasure->activated(0);
  // The way back starts in the other window, and it has to move the main window's box as well as
  // change its scores.
  EXPECT_EQ(form->cbMemoryMeasure->currentIndex(), 0);
  EXPECT_EQ(form->Graphs->ScoreModel.MemoryMeasure, TMemoryMeasure::AddressSpace);
  EXPECT_TRUE(form->MemoScores->toPlainText().contains(memoryBlock + QStringLiteral("  MMOne       :  100.0")));
}

TEST(BenchmarkFormCreation, AMalformedResultsLineIsKeptUnreadAndNamedInTheStatusLine) {
  TFormFolder folder;
  const std::string name = BenchmarkRegistry[0]->GetBenchmarkName();
  WriteFile(folder.Files().ResultsFile,
            "\"" + name + "\";MMOne;100;2000;\"t\"\r\n\"" + name + "\";MMOne;1x;2000;\"t\"\r\n");
  auto form = NewForm(folder);
  EXPECT_EQ(form->ListViewResults->topLevelItemCount(), 1);
  EXPECT_EQ(form->ListViewBenchmarks->topLevelItemCount(), CatalogueSize());
  // The creation goes on past the bad line; the warning in the time field counts the lines and
  // names the file.
  EXPECT_EQ(form->RunTimeEdit->text(),
            QString::fromStdString("Warning: kept 1 line of " + folder.Files().ResultsFile + " unread (not result rows)"));
}

// ---- The comparison tab ----

TEST_F(BenchmarkFormResults, TheComparisonTabShowsEachBenchmarkRelativeToTheBestWithTheScoresOnTop) {
  const TComparisonPage& page = *form_->Comparison;
  QTreeWidget* grid = page.Grid;
  // Two label columns, then a time and a memory column for each of the two managers.
  ASSERT_EQ(grid->columnCount(), 2 + 2 * 2);
  EXPECT_EQ(grid->headerItem()->text(2), QStringLiteral("MMOne\ntime"));
  // Two score rows on top and the two benchmarks that have results below them.
  ASSERT_EQ(grid->topLevelItemCount(), 4);
  EXPECT_EQ(grid->topLevelItem(0)->text(0), QStringLiteral("Speed Score / Memory Score"));
  EXPECT_EQ(grid->topLevelItem(1)->text(0), QStringLiteral("Combined Score"));
  // b_: MMOne 80 ticks 1500 K, MMTwo 50 ticks 1000 K.
  const QTreeWidgetItem* b = grid->topLevelItem(3);
  ASSERT_EQ(b->text(0).toStdString(), b_);
  // Each value is divided by the best one for the benchmark: 80 by 50 is 1.60 for the time, and
  // 1500 by 1000 is 1.50 for the memory. The best itself shows 1.00 and takes shade 0, while 1.60
  // takes shade 3.
  EXPECT_EQ(b->text(2), QStringLiteral("1.60"));
  EXPECT_EQ(b->text(3), QStringLiteral("1.50"));
  EXPECT_EQ(b->text(4), QStringLiteral("1.00"));
  EXPECT_EQ(b->background(4).color(), ComparisonShadeColour(0));
  EXPECT_EQ(b->background(2).color(), ComparisonShadeColour(3));
  const QTreeWidgetItem* a = grid->topLevelItem(2);
  EXPECT_EQ(a->text(2), QStringLiteral("1.00"));
  EXPECT_EQ(a->text(4), QStringLiteral("")) << "MMTwo did not run it";

  // Sorted by MMOne's time, either way, the score rows stay on top.
  for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
    grid->sortByColumn(2, order);
    EXPECT_EQ(grid->topLevelItem(0)->text(1), QStringLiteral("Scores"));
    EXPECT_EQ(grid->topLevelItem(1)->text(1), QStringLiteral("Scores"));
    // By MMOne's time b_ has 1.60 and a_ has 1.00, so under the two score rows b_ comes first when
    // descending and last when ascending.
    EXPECT_EQ(grid->topLevelItem(order == Qt::DescendingOrder ? 2 : 3)->text(0).toStdString(), b_);
  }
  // A group leaves the other groups' benchmarks out, never the scores.
  NativeInt other = 0;
  while (BenchmarkRegistry[other]->GetCategory() == BenchmarkRegistry[1]->GetCategory()) ++other;
  // The loop above finds the first benchmark of another group than b_. Its row gives the choice
  // box a second group beside the entry for all of them, which makes the three entries expected
  // below.
  WriteFile(folder_.Files().ResultsFile, ReadFile(folder_.Files().ResultsFile) + "\"" +
                                             BenchmarkRegistry[other]->GetBenchmarkName() +
                                             "\";MMTwo;10;100;\"20240101 10:03:00.000\"\r\n");
  form_->ReloadResults();
  ASSERT_EQ(page.cbGroup->count(), 3);
  for (int choice = 1; choice < page.cbGroup->count(); ++choice) {
    page.cbGroup->setCurrentIndex(choice);
    emit page.cbGroup->activated(choice);
    int shown = 0;
    // Counts what the choice should let through: the score rows whatever the group, and the
    // benchmarks of the chosen one. The table holds the rows of all groups, so it can serve as the
    // measure for the grid.
    for (const TComparisonRow& row : page.Table().Rows) shown += row.Summary || Q(row.Group) == page.cbGroup->itemText(choice);
    EXPECT_EQ(grid->topLevelItemCount(), shown) << choice;
    EXPECT_LT(shown, 5) << "a group shows less than all";
  }
  form_->Comparison->CopyClick();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Benchmark\tGroup\tMMOne time\t")));
  const std::string csv = folder_.Path("comparison.csv");
  form_->Comparison->SaveCsv(csv);
  const std::vector<std::string> lines = SplitTextLines(ReadFile(csv));
  ASSERT_EQ(lines.size(), 6u) << "the whole table, whatever group is shown";
  EXPECT_EQ(SplitDelimitedText(lines[4])[0], b_);
}

TEST(BenchmarkFormComparison, WithoutResultsTheTabSaysWhatToDo) {
  TFormFolder folder;
  auto form = NewForm(folder);
  EXPECT_EQ(form->Comparison->Grid->topLevelItemCount(), 0);
  EXPECT_TRUE(form->Comparison->lNote->text().startsWith(QStringLiteral("No results yet")));
}

// ---- Stop and progress ----

// A child that runs a short real benchmark in the glibc build's child for "Quick test
// bench" (its report is the child's own) and runs a minute for any other.
std::vector<std::string> ChildQuickOnly() {
  // The arguments after the script become $0 and $1: $0 is the glibc program and $1 the
  // benchmark's name, which the form adds. Both branches use exec, which replaces the shell, so
  // ending the child ends the sleep itself and not just a shell in front of it.
  return {"/bin/sh", "-c",
          "if [ \"$1\" = 'Quick test bench' ]; then exec \"$0\" " + std::string(BenchmarkChildOption) +
              " 'Fragmentation Test'; else exec sleep 60; fi",
          ManagerExecutable("glibc")};
}

// A stopped child of a minute ends long before its minute would have: a bound far
// from any load's delay, well short of the child's own end.
constexpr qint64 StoppedWithinMs = 15000;

class BenchmarkFormStop : public testing::Test {
 protected:
  void SetUp() override {
    form = NewForm(folder);
    // The child script tells the three checked benchmarks apart by name: the first runs for real,
    // the others would sleep for a minute. So the second is still running when the stop comes, and
    // a third that began would be noticed by its time.
    form->BenchmarkChildCommand = ChildQuickOnly();
    form->PopupClearAllCheckMarks->trigger();
    for (int i = 0; i < 3; ++i) form->ListViewBenchmarks->topLevelItem(i)->setCheckState(0, Qt::Checked);
    form->show();
    form->WaitForEnvironment();  // a run waits for it first, and the poll below times the run
  }
  // Presses stop once the second benchmark has run for a while; stopped times from then.
  void StopDuringTheSecond(const std::function<void()>& stop) {
    // The click that starts a run does not return until the run is over, so the press has to come
    // from the event loop. The timer belongs to the form and goes with it.
    auto* poll = new QTimer(form.get());
    QObject::connect(poll, &QTimer::timeout, form.get(), [this, poll, stop] {
      const QStringList lines = MemoLines(form->mResults);
      // The memo's last line names the benchmark now running. 'Failing test bench' is the name of
      // the class in slot 1, but nothing fails here: its child just sleeps.
      if (lines.isEmpty() || !lines.last().contains(QStringLiteral("Running Benchmark: Failing test bench"))) return;
      // Ends the polling first, so that the stop is given once. The 300 ms that follow put the
      // press well inside the child's minute.
      poll->stop();
      QTimer::singleShot(300, form.get(), [this, stop] {
        seenWhileRunning = form->lRunProgress->text();
        // The window answers; only what would start another command waits.
        answeringWhileRunning = form->isEnabled() && form->PageControl1->isEnabled() && form->bStop->isEnabled() &&
                                !form->bRunSelectedBenchmark->isEnabled() && !form->ValidateButton->isEnabled();
        // Started just before the press, so the time measured is that of the stop and not of the
        // benchmark before it.
        stopped.start();
        stop();
      });
    });
    poll->start(20);
  }

  TQuickClass quick;
  TFailingClass slow;
  TUnrunnableClass third;
  // Members are built in this order and destroyed in reverse: the classes come before the
  // substitutes that refer to them, and the form after both, so it goes while they are still
  // there.
  TRegistrySubstitute first{0, quick}, second{1, slow}, last{2, third};
  TScratchFolder current{true};
  TFormFolder folder;
  std::unique_ptr<TfBenchmark> form;
  QElapsedTimer stopped;
  QString seenWhileRunning;
  bool answeringWhileRunning = false;
};

TEST_F(BenchmarkFormStop, StopEndsTheChildAtOnceKeepsTheRowsBeforeAndRecordsNoneForIt) {
  StopDuringTheSecond([this] { form->bStop->click(); });
  // Returns when the run has ended; the poll and the press both happen inside this call.
  form->bRunAllCheckedBenchmarks->click();
  EXPECT_LT(stopped.elapsed(), StoppedWithinMs) << "the child of a minute ended at once";
  EXPECT_TRUE(seenWhileRunning.startsWith(QStringLiteral("Benchmark 2 of 3, run 1 of 1, elapsed ")))
      << seenWhileRunning.toStdString();
  EXPECT_TRUE(answeringWhileRunning);
  const QStringList progress = MemoLines(form->mResults);
  // The banner, the first benchmark's result, the stopped one and the closing line. The third
  // benchmark has no line at all.
  ASSERT_EQ(progress.size(), 4);
  EXPECT_TRUE(progress[1].contains(QStringLiteral("Quick test bench")));
  EXPECT_EQ(progress[2], QStringLiteral("Failing test bench: stopped"));
  EXPECT_EQ(progress[3], QStringLiteral("***Stopped***"));
  EXPECT_EQ(form->ResultCount(), 1);
  EXPECT_EQ(SplitTextLines(ReadFile(folder.Files().ResultsFile)).size(), 1u) << "the kept row is saved";
  EXPECT_EQ(form->FailedBenchmarks, 0) << "a stop is no failure";
  EXPECT_TRUE(form->RunTimeEdit->text().startsWith(QStringLiteral("Stopped; Benchmark Time: ")));
  EXPECT_FALSE(form->bStop->isEnabled());
  EXPECT_TRUE(form->bRunAllCheckedBenchmarks->isEnabled());
  EXPECT_EQ(form->bRunAllCheckedBenchmarks->text(), QStringLiteral("Run &All Checked Benchmarks"));
}

// Stop pressed in the moment the window answers before the second benchmark's child
// starts: that child never starts.
TEST_F(BenchmarkFormStop, StopBeforeTheNextChildStartsStartsNone) {
  auto* poll = new QTimer(form.get());
  QObject::connect(poll, &QTimer::timeout, form.get(), [this, poll] {
    // The progress label is watched here, not the memo: it already names benchmark 2 before that
    // benchmark's child is started.
    if (!form->lRunProgress->text().startsWith(QStringLiteral("Benchmark 2 of 3"))) return;
    poll->stop();
    stopped.start();
    form->bStop->click();
  });
  poll->start(0);  // at every pass of the event loop, the window's answering included
  form->bRunAllCheckedBenchmarks->click();
  EXPECT_LT(stopped.elapsed(), StoppedWithinMs) << "the child of a minute did not run";
  const QStringList progress = MemoLines(form->mResults);
  // Not even a 'stopped' line may appear, since the benchmark did not begin.
  EXPECT_FALSE(progress.join('\n').contains(QStringLiteral("Failing test bench"))) << progress.join('\n').toStdString();
  EXPECT_EQ(progress.last(), QStringLiteral("***Stopped***"));
  EXPECT_EQ(form->ResultCount(), 1);
}

// An earlier row of a million MTicks: the time left is that at the measured clock rate.
TEST_F(BenchmarkFormStop, TheTimeLeftOfABenchmarkWithEarlierRowsIsTheirTimeAtTheClockRate) {
  // The row has the name of the benchmark in slot 1 and this build's manager name, so it counts as
  // an earlier run. The list has to load it before the run starts, hence the reload.
  WriteFile(folder.Files().ResultsFile,
            JoinTextLines({JoinDelimitedText({"Failing test bench", ResultMMName, "1000000", "1000", "20260102 03:04:05.006"})}));
  form->ReloadResults();
  QString seen;
  StopDuringTheSecond([&] {
    seen = form->lRunProgress->text();
    form->bStop->click();
  });
  form->bRunAllCheckedBenchmarks->click();
  const QRegularExpressionMatch left =
      QRegularExpression(QStringLiteral("about (?:(\\d+):)?(\\d+):(\\d+) left")).match(seen);
  ASSERT_TRUE(left.hasMatch()) << seen.toStdString();
  const double seconds = left.captured(1).toDouble() * 3600 + left.captured(2).toDouble() * 60 + left.captured(3).toDouble();
  // One MTick is 2 to the 20th ticks, so a million of them are about 1.05e12; at 3 GHz that is
  // some 350 seconds. The clock rate is measured anew here, hence the tolerance of a tenth, with
  // 30 seconds more above for what the third benchmark may add.
  const double expected = 1e6 * (1 << 20) / MeasureClockRate();
  EXPECT_GT(seconds, 0.9 * expected - 1) << seen.toStdString();
  EXPECT_LT(seconds, 1.1 * expected + 30) << seen.toStdString();
}

TEST_F(BenchmarkFormStop, ClosingDuringARunStopsItAndThenCloses) {
  StopDuringTheSecond([this] { form->close(); });
  form->bRunAllCheckedBenchmarks->click();
  // The close asked for during the run is carried out after it; handling the pending events lets
  // it finish before the window is looked at.
  QCoreApplication::processEvents();
  EXPECT_LT(stopped.elapsed(), StoppedWithinMs);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->ResultCount(), 1);
}

TEST(RunProgress, EstimatesFromItsOwnRunsThenEarlierRowsThenAnyRun) {
  // Three benchmarks of two runs each. The function gives the seconds known from earlier rows,
  // here 10 for B, and a negative value for none; the last argument is a pause of one second added
  // to each run.
  TRunProgress progress({"A", "B", "C"}, 2, [](const std::string& name) { return name == "B" ? 10.0 : -1.0; }, 1.0);
  progress.Start(0, 0);
  EXPECT_LT(progress.SecondsLeft(), 0) << "nothing tells A or C yet";
  EXPECT_EQ(progress.Text(5), "Benchmark 1 of 3, run 1 of 2, elapsed 0:05, time left not known yet");
  // The first run of A took 3 seconds. From now on A has a time of its own, and C, which has no
  // rows, gets the mean of the runs made so far, also 3.
  progress.Done(3);
  progress.Start(0, 1);
  // A: one run of 3 s left; B: two of 10 s from the rows; C: two at the mean of the runs made.
  EXPECT_DOUBLE_EQ(progress.SecondsLeft(), (3 + 1) + 2 * (10 + 1) + 2 * (3 + 1));
  // The sum above is 4 + 22 + 8 = 34, shown as 0:34, and 75 seconds elapsed show as 1:15. The next
  // line adds the hours: 3723 is 3600 + 120 + 3.
  EXPECT_EQ(progress.Text(75), "Benchmark 1 of 3, run 2 of 2, elapsed 1:15, about 0:34 left");
  EXPECT_EQ(FormatDuration(3723), "1:02:03");
}

// ---- The validation display ----

TEST(BenchmarkFormValidation, ProgressShowsTheStepInGreenUntilSomethingFailed) {
  TFormFolder folder;
  auto form = NewForm(folder);
  std::vector<std::uint32_t> pauses;
  form->Pause = [&](std::uint32_t ms) { pauses.push_back(ms); };
  // The second argument lists what has failed so far, each name ended by a semicolon. Whether it
  // is empty decides between the green and the red background.
  form->ValidationProgress("Validate1", "");
  // The status line keeps the bare name; the results say what the step checks.
  EXPECT_EQ(form->RunTimeEdit->text(), QStringLiteral("Running Validate1..."));
  EXPECT_EQ(MemoLines(form->MemoValidation), QStringList{"Running Validate1 (a one-byte array can be had)..."});
  EXPECT_EQ(Background(form->MemoValidation), QColor(0, 112, 0));
  form->ValidationProgress("Validate3", "Validate2;");
  EXPECT_EQ(form->RunTimeEdit->text(), QStringLiteral("Running Validate3... - Failed: Validate2;"));
  EXPECT_EQ(MemoLines(form->MemoValidation).last(),
            QStringLiteral("Running Validate3 (growing a one-byte array keeps its byte)... - Failed: Validate2;"));
  EXPECT_EQ(Background(form->MemoValidation), QColor(192, 0, 0));
  // The note joins the end of the last line in parentheses, so the memo still has two lines, one
  // for each step.
  form->ValidationNote("Validate3", "killed by SIGSEGV");
  EXPECT_EQ(MemoLines(form->MemoValidation),
            (QStringList{"Running Validate1 (a one-byte array can be had)...",
                         "Running Validate3 (growing a one-byte array keeps its byte)... - Failed: Validate2; (killed "
                         "by SIGSEGV)"}));
  EXPECT_TRUE(form->isEnabled());
  // A quarter second after each line; the list's own pauses take the same way.
  form->Validation().Pause(7);
  // The two progress calls wait 250 ms each and the note not at all; the 7 shows that the list's
  // own pause ends up in the same function of the form.
  EXPECT_EQ(pauses, (std::vector<std::uint32_t>{250, 250, 7}));
}

// A child that fails the validations named in its first argument and passes the others.
std::vector<std::string> ChildFailing(const std::string& names) {
  // The names are set between blanks, and so is $0, the validation's name, which makes it match as
  // a whole word: Validate2 is not found in ' Validate24 Validate3 '. An empty argument matches no
  // name, so each step passes.
  return {"/bin/sh", "-c", "case \" " + names + " \" in *\" $0 \"*) echo failed 1;; *) echo passed 1;; esac"};
}

TEST(BenchmarkFormValidation, EachButtonTellsTheOutcomeOfItsLastList) {
  TScratchFolder current(true);  // the challenge file goes here
  TFormFolder folder;
  auto form = NewForm(folder);
  form->Validation().ChildCommand = ChildFailing("Validate24 Validate3");
  form->ValidateButton->click();
  // The names were given as 24 and 3, but the failures come in the order in which the list runs
  // its steps.
  EXPECT_EQ(form->ValidationFailures, "Validate3;Validate24;");
  EXPECT_EQ(form->ValidateButton->text(), QStringLiteral("Fails Validations (2)"));
  EXPECT_EQ(form->ValidateButton->palette().color(QPalette::ButtonText), QColor(192, 0, 0));
  EXPECT_EQ(form->ValidateButton->toolTip(), QStringLiteral("Failed: Validate3, Validate24"));
  EXPECT_EQ(form->ExtraValidateButton->text(), QStringLiteral("E&xtra Validate")) << "its list has not run";

  // The same button again, now with a child that passes: the caption with its count and the red
  // text of the last run must both give way.
  form->Validation().ChildCommand = ChildFailing("");
  form->ValidateButton->click();
  EXPECT_EQ(form->ValidateButton->text(), QStringLiteral("Passes Validations"));
  EXPECT_EQ(form->ValidateButton->palette().color(QPalette::ButtonText), QColor(0, 112, 0));
  EXPECT_EQ(form->MemoValidation->palette().color(QPalette::Text), QColor(Qt::white)) << "readable on green";

  form->Validation().ChildCommand = ChildFailing("Validate27");
  form->ExtraValidateButton->click();
  EXPECT_EQ(form->ExtraValidateButton->text(), QStringLiteral("Fails Extra Validations (1)"));
  // The extra list has failed, yet this button keeps the outcome of its own list.
  EXPECT_EQ(form->ValidateButton->text(), QStringLiteral("Passes Validations"));
}

TEST(BenchmarkFormValidation, BatchModeEchoesTheValidationLines) {
  TFormFolder folder;
  auto form = NewForm(folder);
  form->BatchMode = true;
  testing::internal::CaptureStdout();
  form->ValidationProgress("Validate14", "Validate9;");
  // Standard output gets the short line of the status field, without the step's purpose in
  // parentheses.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Running Validate14... - Failed: Validate9;\n");
}

// Every step of the two lists has a purpose of one line, and its names stay bare.
TEST(BenchmarkFormValidation, EveryStepOfTheTwoListsHasAOneLinePurpose) {
  for (const auto* list : {&NormalValidationList(), &ExtraValidationList()})
    for (const TValidationStep& step : *list) {
      // An assertion rather than an expectation, since a string made from a null purpose on the
      // next line would be undefined behaviour.
      ASSERT_NE(step.Purpose, nullptr) << step.Name;
      const std::string purpose = step.Purpose;
      EXPECT_FALSE(purpose.empty()) << step.Name;
      EXPECT_EQ(purpose.find('\n'), std::string::npos) << step.Name;
      EXPECT_LE(purpose.size(), 80u) << step.Name;
    }
}

namespace {

// The contrast ratio of two colours as the accessibility guidelines define it.
double Luminance(const QColor& c) {
  // Undoes the curve of the stored channel values, which run from 0 to 1, so that they can be
  // added as light. The three weights below add up to 1, so black gives 0 and white 1.
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
  // give 1 and black on white gives 1.05 / 0.05 = 21; the 0.05 also keeps the divisor above 0.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// The memo while a list runs, after a pass and after a failure, and the buttons that
// tell the outcome: every text reads at a contrast of at least 4.5 to 1.
TEST(BenchmarkFormValidation, TheValidationColoursReadAtAContrastOfAtLeastFourAndAHalf) {
  TScratchFolder current(true);
  TFormFolder folder;
  auto form = NewForm(folder);
  // Reads the palette anew at each call, because the memo's colours change while a list runs and
  // at its end.
  const auto memoContrast = [&] {
    const QPalette palette = form->MemoValidation->palette();
    return Contrast(palette.color(QPalette::Text), palette.color(QPalette::Base));
  };
  form->ValidationProgress("Validate1", "");
  EXPECT_GE(memoContrast(), 4.5) << "passed so far";
  form->ValidationProgress("Validate3", "Validate2;");
  EXPECT_GE(memoContrast(), 4.5) << "failed so far";
  // First a list with one failure, then one that passes throughout, so the memo and the button are
  // measured in both of their final colours.
  for (const char* failing : {"Validate3", ""}) {
    form->Validation().ChildCommand = ChildFailing(failing);
    form->ValidateButton->click();
    EXPECT_GE(memoContrast(), 4.5) << failing;
    const QPalette button = form->ValidateButton->palette();
    EXPECT_GE(Contrast(button.color(QPalette::ButtonText), button.color(QPalette::Button)), 4.5) << failing;
  }
}

// The contract list runs in the real glibc build's children, and the challenge XML,
// which holds only the two lists, is left as it was.
TEST(BenchmarkFormValidation, TheContractButtonRunsItsListOutsideTheChallengeXml) {
  TFormFolder folder;
  auto form = NewForm(folder);
  form->Validation().ChildCommand = {BinPath("quillbar-vu-glibc"), ValidationChildOption};
  const std::vector<std::string> xmlBefore = form->ChallengeXml.LinesForTests();
  form->ContractValidateButton->click();
  QStringList expected;
  // One line for each step in the list's order, with no 'Failed' part on any of them, so the
  // comparison also requires the glibc build to pass the whole contract list.
  for (const TValidationStep& step : ContractValidationList())
    expected << QStringLiteral("Running %1 (%2)...").arg(QString::fromUtf8(step.Name), QString::fromUtf8(step.Purpose));
  EXPECT_EQ(MemoLines(form->MemoValidation), expected);
  EXPECT_EQ(form->ChallengeXml.LinesForTests(), xmlBefore);
  // These flags belong to the other two lists; running this one must not make them count as done.
  EXPECT_FALSE(form->ValidationDone || form->ExtraValidationDone);
  EXPECT_EQ(form->ContractValidateButton->text(), QStringLiteral("Contract Validate"));
}

// ---- Closing ----

TEST(BenchmarkFormClose, ClosingSavesTheResultsWhenThereAreAny) {
  TQuickClass quick;
  TRegistrySubstitute substitute(0, quick);
  TFormFolder folder;
  auto form = NewForm(folder);
  form->show();
  form->bRunSelectedBenchmark->click();
  // The run has already saved its row. With that file removed, a file found after the close must
  // come from the close itself.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(folder.Files().ResultsFile)));
  EXPECT_TRUE(form->close());
  EXPECT_EQ(SplitTextLines(ReadFile(folder.Files().ResultsFile)).size(), 1u);
}

TEST(BenchmarkFormClose, ClosingWithoutResultsWritesNoFile) {
  TFormFolder folder;
  auto form = NewForm(folder);
  form->show();
  EXPECT_TRUE(form->close());
  // Nothing was recorded, so the close must not leave an empty file behind.
  EXPECT_FALSE(Exists(folder.Files().ResultsFile));
}

// Without a display the window cannot ask what to do: it closes, says why on standard
// error, and the program ends with exit code 1.
TEST(BenchmarkFormClose, AFailedSaveAtCloseStillClosesAndReportsTheError) {
  TQuickClass quick;
  TRegistrySubstitute substitute(0, quick);
  TFormFolder folder;
  TBenchmarkFormFiles files = folder.Files();
  // The folder is missing, so the file can be neither locked nor written, when a result is
  // recorded or at the close.
  files.ResultsFile = folder.Path("missing-folder/results.csv");
  EnsureTestApplication();
  TfBenchmark form({}, files);
  form.Pause = NoPause;
  form.FormCreate();
  form.show();
  // Saving fails and throws, but the row has joined the list by then, as the count of 1 shows. So
  // the close has something to save and runs into the same error.
  EXPECT_THROW(form.RecordResult({"Quick test bench", ResultMMName, "20240101 10:00:00.000", 1, 2, 3, {}}), EOSError);
  EXPECT_EQ(form.ResultCount(), 1);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(form.close());
  const std::string error = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(form.CloseSaveFailed);
  // Compared by its start, up to the file's path; whatever reason follows the path is left open.
  EXPECT_EQ(error.rfind("The results could not be saved: Cannot lock " + files.ResultsFile, 0), 0u) << error;
}

}  // namespace
