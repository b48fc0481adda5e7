// The main window's run controls and progress: the run and validation buttons, the
// runs per benchmark, the run-time line, the run commands and the progress they show.
#include <QElapsedTimer>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "framework/BenchmarkChild.h"
#include "framework/BenchmarkClassUnit.h"
#include "framework/ChildStartCheck.h"
#include "framework/LongRunSettings.h"
#include "framework/SettlePauses.h"
#include "platform/AddressSpace.h"
#include "platform/Clock.h"
#include "platform/DebugTrace.h"
#include "platform/Errors.h"
#include "platform/Process.h"
#include "sysinfo/SystemInfoUnit.h"
#include "ui/BenchmarkForm.h"
#include "ui/DisplayFormats.h"
#include "ui/FormWidgets.h"
#include "ui/LatencyRunChoice.h"
#include "ui/RunProgress.h"
#include "validation/MMValidation.h"

namespace {

const QColor Lime(0, 255, 0);
// The captions with their access keys.
const QString RunSelectedCaption = QStringLiteral("Run &Selected Benchmark");
const QString RunAllCheckedCaption = QStringLiteral("Run &All Checked Benchmarks");
// Dark enough that white text on them, and they as text on a light button, read at a
// contrast of at least 4.5 to 1.
const QColor ValidationPassed(0, 112, 0);
const QColor ValidationFailed(192, 0, 0);

// Raised from a validation's progress step once Stop was pressed: it ends the list.
class EValidationStopped : public std::exception {};

// Lets the user read each validation's progress line.
constexpr std::uint32_t ValidationStepPauseMs = 250;

}  // namespace

namespace {

// The setting's minutes, or the default when it is not set or malformed (the field's
// value is what the runs take).
double StartingLongRunMinutes() {
  try {
    return ConfiguredLongRunMinutes();
  } catch (const EQuillbarError&) {
    return DefaultLongRunMinutes;
  }
}

}  // namespace

// The buttons sit right of the benchmark list, in the group box's grid.
void TfBenchmark::CreateRunControls(QGridLayout* group) {
  bRunSelectedBenchmark = new QPushButton(RunSelectedCaption, GroupBoxBenchmarks);
  bRunAllCheckedBenchmarks = new QPushButton(RunAllCheckedCaption, GroupBoxBenchmarks);
  RunTimeEdit = new QLineEdit(GroupBoxBenchmarks);
  RunTimeEdit->setReadOnly(true);
  auto* runsLabel = new QLabel(QStringLiteral("Runs per benchmark"), GroupBoxBenchmarks);
  RunsPerBenchmarkEdit = new QSpinBox(GroupBoxBenchmarks);
  RunsPerBenchmarkEdit->setRange(1, MaximumRunsPerBenchmark);
  RunsPerBenchmarkEdit->setValue(1);
  runsLabel->setBuddy(RunsPerBenchmarkEdit);
  ValidateButton = new QPushButton(QStringLiteral("Validate"), GroupBoxBenchmarks);
  ExtraValidateButton = new QPushButton(QStringLiteral("Extra Validate"), GroupBoxBenchmarks);
  ContractValidateButton = new QPushButton(QStringLiteral("Contract Validate"), GroupBoxBenchmarks);
  for (QPushButton* button :
       {bRunSelectedBenchmark, bRunAllCheckedBenchmarks, ValidateButton, ExtraValidateButton, ContractValidateButton})
    button->setFixedWidth(180);
  group->addWidget(bRunSelectedBenchmark, 1, 1);
  group->addWidget(bRunAllCheckedBenchmarks, 1, 2);
  group->addWidget(runsLabel, 2, 1, Qt::AlignRight);
  group->addWidget(RunsPerBenchmarkEdit, 2, 2);
  group->addWidget(RunTimeEdit, 3, 1, 1, 2);
  group->addWidget(ValidateButton, 4, 1);
  group->addWidget(ExtraValidateButton, 4, 2);
  group->addWidget(ContractValidateButton, 5, 1);
  LatencyRun = new TLatencyRunChoice(GroupBoxBenchmarks);
  group->addWidget(LatencyRun, 5, 2);
  auto* minutesLabel = new QLabel(QStringLiteral("Long run (min)"), GroupBoxBenchmarks);
  LongRunMinutesEdit = new QDoubleSpinBox(GroupBoxBenchmarks);
  LongRunMinutesEdit->setDecimals(2);
  LongRunMinutesEdit->setRange(0.01, MaximumLongRunMinutes);
  LongRunMinutesEdit->setToolTip(QStringLiteral(
      "How long \"Long run: churn over time\" lasts; the setting QUILLBAR_LONG_RUN_MINUTES gives the start value"));
  LongRunMinutesEdit->setValue(StartingLongRunMinutes());
  minutesLabel->setBuddy(LongRunMinutesEdit);
  group->addWidget(minutesLabel, 6, 1, Qt::AlignRight);
  group->addWidget(LongRunMinutesEdit, 6, 2);

}

