// The main window: pick and run benchmarks, run the validations, read progress,
// results, scores and the description of the machine; with command-line switches it
// presses its own buttons and ends the program.
#pragma once
#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/BenchmarkChild.h"
#include "framework/RunProtocol.h"
#include "platform/Files.h"
#include "results/BenchmarkResults.h"
#include "results/ChallengeXml.h"
#include "results/ScoreReports.h"
#include "ui/DisplayFormats.h"
#include "ui/QtRegionalSettings.h"
#include "ui/QuillbarApplication.h"
#include "validation/HardeningChecks.h"

class QAction;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QGroupBox;
class QLineEdit;
class QMenu;
class QEventLoop;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QDoubleSpinBox;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TLatencyRunChoice;
class TMMValidation;
class TRunProgress;
class TColumnChoiceMenu;
class TComparisonPage;
class TfGraphs;

// Program start: the toolkit, the main window, the message loop. The start-up steps
// have run before. Returns the process's exit code.
int RunMainWindow(int argc, char** argv);

// The files the window works with; the defaults are those next to the executable.
struct TBenchmarkFormFiles {
  std::string ExecutablePath;  // the running executable, source of the executable copy
  std::string ResultsFile;
  std::string SummaryFile;
};
TBenchmarkFormFiles DefaultBenchmarkFormFiles();

class TfBenchmark : public QMainWindow, public TRunHost {
  Q_OBJECT

 public:
  // The arguments of the command line, without the program name.
  explicit TfBenchmark(std::vector<std::string> arguments,
                       TBenchmarkFormFiles files = DefaultBenchmarkFormFiles());
  ~TfBenchmark() override;

  // Waits until the processor line is measured and shown on the environment tab; the
  // runs wait for it, so that its busy thread never runs beside a measurement.
  void WaitForEnvironment();

  // ---- Handlers ----
  void FormCreate();
  void FormClose();
  void ListViewBenchmarksSelectItem(QTreeWidgetItem* item, bool selected);
  void PopupClearAllCheckMarksClick();
  void PopupSelectAllCheckMarksClick();
  void PopupCheckAllDefaultBenchmarksClick();
  void HandleCommandLine();
  void bRunSelectedBenchmarkClick();
  void bRunAllCheckedBenchmarksClick();
  // Empty when a benchmark's child can start under the budget (or none is checked, or
  // the benchmarks run in this process);
  // otherwise what to do, said once before the batch.
  std::string WhyBatchCannotStart() const;
  void ValidateButtonClick(QPushButton* sender);
  void ValidationProgress(const std::string& validationName, const std::string& failedSoFar);
  void ValidationNote(const std::string& validationName, const std::string& note);
  // Ends the running child at once; the command records nothing for it and ends.
  void StopClick();
  void ToolButtonCopyResultsClick();
  void bRenameMMClick();
  void ToolButton1Click();
  // "Memory over time" of the results list's context menu: the selected row's run.
  void PopupMemoryOverTimeClick();
  void ToolButtonDeleteResultsClick();
  void btnCopySummaryClick();
  void bGraphClick();
  void ReloadResults();
  void ShowScores();
  void WriteSummaryFile();
  void MemoryMeasureChange();
  // The menu commands that no button has.
  void SaveReportClick();
  void SaveChartClick();
  void MemoryOverTimeClick();
  void AboutClick();
  // "Hardening Checks" of the Run menu: the hardening list, reported on the validation
  // page (BenchmarkFormHardening.cpp).
  void HardeningClick();
  // The program's, the manager's, the compiler's and Qt's versions, and the system.
  QString AboutText() const;

  // ---- TRunHost ----
  void ShowProgressPage() override;
  void AppendProgressLine(const std::string& line) override;
  void ReplaceLastProgressLine(const std::string& line) override;
  void Pump() override;
  void RecordResult(const TRunRecord& record) override;

