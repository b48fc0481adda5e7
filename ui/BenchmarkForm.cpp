// The main window: its frame, creation and close, the buttons below the pages and the
// batch switches. The benchmark list, the run controls and the result pages each
// live in a file of their own (BenchmarkFormList, BenchmarkFormRuns, BenchmarkFormPages).
#include "ui/BenchmarkForm.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <filesystem>

#include "framework/BuildNames.h"
#include "framework/SettlePauses.h"
#include "platform/Clock.h"
#include "platform/DebugTrace.h"
#include "platform/Files.h"
#include "sysinfo/SystemInfoUnit.h"
#include "ui/BatchSwitches.h"
#include "ui/DesignedFont.h"
#include "ui/FormWidgets.h"
#include "ui/GraphsForm.h"
#include "ui/HeadlessNotices.h"
#include "ui/MemoryMeasureSelector.h"
#include "validation/MMValidation.h"

namespace {

const char* const DesignedCaption = "Quillbar MM challenge V&U";
const QEvent::Type CommandLineEvent = static_cast<QEvent::Type>(QEvent::User + 1);

}  // namespace

// ---- Program start ----

TBenchmarkFormFiles DefaultBenchmarkFormFiles() { return {ProgramPath(), ::ResultsFile(), SummaryFile()}; }

namespace {

// No display to open a window on, and no platform chosen: Qt could only abort.
bool NoDisplay() {
  // A variable that is set but empty counts as missing. Any value in QT_QPA_PLATFORM is a choice
  // already made, and RunMainWindow then leaves it alone.
  return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
         qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

bool HeadlessPlatformChosen() {
  // The platform name may be followed by parameters after a colon, so its beginning is compared.
  // An unset variable gives an empty array and thus false.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  return platform.startsWith("offscreen") || platform.startsWith("minimal");
}

}  // namespace

int RunMainWindow(int argc, char** argv) {
  // Qt takes its own options out of argv: the switches are read from the copy.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const bool noDisplay = NoDisplay();
  if (noDisplay || HeadlessPlatformChosen()) {
    const std::string refusal = RefuseHeadlessCommandLine(arguments);
    if (!refusal.empty()) {
      std::fprintf(stderr, "%s\n", refusal.c_str());
      return 2;
    }
    // A batch needs no screen: it runs on the platform that draws nowhere.
    if (noDisplay) qputenv("QT_QPA_PLATFORM", "offscreen");
    QuietenHeadlessNotices();
  }
  TQuillbarApplication application(argc, argv);
  TQuillbarApplication::setStyle(QStringLiteral("Fusion"));
  TfBenchmark window(arguments);
  const bool created = TQuillbarApplication::RunCommand([&] { window.FormCreate(); });
  // Without a display nobody could read the error or close the window.
  if (!created && TQuillbarApplication::IsHeadless()) return 1;
  window.show();
  DebugTrace(("The window is up " + std::to_string(ProcessAgeMs()) + " ms after the start").c_str());
  const int exitCode = application.exec();
  return window.CloseSaveFailed ? 1 : exitCode;
}

// ---- Creation: the controls as designed ----

TfBenchmark::TfBenchmark(std::vector<std::string> arguments, TBenchmarkFormFiles files)
    : Results(files.ResultsFile),
      Pause([this](std::uint32_t ms) { ResponsivePause(ms); }),
      arguments_(std::move(arguments)),
      files_(std::move(files)),
      validation_(std::make_unique<TMMValidation>()) {
  CreateControls();
  ConnectHandlers();
}

TfBenchmark::~TfBenchmark() {
  if (environmentThread_.joinable()) environmentThread_.join();
  // The results list's items read Results, which goes before the widgets do.
  ListViewResults->clear();
}

void TfBenchmark::CreateControls() {
  setWindowTitle(QString::fromLatin1(DesignedCaption));
  setFont(DesignedFont());
  resize(898, 600);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 6, 6, 6);
  CreateRunControls(CreateBenchmarkList(central));
  // Both halves grow with the window, the benchmark list a little more.
  layout->addWidget(GroupBoxBenchmarks, 3);
  layout->addWidget(CreateResultPages(central), 2);

  auto* bottom = new QHBoxLayout;
  CreateRunProgress(bottom);
  bGraph = new QPushButton(QStringLiteral("View &Graphs"), central);
  btnCopySummary = new QPushButton(QStringLiteral("Copy S&ummary to Clipboard"), central);
  bClose = new QPushButton(QStringLiteral("&Close"), central);
  for (QPushButton* button : {bGraph, btnCopySummary, bClose}) bottom->addWidget(button);
  layout->addLayout(bottom);
  CreateMenus();
}