// The progress of a run command and its Stop, in the row of buttons under the pages.
void TfBenchmark::CreateRunProgress(QHBoxLayout* row) {
  lRunProgress = new QLabel(centralWidget());
  RunProgressBar = new QProgressBar(centralWidget());
  RunProgressBar->setVisible(false);
  RunProgressBar->setMaximumWidth(160);
  bStop = new QPushButton(QStringLiteral("S&top"), centralWidget());
  bStop->setToolTip(QStringLiteral("Ends the running benchmark at once and records nothing for it (Esc)"));
  bStop->setEnabled(false);
  row->addWidget(lRunProgress, 1);
  row->addWidget(RunProgressBar);
  row->addWidget(bStop);
}

void TfBenchmark::ConnectRunControls() {
  connect(bStop, &QPushButton::clicked, this, &TfBenchmark::StopClick);
  OnCommand(bRunSelectedBenchmark, &QPushButton::clicked, &TfBenchmark::bRunSelectedBenchmarkClick);
  OnCommand(bRunAllCheckedBenchmarks, &QPushButton::clicked, &TfBenchmark::bRunAllCheckedBenchmarksClick);
  for (QPushButton* button : {ValidateButton, ExtraValidateButton, ContractValidateButton})
    connect(button, &QPushButton::clicked, this,
            [this, button] { TQuillbarApplication::RunCommand([&] { ValidateButtonClick(button); }); });
  validation_->OnProgress = [this](const std::string& name, const std::string& failedSoFar) {
    ValidationProgress(name, failedSoFar);
  };
  validation_->OnNote = [this](const std::string& name, const std::string& note) { ValidationNote(name, note); };
  validation_->Pause = [this](std::uint32_t ms) { Pause(ms); };
}

// ---- The run commands ----

void TfBenchmark::ShowProgressPage() { PageControl1->setCurrentWidget(TabSheetProgress); }

void TfBenchmark::AppendProgressLine(const std::string& line) {
  AppendMemoLine(mResults, line);
  EchoLine(line);
}

void TfBenchmark::ReplaceLastProgressLine(const std::string& line) {
  ReplaceLastMemoLine(mResults, Q(line));
  EchoLine(line);
}

// While a command runs, only the controls that would start another one are disabled:
// the window keeps answering, and Stop stays within reach.
void TfBenchmark::Pump() {
  if (RunActive) {
    QCoreApplication::processEvents();
    return;
  }
  setEnabled(false);
  QCoreApplication::processEvents();
  setEnabled(true);
}

void TfBenchmark::RecordResult(const TRunRecord& record) {
  if (LatencyRun->KeepRecord(record, ResultsFile(), *this)) return;
  const std::int64_t start = QueryPerformanceCounter();
  Results.AddRunRecord(record);
  runStages_.TimelineNs = Results.LastTimelineSaveNs();
  if (!BenchmarkEntryAdded) {
    ChallengeXml.AddBenchmarkEntry();
    BenchmarkEntryAdded = true;
  }
  ChallengeXml.UpdateBenchmarkResults(Results);
  runStages_.RecordNs = QueryPerformanceCounter() - start;
}