  // ---- State ----
  const std::string& ResultsFile() const { return Results.FileName(); }
  int ResultCount() const { return Results.ResultCount(); }
  TResultsList Results;
  // The validation component, owned by the window.
  TMMValidation& Validation() { return *validation_; }
  // The graphs window, owned by the window and hidden until opened; it carries the
  // score model. Created by FormCreate.
  TfGraphs* Graphs = nullptr;
  bool ValidationDone = false;
  std::string ValidationFailures;
  bool ExtraValidationDone = false;
  std::string ExtraValidationFailures;
  // Set with the session's first recorded result.
  bool BenchmarkEntryAdded = false;
  // The challenge XML document, loaded by FormCreate.
  TChallengeXml ChallengeXml;
  // Set while a batch switch runs its commands: every progress and validation line
  // then also goes to standard output.
  bool BatchMode = false;
  // Set when a batch has ended the program; the message loop then returns ProgramExitCode.
  bool ProgramEnded = false;
  int ProgramExitCode = 0;
  // The command that runs one benchmark in a child process (the benchmark's name is
  // appended); empty: benchmarks run in this process.
  std::vector<std::string> BenchmarkChildCommand = OwnBenchmarkChildCommand();
  // The command that runs one hardening check (the check's name and size are appended),
  // and the time limit of each child.
  std::vector<std::string> HardeningChildCommand{ProgramPath(), HardeningChildOption};
  std::uint32_t HardeningTimeLimitMs = HardeningChildTimeLimitMs;
  // Benchmarks of the last run command that ended with an error.
  int FailedBenchmarks = 0;
  // Every pause of the window's commands and of its validation lists (SettlePause, so
  // QUILLBAR_PAUSES shortens them): the settling second between benchmark runs, the
  // step after each validation line.
  std::function<void(std::uint32_t ms)> Pause;
  // Set while a run command or a validation list runs, and once Stop was pressed in it.
  bool RunActive = false;
  bool StopRequested = false;
  // Set when the window closed although its save at close failed (exit code 1).
  bool CloseSaveFailed = false;

  // ---- Controls ----
  QGroupBox* GroupBoxBenchmarks;
  QTreeWidget* ListViewBenchmarks;
  QPlainTextEdit* mBenchmarkDescription;
  QPushButton* bRunSelectedBenchmark;
  QPushButton* bRunAllCheckedBenchmarks;
  QLineEdit* RunTimeEdit;
  QSpinBox* RunsPerBenchmarkEdit;  // "Runs per benchmark": how often each run command runs a benchmark
  QDoubleSpinBox* LongRunMinutesEdit;  // "Long run (min)": how long a churn over time lasts
  TLatencyRunChoice* LatencyRun;   // "Latency run": the run commands time every heap call instead
  QPushButton* ValidateButton;
  QPushButton* ExtraValidateButton;
  QPushButton* ContractValidateButton;  // the contract list, which the challenge XML never holds
  QTabWidget* PageControl1;
  QWidget* TabSheetResults;
  QWidget* TabSheetValidation;
  QWidget* TabSheetProgress;
  QWidget* TabSheetScores;
  QWidget* TabSheetEnvironment;
  TComparisonPage* Comparison;  // the tab after "Scores"
  QToolBar* ToolBarResults;
  QToolButton* ToolButtonCopyResults;
  QToolButton* bRenameMM;
  QToolButton* ToolButton1;
  QToolButton* ToolButtonDeleteResults;
  QTreeWidget* ListViewResults;
  QPlainTextEdit* MemoValidation;
  QPlainTextEdit* mResults;
  QPlainTextEdit* MemoScores;
  QLabel* lMemoryMeasure;
  QComboBox* cbMemoryMeasure;  // on the Scores tab, above MemoScores
  QPlainTextEdit* MemoCPU;
  QPushButton* bGraph;
  QPushButton* btnCopySummary;
  QPushButton* bClose;
  QLabel* lRunProgress;  // under the pages: "Benchmark i of M, run r of R, …"
  QProgressBar* RunProgressBar;
  QPushButton* bStop;
  QMenu* PopupMenuBenchmarks;
  QMenu* PopupMenuResults;
  // A right click on the list's header: which of its columns are shown.
  TColumnChoiceMenu* ResultColumnsMenu;
  QAction* PopupMemoryOverTime;
  QAction* PopupClearAllCheckMarks;
  QAction* PopupSelectAllCheckMarks;
  QAction* PopupCheckAllDefaultBenchmarks;
  // The menu bar's commands.
  QAction* MenuSaveReport;
  QAction* MenuSaveChart;
  QAction* MenuExportComparison;
  QAction* MenuQuit;
  QAction* MenuRunSelected;
  QAction* MenuRunAllChecked;
  QAction* MenuStop;
  QAction* MenuValidate;
  QAction* MenuExtraValidate;
  QAction* MenuHardening;
  QAction* MenuGraphs;
  QAction* MenuMemoryOverTime;
  QAction* MenuComparison;
  QAction* MenuAbout;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void customEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void ConnectHandlers();
  // Connects a signal to a handler that runs as a command: an error that escapes it
  // goes to the default handler.
  template <class TSender, class TSignal>
  void OnCommand(TSender* sender, TSignal signal, void (TfBenchmark::*handler)()) {
    connect(sender, signal, this, [this, handler] { TQuillbarApplication::RunCommand([&] { (this->*handler)(); }); });
  }
  void MakeExecutableCopy() const;
  // The environment tab: the operating-system line at once, the processor line from a
  // thread of its own once its clock rate is measured (busy waiting, ~0.75 s), so
  // that the window is up meanwhile.
  void StartEnvironment();
  void ShowEnvironment();
  std::thread environmentThread_;
  QString environmentText_;  // written by the thread, read once it has ended
  // In batch mode, a line of progress or outcome also goes to standard output.
  void EchoLine(const std::string& line) const;
  void EndProgram(int exitCode);