void TfBenchmark::ConnectHandlers() {
  ConnectBenchmarkList();
  ConnectRunControls();
  ConnectResultPages();
  ConnectMenus();
  OnCommand(btnCopySummary, &QPushButton::clicked, &TfBenchmark::btnCopySummaryClick);
  OnCommand(bGraph, &QPushButton::clicked, &TfBenchmark::bGraphClick);
  connect(bClose, &QPushButton::clicked, this, &QWidget::close);
}

// ---- FormCreate, FormClose ----

void TfBenchmark::FormCreate() {
  QString caption = QStringLiteral("%1 %2 - %3   %4")
                        .arg(QString::fromLatin1(DesignedCaption), Q(ProgramVersion()), QString::fromUtf8(MMName),
                             QString::fromUtf8(CompilerName));
  // An installed program keeps its files in the user's data folder: the caption says where.
  const std::string dataFolder = std::filesystem::path(files_.ResultsFile).parent_path().string();
  if (dataFolder != std::filesystem::path(files_.ExecutablePath).parent_path().string())
    caption += QStringLiteral("   data: %1").arg(Q(dataFolder));
  setWindowTitle(caption);
  StartEnvironment();
  Graphs = new TfGraphs(this);
  Graphs->ResultsFileName = ResultsFile();
  Graphs->OnMemoryMeasureChanged = [this] {
    ShowMemoryMeasure(cbMemoryMeasure, Graphs->ScoreModel.MemoryMeasure);
    ShowScores();
  };
  ValidationDone = ExtraValidationDone = false;
  ValidationFailures.clear();
  ExtraValidationFailures.clear();
  BenchmarkEntryAdded = false;
  ChallengeXml.LoadChallengeXml();
  MakeExecutableCopy();
  FillBenchmarkList();
  if (ListViewBenchmarks->topLevelItemCount() > 0) {
    QTreeWidgetItem* first = ListViewBenchmarks->topLevelItem(0);
    ListViewBenchmarks->setCurrentItem(first);
    ListViewBenchmarksSelectItem(first, true);
  }
  ReloadResults();
  MemoValidation->clear();
  PageControl1->setCurrentWidget(TabSheetResults);
  ShowValidationCaptions();
  if (!arguments_.empty()) QCoreApplication::postEvent(this, new QEvent(CommandLineEvent));
}

void TfBenchmark::StartEnvironment() {
  const QString os = Q(OSDescription());
  MemoCPU->setPlainText(QStringLiteral("Measuring the processor's clock rate...\n\n") + os);
  const std::string decimalPoint = settings_.DecimalSeparator();
  const char separator = decimalPoint.size() == 1 ? decimalPoint[0] : '.';
  environmentThread_ = std::thread([this, separator, os] {
    environmentText_ = Q(ProcessorDescription(separator)) + QStringLiteral("\n\n") + os;
    QMetaObject::invokeMethod(this, [this] { ShowEnvironment(); }, Qt::QueuedConnection);
  });
}

// Once the thread has ended its text is settled; the posted call may come after.
void TfBenchmark::ShowEnvironment() {
  if (environmentThread_.joinable()) environmentThread_.join();
  if (!environmentText_.isEmpty() && MemoCPU->toPlainText() != environmentText_) MemoCPU->setPlainText(environmentText_);
}

void TfBenchmark::WaitForEnvironment() { ShowEnvironment(); }

// The copy carries the compiler and the manager in its name, so running the copy
// makes no further copy. A failed copy is ignored; a read-only folder gets none.
void TfBenchmark::MakeExecutableCopy() const {
  const std::string& path = files_.ExecutablePath;
  if (path.find(std::string("_") + MMName) != std::string::npos) return;
  const std::filesystem::path executable(path);
  if (!FolderWritable(executable.parent_path().string())) return;
  // With a compiler name "gcc" and a manager name "abc", a program "bench" is copied to
  // "bench_gcc_abc" in the same folder; stem() drops an extension.
  const std::filesystem::path copy =
      executable.parent_path() / (executable.stem().string() + "_" + CompilerName + "_" + MMName);
  try {
    CopyFileKeepingMode(path, copy.string());
  } catch (const std::exception&) {
  }
}

void TfBenchmark::FormClose() {
  // With no rows nothing is written, so closing an empty window leaves the results file as it is.
  if (ResultCount() > 0) Results.SaveResults();
}