// One line per run of a run command, in microseconds: the child's start up to the
// span (creation left out), the instance's creation, the span, the destruction, the
// child's end up to its measurement here, recording the row, its timeline file, and
// the window's own updates (progress, results list, pumping): what the run took
// beyond those; last, when the run began, in ms of the program's age. A run without a
// measurement has its total only.
void TfBenchmark::TraceRunStages(const std::string& name, std::int64_t totalNs) const {
  const TRunStageTimes& t = runStages_;
  const long long beganMs = ProcessAgeMs() - totalNs / 1000000;
  char line[512];
  if (!t.Measured) {
    std::snprintf(line, sizeof line, "Run stages (us): %s\tother=%lld\tat=%lld", name.c_str(),
                  static_cast<long long>(totalNs / 1000), beganMs);
  } else {
    const std::int64_t creation = t.CreatedNs - t.ReadyNs, start = t.SpanStartNs - t.StartedNs - creation;
    const std::int64_t span = t.SpanEndNs - t.SpanStartNs, destruction = t.DestroyedNs - t.SpanEndNs;
    const std::int64_t end = t.ReturnedNs - t.DestroyedNs, row = t.RecordNs - t.TimelineNs - t.ListNs;
    const std::int64_t window = totalNs - start - creation - span - destruction - end - row - t.TimelineNs;
    std::snprintf(line, sizeof line,
                  "Run stages (us): %s\tstart=%lld\tcreation=%lld\tspan=%lld\tdestruction=%lld\tend=%lld\trow=%lld"
                  "\ttimeline=%lld\twindow=%lld\tat=%lld",
                  name.c_str(), static_cast<long long>(start / 1000), static_cast<long long>(creation / 1000),
                  static_cast<long long>(span / 1000), static_cast<long long>(destruction / 1000),
                  static_cast<long long>(end / 1000), static_cast<long long>(row / 1000),
                  static_cast<long long>(t.TimelineNs / 1000), static_cast<long long>(window / 1000), beganMs);
  }
  DebugTrace(line);
}

// A run refuses before its first benchmark when its results could not be kept.
void TfBenchmark::CheckCanRecord() const {
  Results.CheckCanRecord();
  ChallengeXml.CheckCanSave();
}

// Like the screen cursor of the toolkit it stands for: set, not stacked.
void TfBenchmark::SetBusyCursor(bool busy) {
  if (busy) {
    if (QGuiApplication::overrideCursor() == nullptr) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    return;
  }
  while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
}

void TfBenchmark::SetCommandsEnabled(bool enabled) {
  for (QWidget* control :
       std::initializer_list<QWidget*>{bRunSelectedBenchmark, bRunAllCheckedBenchmarks, ValidateButton, ExtraValidateButton,
                                       ContractValidateButton, RunsPerBenchmarkEdit, LongRunMinutesEdit, ToolBarResults})
    control->setEnabled(enabled);
  for (QAction* action : {MenuRunSelected, MenuRunAllChecked, MenuValidate, MenuExtraValidate, MenuHardening})
    action->setEnabled(enabled);
  bStop->setEnabled(!enabled);
  MenuStop->setEnabled(!enabled);
}

void TfBenchmark::BeginBusy(QPushButton* button) {
  WaitForEnvironment();
  commandTimer_.start();
  SetBusyCursor(true);
  RunTimeEdit->setText(QStringLiteral("Running"));
  SetBackground(RunTimeEdit, Lime);
  button->setText(QStringLiteral("Running"));
  RunActive = true;
  StopRequested = false;
  SetCommandsEnabled(false);
}

void TfBenchmark::EndBusy(const char* timeCaption) {
  SetBusyCursor(false);
  ResetBackground(RunTimeEdit);
  const QString text = QString::fromLatin1(timeCaption) + FormatElapsedTime(commandTimer_.elapsed(), QLocale());
  RunTimeEdit->setText(StopRequested ? QStringLiteral("Stopped; ") + text : text);
  EchoLine(RunTimeEdit->text().toStdString());
}

