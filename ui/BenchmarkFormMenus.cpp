// The main window's menu bar and shortcuts: every command of the buttons, and those of
// the graphs window, reachable from the keyboard.
#include <QAction>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include "framework/BuildNames.h"
#include "sysinfo/SystemInfoUnit.h"
#include "ui/BenchmarkForm.h"
#include "ui/ComparisonPage.h"
#include "ui/FormWidgets.h"
#include "ui/GraphsForm.h"

namespace {

// The menu owns the returned action. Without a shortcut argument the key sequence is empty, which
// leaves the action reachable through the menu alone.
QAction* AddAction(QMenu* menu, const QString& caption, const QKeySequence& shortcut = {}) {
  QAction* action = menu->addAction(caption);
  action->setShortcut(shortcut);
  return action;
}

}  // namespace

// The letter after each & is the key that picks the entry in its open menu, so it must be unique
// there: the Run menu uses S, A, T, V, X and H. A new entry needs a letter still free in its menu.
void TfBenchmark::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  MenuSaveReport = AddAction(file, QStringLiteral("Save &Report…"), QKeySequence::Save);
  MenuSaveChart = AddAction(file, QStringLiteral("Save C&hart…"));
  MenuExportComparison = AddAction(file, QStringLiteral("&Export Comparison…"));
  file->addSeparator();
  MenuQuit = AddAction(file, QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* run = menuBar()->addMenu(QStringLiteral("&Run"));
  MenuRunSelected = AddAction(run, QStringLiteral("Run &Selected Benchmark"), QKeySequence(Qt::CTRL | Qt::Key_R));
  MenuRunAllChecked =
      AddAction(run, QStringLiteral("Run &All Checked Benchmarks"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
  MenuStop = AddAction(run, QStringLiteral("S&top"), QKeySequence(Qt::Key_Escape));
  // Nothing runs at the start. A disabled action does not answer its shortcut either, so Escape
  // stays without effect until the action is enabled.
  MenuStop->setEnabled(false);
  run->addSeparator();
  MenuValidate = AddAction(run, QStringLiteral("&Validate"));
  MenuExtraValidate = AddAction(run, QStringLiteral("E&xtra Validate"));
  run->addSeparator();
  MenuHardening = AddAction(run, QStringLiteral("&Hardening Checks"));
  MenuHardening->setToolTip(QStringLiteral("Which heap-corruption bugs the manager stops: a report, recorded nowhere"));

  QMenu* view = menuBar()->addMenu(QStringLiteral("V&iew"));
  MenuGraphs = AddAction(view, QStringLiteral("&Graphs"), QKeySequence(Qt::CTRL | Qt::Key_G));
  MenuMemoryOverTime = AddAction(view, QStringLiteral("&Memory over Time"));
  MenuComparison = AddAction(view, QStringLiteral("&Comparison Table"));

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  MenuAbout = AddAction(help, QStringLiteral("&About"));
}

// The connections take the pointers as they are at this moment, so the menus, the buttons and the
// comparison page must all have been created before this is called.
void TfBenchmark::ConnectMenus() {
  OnCommand(MenuSaveReport, &QAction::triggered, &TfBenchmark::SaveReportClick);
  OnCommand(MenuSaveChart, &QAction::triggered, &TfBenchmark::SaveChartClick);
  // Closing the window, instead of ending the application directly, sends the same close event as
  // the window's own close button.
  connect(MenuQuit, &QAction::triggered, this, &QWidget::close);
  connect(MenuStop, &QAction::triggered, this, &TfBenchmark::StopClick);
  // The menu commands press the buttons, so that a disabled button disables them too.
  for (auto [action, button] : {std::pair{MenuRunSelected, bRunSelectedBenchmark},
                                std::pair{MenuRunAllChecked, bRunAllCheckedBenchmarks},
                                std::pair{MenuValidate, ValidateButton}, std::pair{MenuExtraValidate, ExtraValidateButton},
                                std::pair{MenuGraphs, bGraph}})
    connect(action, &QAction::triggered, button, [button = button] {
      // The lambda copies the pointer under its own name, because C++17 does not let a lambda
      // capture a structured binding directly. The button is also the context object, so the
      // connection ends with it.
      if (button->isEnabled()) button->click();
    });
  OnCommand(MenuMemoryOverTime, &QAction::triggered, &TfBenchmark::MemoryOverTimeClick);
  OnCommand(MenuHardening, &QAction::triggered, &TfBenchmark::HardeningClick);
  connect(MenuExportComparison, &QAction::triggered, Comparison, [this] {
    TQuillbarApplication::RunCommand([this] { Comparison->SaveCsvClick(); });
  });
  connect(MenuComparison, &QAction::triggered, this, [this] { PageControl1->setCurrentWidget(Comparison); });
  OnCommand(MenuAbout, &QAction::triggered, &TfBenchmark::AboutClick);
}

void TfBenchmark::SaveReportClick() {
  // The score model keeps what it last loaded, so the file is read again first; the report would
  // otherwise lack results written since then.
  Graphs->ScoreModel.LoadResultsFile(ResultsFile());
  Graphs->bSaveResultsClick();
}

// The chart as the graphs window shows it: the window opens first.
void TfBenchmark::SaveChartClick() {
  // This also loads the results file again and rebuilds the chart, so the saved picture matches
  // the current results and not an earlier view.
  bGraphClick();
  Graphs->SaveChartClick();
}

void TfBenchmark::MemoryOverTimeClick() {
  // As for the report, the model is refreshed before the graphs window uses it.
  Graphs->ScoreModel.LoadResultsFile(ResultsFile());
  Graphs->MemoryOverTimeClick();
}

QString TfBenchmark::AboutText() const {
  // All five texts go into one arg call, which replaces the markers in a single pass. With chained
  // calls a percent sign and digit inside a manager or compiler name could be taken for a marker
  // and replaced by the next text.
  return QStringLiteral("Quillbar V&U %1\nMemory manager: %2\nCompiler: %3\nQt %4\n\n%5")
      .arg(Q(ProgramVersion()), QString::fromUtf8(MMName), QString::fromUtf8(CompilerName),
           QString::fromLatin1(qVersion()), Q(OSDescription()));
}

// The box is modal: the call returns once the user has closed it.
void TfBenchmark::AboutClick() { QMessageBox::about(this, MessageBoxTitle(), AboutText()); }