// A close whose save fails never traps the user: the window offers to try again, to
// close anyway or to stay open. Without a display the error goes to standard error,
// the window closes and the program ends with exit code 1.
void TfBenchmark::closeEvent(QCloseEvent* event) {
  // During a run the close asks first; it happens once the stopped run has ended.
  if (RunActive) {
    event->ignore();
    if (!TQuillbarApplication::IsHeadless() &&
        QMessageBox::question(this, MessageBoxTitle(), QStringLiteral("A run is in progress. Stop it and close?")) !=
            QMessageBox::Yes)
      return;
    closeAfterRun_ = true;
    StopClick();
    return;
  }
  for (;;) {
    QString error;
    try {
      FormClose();
      event->accept();
      return;
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    std::fprintf(stderr, "The results could not be saved: %s\n", error.toLocal8Bit().constData());
    std::fflush(stderr);
    if (TQuillbarApplication::IsHeadless()) {
      CloseSaveFailed = true;
      event->accept();
      return;
    }
    QMessageBox box(QMessageBox::Critical, MessageBoxTitle(),
                    QStringLiteral("The results could not be saved:\n%1").arg(error),
                    QMessageBox::Retry | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.button(QMessageBox::Discard)->setText(QStringLiteral("Close Without Saving"));
    box.setDefaultButton(QMessageBox::Retry);
    const int answer = box.exec();
    if (answer == QMessageBox::Retry) continue;
    if (answer == QMessageBox::Discard) {
      CloseSaveFailed = true;
      event->accept();
    } else {
      event->ignore();
    }
    return;
  }
}


// ---- The batch switches ----

void TfBenchmark::customEvent(QEvent* event) {
  if (event->type() != CommandLineEvent) return;
  const bool completed = TQuillbarApplication::RunCommand([this] { HandleCommandLine(); });
  // Without a display nobody can close the window after a failed batch: it closes
  // itself, keeping the results recorded so far, and the exit code tells the failure.
  if (!completed && BatchMode && TQuillbarApplication::IsHeadless()) {
    // Closing passes through closeEvent, which saves the results; calling exit alone would skip
    // that.
    close();
    QCoreApplication::exit(1);
  }
}

void TfBenchmark::HandleCommandLine() {
  const TBatchSwitches switches = ReadBatchSwitches(arguments_);
  if (switches.SmokeTest) {
    QCoreApplication::processEvents();
    close();
    return;
  }
  if (switches.RunsPerBenchmark == 0) {
    std::fprintf(stderr, "The switch -R:N needs a number of runs from 1 to %d\n", MaximumRunsPerBenchmark);
    EndProgram(2);
    return;
  }
  RunsPerBenchmarkEdit->setValue(switches.RunsPerBenchmark);
  if (switches.ClearResults) ToolButtonDeleteResultsClick();
  if (switches.Action == TBatchAction::None) return;
  BatchMode = true;
  show();
  Pump();
  int exitCode = 0;
  switch (switches.Action) {
    case TBatchAction::Benchmarks: {
      const std::string cannotStart = WhyBatchCannotStart();
      if (!cannotStart.empty()) {
        std::fprintf(stderr, "%s\n", cannotStart.c_str());
        exitCode = 2;
        break;
      }
      bRunAllCheckedBenchmarksClick();
      if (FailedBenchmarks > 0) exitCode = 1;
      break;
    }
    case TBatchAction::BothValidations:
      ValidateButtonClick(ValidateButton);
      ValidateButtonClick(ExtraValidateButton);
      break;
    case TBatchAction::Validations:
      ValidateButtonClick(ValidateButton);
      break;
    case TBatchAction::ExtraValidations:
      ValidateButtonClick(ExtraValidateButton);
      break;
    case TBatchAction::None:
      break;
  }
  EndProgram(exitCode);
}

// Ends the message loop; the window's close handler does not run.
void TfBenchmark::EndProgram(int exitCode) {
  // A command that ends the program this way has to save its results itself, as
  // bRunAllCheckedBenchmarksClick does, because no close event follows.
  ProgramEnded = true;
  ProgramExitCode = exitCode;
  QCoreApplication::exit(exitCode);
}

void TfBenchmark::EchoLine(const std::string& line) const {
  if (!BatchMode) return;
  std::printf("%s\n", line.c_str());
  // Output to a pipe or a file is buffered in blocks; flushing makes each line visible while the
  // batch is still running.
  std::fflush(stdout);
}