// The run state comes back also when an error escapes the command; a close asked for
// during the run happens once it has ended.
void TfBenchmark::EndRun() {
  RunActive = false;
  SetCommandsEnabled(true);
  SetBusyCursor(false);
  bRunSelectedBenchmark->setText(RunSelectedCaption);
  bRunAllCheckedBenchmarks->setText(RunAllCheckedCaption);
  RunProgressBar->setVisible(false);
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  }
}

void TfBenchmark::StopClick() {
  if (!RunActive || StopRequested) return;
  StopRequested = true;
  KillRunningChildren();
  if (stopLoop_ != nullptr) stopLoop_->quit();
  lRunProgress->setText(QStringLiteral("Stopping…"));
}

// A pause that keeps the window answering and ends early when the run is stopped.
void TfBenchmark::ResponsivePause(std::uint32_t ms) {
  const std::uint32_t length =
      PauseLeftMs(SettlePauseMs(ms, ConfiguredPauses()), pauseSinceNs_, QueryPerformanceCounter());
  if (length == 0) return;
  if (!RunActive) {
    Sleep(length);
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(length, &loop, &QEventLoop::quit);
  stopLoop_ = &loop;
  loop.exec();
  stopLoop_ = nullptr;
}

// In a child, the benchmark runs while this thread answers the window; Stop ends the
// child, whose error then ends the benchmark.
TBenchmarkMeasurer TfBenchmark::RunCommandMeasurer() {
  TBenchmarkMeasurer measure = LatencyRun->Measurer(BenchmarkChildCommand);
  if (BenchmarkChildCommand.empty()) return measure;
  return [measure](const TBenchmarkClass& benchmarkClass) {
    TBenchmarkMeasurement measurement;
    RunWhileAnswering([&] { measurement = measure(benchmarkClass); });
    return measurement;
  };
}

// One run of an earlier row of this manager, in seconds: its median ticks at the
// processor's clock rate.
double TfBenchmark::PriorRunSeconds(const std::string& benchmark) const {
  std::vector<double> ticks;
  for (int row = 0; row < ResultCount(); ++row) {
    const BenchmarkResult& result = Results.Row(row);
    if (result.Benchmark == benchmark && result.MemoryManager == ResultMMName) ticks.push_back(std::atof(result.Ticks.c_str()));
  }
  if (ticks.empty()) return -1;
  std::nth_element(ticks.begin(), ticks.begin() + ticks.size() / 2, ticks.end());
  const double ticksPerSecond = MeasureClockRate();
  return ticksPerSecond > 0 ? ticks[ticks.size() / 2] * (1 << 20) / ticksPerSecond : -1;
}

void TfBenchmark::ShowRunProgress(const TRunProgress& progress) {
  RunProgressBar->setVisible(true);
  RunProgressBar->setRange(0, progress.TotalRuns());
  RunProgressBar->setValue(progress.RunsDone());
  lRunProgress->setText(Q(progress.Text(commandTimer_.elapsed() / 1000.0)));
}

// The benchmarks at these registry positions, each RunsPerBenchmark times; between
// runs, and after the last one when pauseAfterLast, the settle pause. A stopped run
// records nothing and ends the command; the rows recorded before it stay.
void TfBenchmark::RunBenchmarks(const std::vector<int>& benchmarks, bool pauseAfterLast, bool selectEach) {
  SetLongRunMinutes(LongRunMinutesEdit->value());
  const TBenchmarkMeasurer measure = [this, inner = RunCommandMeasurer()](const TBenchmarkClass& benchmarkClass) {
    TBenchmarkMeasurement m = inner(benchmarkClass);
    runStages_ = {!m.Skipped, m.StartedNs, m.ReadyNs, m.CreatedNs, m.SpanStartNs, m.SpanEndNs, m.DestroyedNs,
                  QueryPerformanceCounter()};
    return m;
  };
  const int runs = RunsPerBenchmarkEdit->value();
  std::vector<std::string> names;
  for (int index : benchmarks) names.push_back(BenchmarkRegistry[index]->GetBenchmarkName());
  TRunProgress progress(names, runs, [this](const std::string& name) { return PriorRunSeconds(name); },
                        SettlePauseMs(BenchmarkSettlePauseMs, ConfiguredPauses()) / 1000.0);
  for (std::size_t b = 0; b < benchmarks.size() && !StopRequested; ++b) {
    if (selectEach) {
      QTreeWidgetItem* item = ListViewBenchmarks->topLevelItem(benchmarks[b]);
      ListViewBenchmarks->setCurrentItem(item);
      ListViewBenchmarks->scrollToItem(item);
      ListViewBenchmarksSelectItem(item, true);
    }
    for (int run = 0; run < runs && !StopRequested; ++run) {
      progress.Start(static_cast<int>(b), run);
      ShowRunProgress(progress);
      Pump();
      // Stop pressed while the window answered: the next child never starts.
      if (StopRequested) break;
      QElapsedTimer runTimer;
      runTimer.start();
      runStages_ = {};
      const std::int64_t runStart = QueryPerformanceCounter();
      const bool ran = RunBenchmarkToOutcome(*BenchmarkRegistry[benchmarks[b]], *this, measure);
      if (StopRequested) {
        ReplaceLastProgressLine(names[b] + ": stopped");
        break;
      }
      if (!ran) {
        ++FailedBenchmarks;
        ShowFailedRun();
      }
      progress.Done(runTimer.elapsed() / 1000.0);
      ShowRunProgress(progress);
      TraceRunStages(names[b], QueryPerformanceCounter() - runStart);
      const bool last = b + 1 == benchmarks.size() && run + 1 == runs;
      // The child's idle second after its span stands in for the pause.
      if ((!last || pauseAfterLast) && !IdleSecondStandsInForPause()) {
        // The settling second counts from the child's end: recording the row and
        // showing it settle with the machine, and the next child still starts a whole
        // pause after the last one ended.
        const std::int64_t asked = QueryPerformanceCounter();
        const std::int64_t pauseStart = runStages_.ReturnedNs != 0 ? runStages_.ReturnedNs : asked;
        pauseSinceNs_ = pauseStart;
        Pause(BenchmarkSettlePauseMs);
        pauseSinceNs_ = 0;
        // The pause as the setting asks it, and how much of it the run's own work after
        // the child's end filled.
        const std::int64_t lengthUs = std::int64_t{SettlePauseMs(BenchmarkSettlePauseMs, ConfiguredPauses())} * 1000;
        const std::int64_t settledUs = std::min((QueryPerformanceCounter() - pauseStart) / 1000, lengthUs);
        const std::int64_t overlapUs = std::min((asked - pauseStart) / 1000, settledUs);
        DebugTrace(("Run pause (us): " + std::to_string(settledUs) + " overlap " + std::to_string(overlapUs)).c_str());
      }
    }
  }
  if (StopRequested) AppendProgressLine("***Stopped***");
}

// A failed benchmark's progress line in red, with the remedy where there is one.
void TfBenchmark::ShowFailedRun() {
  QTextCursor cursor(mResults->document()->lastBlock());
  const QString line = cursor.block().text();
  if (line.endsWith(QStringLiteral(": Out of memory"))) {
    const std::uint64_t budget = ConfiguredAddressSpaceBudget();
    const QString remedy = budget == UINT64_MAX
                               ? QStringLiteral(" (the address space is unlimited: the machine ran out)")
                               : QStringLiteral(" under the %1 GiB budget: QUILLBAR_ADDRESS_SPACE raises it")
                                     .arg(static_cast<double>(budget) / (1ull << 30), 0, 'g', 3);
    ReplaceLastMemoLine(mResults, line + remedy);  // the batch's output keeps its line
    cursor = QTextCursor(mResults->document()->lastBlock());
  }
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  QTextCharFormat red;
  red.setForeground(QColor(200, 0, 0));
  cursor.mergeCharFormat(red);
  mResults->setCurrentCharFormat(QTextCharFormat());  // the next lines in the usual colour
}

void TfBenchmark::bRunSelectedBenchmarkClick() {
  const QList<QTreeWidgetItem*> selected = ListViewBenchmarks->selectedItems();
  if (selected.isEmpty()) return;
  CheckCanRecord();
  FailedBenchmarks = 0;
  BeginBusy(bRunSelectedBenchmark);
  const TRunGuard guard(this);
  Pump();
  RunBenchmarks({RegistryIndexOf(selected.first())}, false, false);
  if (ResultCount() > 0) Results.SaveResults();
  ShowScores();
  WriteSummaryFile();
  bRunSelectedBenchmark->setText(RunSelectedCaption);
  Pump();
  EndBusy("Benchmark Time: ");
}

std::string TfBenchmark::WhyBatchCannotStart() const {
  if (BenchmarkChildCommand.empty()) return {};  // the benchmarks run in this process
  for (int i = 0; i < ListViewBenchmarks->topLevelItemCount(); ++i)
    if (ListViewBenchmarks->topLevelItem(i)->checkState(0) == Qt::Checked)
      return WhyChildCannotStart({BenchmarkChildCommand.front(), StartCheckChildOption});
  return {};
}

void TfBenchmark::bRunAllCheckedBenchmarksClick() {
  CheckCanRecord();
  FailedBenchmarks = 0;
  BeginBusy(bRunAllCheckedBenchmarks);
  const TRunGuard guard(this);
  Pump();
  AppendProgressLine("***Running All Checked Benchmarks***");
  std::vector<int> checked;
  for (int i = 0; i < ListViewBenchmarks->topLevelItemCount(); ++i)
    if (ListViewBenchmarks->topLevelItem(i)->checkState(0) == Qt::Checked) checked.push_back(i);
  RunBenchmarks(checked, true, true);
  if (!StopRequested) AppendProgressLine("***All Checked Benchmarks Done***");
  bRunAllCheckedBenchmarks->setText(RunAllCheckedCaption);
  if (ResultCount() > 0) Results.SaveResults();
  ShowScores();
  WriteSummaryFile();
  EndBusy("Benchmark Time: ");
}

// ---- The validation buttons ----

namespace {

// The failed names of a list ("Validate2;Validate24;"), one a line.
QStringList FailedNames(const std::string& failures) {
  return Q(failures).split(u';', Qt::SkipEmptyParts);
}

// White text reads on the dark outcome colours, black on the light running one.
void SetMemoColours(QPlainTextEdit* memo, const QColor& background) {
  SetBackground(memo, background);
  QPalette palette = memo->palette();
  palette.setColor(QPalette::Text, background == Lime ? Qt::black : Qt::white);
  memo->setPalette(palette);
}

}  // namespace

// Before a list has run in this window its button says so; afterwards it tells the outcome.
void TfBenchmark::ShowValidationCaptions() {
  // The contract list keeps no outcome: its button only says what it runs.
  ContractValidateButton->setText(QStringLiteral("Contract Validate"));
  for (QPushButton* button : {ValidateButton, ExtraValidateButton}) {
    const bool extra = button == ExtraValidateButton;
    const bool done = extra ? ExtraValidationDone : ValidationDone;
    const QStringList failed = FailedNames(extra ? ExtraValidationFailures : ValidationFailures);
    const QString list = extra ? QStringLiteral("Extra Validations") : QStringLiteral("Validations");
    if (!done) {
      button->setText(extra ? QStringLiteral("E&xtra Validate") : QStringLiteral("&Validate"));
      button->setPalette(QPalette());
      button->setToolTip(QStringLiteral("Runs the %1 list").arg(list.toLower()));
    } else if (failed.isEmpty()) {
      button->setText(QStringLiteral("Passes ") + list);
      SetTextColour(button, ValidationPassed);
      button->setToolTip(QStringLiteral("Every validation of the list passed"));
    } else {
      button->setText(QStringLiteral("Fails %1 (%2)").arg(list).arg(failed.size()));
      SetTextColour(button, ValidationFailed);
      button->setToolTip(QStringLiteral("Failed: ") + failed.join(QStringLiteral(", ")));
    }
  }
}

void TfBenchmark::ValidateButtonClick(QPushButton* sender) {
  WaitForEnvironment();
  const bool contract = sender == ContractValidateButton;
  if (!contract) ChallengeXml.CheckCanSave();
  commandTimer_.start();
  SetBusyCursor(true);
  // The normal state comes back in every case, also when an error escapes.
  struct TRestore {
    TfBenchmark* Form;
    QPushButton* Button;
    QString Caption;
    ~TRestore() {
      Form->EndRun();
      ResetBackground(Form->RunTimeEdit);
      Form->ShowValidationCaptions();
      if (Button == Form->ContractValidateButton) Button->setText(Caption);
    }
  } restore{this, sender, sender->text()};
  RunActive = true;
  StopRequested = false;
  SetCommandsEnabled(false);
  sender->setText(QStringLiteral("Running"));
  RunTimeEdit->setText(QStringLiteral("Running"));
  SetBackground(RunTimeEdit, Lime);
  SetMemoColours(MemoValidation, Lime);
  MemoValidation->clear();
  PageControl1->setCurrentWidget(TabSheetValidation);
  Pump();
  if (!contract && !ValidationDone && !ExtraValidationDone) ChallengeXml.AddValidationEntry();
  std::string failures;
  try {
    failures = contract                        ? validation_->RunContractValidations()
               : sender == ExtraValidateButton ? validation_->RunExtraValidations()
                                               : validation_->RunValidations();
  } catch (const EValidationStopped&) {
    // A stopped list keeps the outcome of the list before it, here and in the XML.
    AppendMemoLine(MemoValidation, "Validation list stopped");
    EchoLine("Validation list stopped");
    RunTimeEdit->setText(QStringLiteral("Stopped"));
    return;
  }
  if (sender == ExtraValidateButton) {
    ExtraValidationFailures = failures;
    ExtraValidationDone = true;
  } else if (!contract) {
    ValidationFailures = failures;
    ValidationDone = true;
  }
  if (!contract)
    ChallengeXml.UpdateValidationResults(ValidationDone, ValidationFailures, ExtraValidationDone,
                                         ExtraValidationFailures);
  if (!failures.empty()) {
    SetMemoColours(MemoValidation, ValidationFailed);
    const std::string line = "Failed Validations: " + failures;
    AppendMemoLine(MemoValidation, line);
    EchoLine(line);
  } else {
    SetMemoColours(MemoValidation, ValidationPassed);
  }
  const QString text = QStringLiteral("Validation Time: ") + FormatElapsedTime(commandTimer_.elapsed(), QLocale());
  RunTimeEdit->setText(text);
  EchoLine(text.toStdString());
}

void TfBenchmark::ValidationProgress(const std::string& validationName, const std::string& failedSoFar) {
  const std::string text = FormatValidationProgress(validationName, failedSoFar);
  SetMemoColours(MemoValidation, failedSoFar.empty() ? ValidationPassed : ValidationFailed);
  RunTimeEdit->setText(Q(text));
  // The results say what each validation checks; the status line and the batch's
  // output keep the bare name.
  const TValidationStep* step = FindValidationStep(validationName);
  AppendMemoLine(MemoValidation, step == nullptr || step->Purpose == nullptr
                                     ? text
                                     : FormatValidationProgress(validationName + " (" + step->Purpose + ")", failedSoFar));
  EchoLine(text);
  Pump();
  Pause(ValidationStepPauseMs);
  if (StopRequested) throw EValidationStopped();
}

// A validation whose child process ended abnormally: the reason joins its progress line.
void TfBenchmark::ValidationNote(const std::string& validationName, const std::string& note) {
  const QString line = MemoValidation->document()->lastBlock().text() + QStringLiteral(" (") + Q(note) + u')';
  ReplaceLastMemoLine(MemoValidation, line);
  EchoLine(line.toStdString());
}
