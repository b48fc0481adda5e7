// The main window's run controls and progress: the run and validation buttons, the
// runs per benchmark, the run-time line, the run commands and the progress they show.
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTreeWidget>

#include "framework/BenchmarkChild.h"
#include "framework/BenchmarkClassUnit.h"
#include "framework/SettlePauses.h"
#include "ui/BenchmarkForm.h"
#include "ui/DisplayFormats.h"
#include "ui/FormWidgets.h"
#include "ui/LatencyRunChoice.h"
#include "validation/MMValidation.h"

namespace {

const QColor Lime(0, 255, 0);
// The captions with their access keys.
const QString RunSelectedCaption = QStringLiteral("Run &Selected Benchmark");
const QString RunAllCheckedCaption = QStringLiteral("Run &All Checked Benchmarks");
const QColor ValidationPassed(0, 128, 0);
const QColor ValidationFailed(255, 0, 0);

// Lets the user read each validation's progress line.
constexpr std::uint32_t ValidationStepPauseMs = 250;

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
}

void TfBenchmark::ConnectRunControls() {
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

void TfBenchmark::Pump() {
  setEnabled(false);
  QCoreApplication::processEvents();
  setEnabled(true);
}

void TfBenchmark::RecordResult(const TRunRecord& record) {
  if (LatencyRun->KeepRecord(record, ResultsFile(), *this)) return;
  Results.AddRunRecord(record);
  if (!BenchmarkEntryAdded) {
    ChallengeXml.AddBenchmarkEntry();
    BenchmarkEntryAdded = true;
  }
  ChallengeXml.UpdateBenchmarkResults(Results);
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

void TfBenchmark::BeginBusy(QPushButton* button) {
  commandTimer_.start();
  SetBusyCursor(true);
  RunTimeEdit->setText(QStringLiteral("Running"));
  SetBackground(RunTimeEdit, Lime);
  button->setText(QStringLiteral("Running"));
}

void TfBenchmark::EndBusy(const char* timeCaption) {
  SetBusyCursor(false);
  ResetBackground(RunTimeEdit);
  const QString text = QString::fromLatin1(timeCaption) + FormatElapsedTime(commandTimer_.elapsed(), QLocale());
  RunTimeEdit->setText(text);
  EchoLine(text.toStdString());
}

// A benchmark that fails ends itself, not the command.
bool TfBenchmark::RunBenchmark(const TBenchmarkClass& benchmarkClass, const TBenchmarkMeasurer& measure) {
  const bool ran = RunBenchmarkToOutcome(benchmarkClass, *this, measure);
  if (!ran) ++FailedBenchmarks;
  return ran;
}

void TfBenchmark::bRunSelectedBenchmarkClick() {
  const QList<QTreeWidgetItem*> selected = ListViewBenchmarks->selectedItems();
  if (selected.isEmpty()) return;
  CheckCanRecord();
  const TBenchmarkMeasurer measure = LatencyRun->Measurer(BenchmarkChildCommand);
  FailedBenchmarks = 0;
  BeginBusy(bRunSelectedBenchmark);
  Pump();
  const TBenchmarkClass& benchmarkClass = *BenchmarkRegistry[RegistryIndexOf(selected.first())];
  for (int run = 0; run < RunsPerBenchmarkEdit->value(); ++run) {
    if (run > 0) Pause(BenchmarkSettlePauseMs);
    RunBenchmark(benchmarkClass, measure);
  }
  if (ResultCount() > 0) Results.SaveResults();
  ShowScores();
  WriteSummaryFile();
  bRunSelectedBenchmark->setText(RunSelectedCaption);
  Pump();
  EndBusy("Benchmark Time: ");
}

void TfBenchmark::bRunAllCheckedBenchmarksClick() {
  CheckCanRecord();
  const TBenchmarkMeasurer measure = LatencyRun->Measurer(BenchmarkChildCommand);
  FailedBenchmarks = 0;
  BeginBusy(bRunAllCheckedBenchmarks);
  Pump();
  AppendProgressLine("***Running All Checked Benchmarks***");
  for (int i = 0; i < ListViewBenchmarks->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListViewBenchmarks->topLevelItem(i);
    if (item->checkState(0) != Qt::Checked) continue;
    ListViewBenchmarks->setCurrentItem(item);
    ListViewBenchmarks->scrollToItem(item);
    ListViewBenchmarksSelectItem(item, true);
    Pump();
    for (int run = 0; run < RunsPerBenchmarkEdit->value(); ++run) {
      RunBenchmark(*BenchmarkRegistry[RegistryIndexOf(item)], measure);
      Pause(BenchmarkSettlePauseMs);
    }
  }
  AppendProgressLine("***All Checked Benchmarks Done***");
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
  const bool contract = sender == ContractValidateButton;
  if (!contract) ChallengeXml.CheckCanSave();
  commandTimer_.start();
  SetBusyCursor(true);
  // The normal state comes back in every case, also when an error escapes.
  struct TRestore {
    TfBenchmark* Form;
    ~TRestore() {
      Form->SetBusyCursor(false);
      ResetBackground(Form->RunTimeEdit);
      Form->ShowValidationCaptions();
    }
  } restore{this};
  sender->setText(QStringLiteral("Running"));
  RunTimeEdit->setText(QStringLiteral("Running"));
  SetBackground(RunTimeEdit, Lime);
  SetMemoColours(MemoValidation, Lime);
  MemoValidation->clear();
  PageControl1->setCurrentWidget(TabSheetValidation);
  Pump();
  if (!contract && !ValidationDone && !ExtraValidationDone) ChallengeXml.AddValidationEntry();
  std::string failures;
  if (contract) {
    failures = validation_->RunContractValidations();
  } else if (sender == ExtraValidateButton) {
    failures = validation_->RunExtraValidations();
    ExtraValidationFailures = failures;
    ExtraValidationDone = true;
  } else {
    failures = validation_->RunValidations();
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
  AppendMemoLine(MemoValidation, text);
  EchoLine(text);
  Pump();
  Pause(ValidationStepPauseMs);
}

// A validation whose child process ended abnormally: the reason joins its progress line.
void TfBenchmark::ValidationNote(const std::string& validationName, const std::string& note) {
  const QString line = MemoValidation->document()->lastBlock().text() + QStringLiteral(" (") + Q(note) + u')';
  ReplaceLastMemoLine(MemoValidation, line);
  EchoLine(line.toStdString());
}