  // ---- The benchmark list (BenchmarkFormList.cpp) ----
  // Creates the group box with the list and the description; returns its grid.
  QGridLayout* CreateBenchmarkList(QWidget* parent);
  void ConnectBenchmarkList();
  void FillBenchmarkList();
  void SetBenchmarkChecks(bool (*checked)(int index));
  // True when the key was a blank within a typed name, which only searches on.
  bool BenchmarkListKey(const QKeyEvent& key);

  // ---- The run controls and progress (BenchmarkFormRuns.cpp) ----
  void CreateRunControls(QGridLayout* group);
  void CreateRunProgress(QHBoxLayout* row);
  void ConnectRunControls();
  void ShowValidationCaptions();
  void CheckCanRecord() const;
  void SetCommandsEnabled(bool enabled);
  void BeginBusy(QPushButton* button);
  void EndRun();
  // Ends the run state when the command ends, also by an error.
  struct TRunGuard {
    TfBenchmark* Form;
    explicit TRunGuard(TfBenchmark* form) : Form(form) {}
    ~TRunGuard() { Form->EndRun(); }
    TRunGuard(const TRunGuard&) = delete;
    TRunGuard& operator=(const TRunGuard&) = delete;
  };
  void ResponsivePause(std::uint32_t ms);
  // Where the pause after a run counts from (the child's end), while it is under way.
  std::int64_t pauseSinceNs_ = 0;
  TBenchmarkMeasurer RunCommandMeasurer();
  double PriorRunSeconds(const std::string& benchmark) const;
  void ShowRunProgress(const TRunProgress& progress);
  void ShowFailedRun();
  void RunBenchmarks(const std::vector<int>& benchmarks, bool pauseAfterLast, bool selectEach);
  void EndBusy(const char* timeCaption);
  void SetBusyCursor(bool busy);

  // ---- The menu bar (BenchmarkFormMenus.cpp) ----
  void CreateMenus();
  void ConnectMenus();

  // ---- The result pages (BenchmarkFormPages.cpp) ----
  QTabWidget* CreateResultPages(QWidget* parent);
  void ConnectResultPages();
  void ShowResultsChange(TResultsChange change);
  void AddResultsItem(int row);
  void ShowTimeRan(QTreeWidgetItem* item, int row);
  int SelectedResultRow() const;
  // The results list's time ran in the locale of its last reset, and, by a hash of
  // benchmark, manager and second, the item shown without milliseconds (nullptr once
  // two rows share that second: they show the milliseconds).
  TTimeRanDisplay timeRanDisplay_{QLocale()};
  QHash<std::size_t, QTreeWidgetItem*> timeRanSeconds_;

  const std::vector<std::string> arguments_;
  const TBenchmarkFormFiles files_;
  TQtRegionalSettings settings_;
  std::unique_ptr<TMMValidation> validation_;
  QElapsedTimer commandTimer_;
  QElapsedTimer typingTimer_;  // since the last letter typed in the benchmark list
  QEventLoop* stopLoop_ = nullptr;  // the pause that Stop ends early
  // Times of the run in progress, in ns, for the batch's stage trace under QUILLBAR_DEBUG.
  struct TRunStageTimes {
    bool Measured = false;  // a measurement came back (not skipped, no error)
    std::int64_t StartedNs = 0, ReadyNs = 0, CreatedNs = 0, SpanStartNs = 0, SpanEndNs = 0, DestroyedNs = 0;
    std::int64_t ReturnedNs = 0;  // the measurement reached this process
    std::int64_t RecordNs = 0;    // recording the row: results file, timeline file, challenge XML
    std::int64_t TimelineNs = 0;  // of which the timeline file
    std::int64_t ListNs = 0;      // of which the results list's new item
  } runStages_;
  void TraceRunStages(const std::string& name, std::int64_t totalNs) const;
  bool closeAfterRun_ = false;
};
