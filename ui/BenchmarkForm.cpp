#include "ui/BenchmarkForm.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTextBlock>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "framework/BenchmarkChild.h"
#include "framework/BenchmarkClassUnit.h"
#include "framework/BuildNames.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "sysinfo/SystemInfoUnit.h"
#include "ui/BatchSwitches.h"
#include "ui/DesignedFont.h"
#include "ui/DisplayFormats.h"
#include "ui/GraphsForm.h"
#include "ui/MemoryMeasureSelector.h"
#include "ui/QuillbarApplication.h"
#include "ui/RenameMMForm.h"
#include "validation/MMValidation.h"

namespace {

const char* const DesignedCaption = "Quillbar MM challenge V&U";
const QEvent::Type CommandLineEvent = static_cast<QEvent::Type>(QEvent::User + 1);
const QColor Lime(0, 255, 0);
const QColor ValidationPassed(0, 128, 0);
const QColor ValidationFailed(255, 0, 0);

QString Q(const std::string& text) { return QString::fromStdString(text); }

QFont CourierNew() {
  QFont font;
  font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                    QStringLiteral("DejaVu Sans Mono")});
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(8);
  return font;
}

QPlainTextEdit* NewMemo(QWidget* parent, bool courier) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  if (courier) memo->setFont(CourierNew());
  return memo;
}

void SetBackground(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, colour);
  widget->setPalette(palette);
}

// The window colour of the widget's class, as the style gives it.
void ResetBackground(QWidget* widget) {
  SetBackground(widget, QApplication::palette(widget).color(QPalette::Base));
}

void SetTextColour(QPushButton* button, const QColor& colour) {
  QPalette palette = button->palette();
  palette.setColor(QPalette::ButtonText, colour);
  button->setPalette(palette);
}

void AppendMemoLine(QPlainTextEdit* memo, const std::string& line) { memo->appendPlainText(Q(line)); }

void ReplaceLastMemoLine(QPlainTextEdit* memo, const QString& line) {
  QTextCursor cursor(memo->document()->lastBlock());
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(line);
}

int RegistryIndexOf(const QTreeWidgetItem* item) { return item->data(0, Qt::UserRole).toInt(); }

QToolButton* NewToolButton(QToolBar* bar, const QString& caption, QStyle::StandardPixmap pixmap,
                           const char* themeIcon) {
  auto* button = new QToolButton(bar);
  button->setText(caption);
  button->setIcon(QIcon::fromTheme(QString::fromLatin1(themeIcon), bar->style()->standardIcon(pixmap)));
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->addWidget(button);
  return button;
}

}  // namespace

// ---- Program start ----

TBenchmarkFormFiles DefaultBenchmarkFormFiles() { return {ProgramPath(), ::ResultsFile(), SummaryFile()}; }

namespace {

// No display to open a window on, and no platform chosen: Qt could only abort.
bool NoDisplay() {
  return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
         qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

bool HeadlessPlatformChosen() {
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
  }
  TQuillbarApplication application(argc, argv);
  TQuillbarApplication::setStyle(QStringLiteral("Fusion"));
  TfBenchmark window(arguments);
  const bool created = TQuillbarApplication::RunCommand([&] { window.FormCreate(); });
  // Without a display nobody could read the error or close the window.
  if (!created && TQuillbarApplication::IsHeadless()) return 1;
  window.show();
  const int exitCode = application.exec();
  return window.CloseSaveFailed ? 1 : exitCode;
}

// ---- Creation: the controls as designed ----

TfBenchmark::TfBenchmark(std::vector<std::string> arguments, TBenchmarkFormFiles files)
    : Results(files.ResultsFile),
      arguments_(std::move(arguments)),
      files_(std::move(files)),
      validation_(std::make_unique<TMMValidation>()) {
  CreateControls();
  ConnectHandlers();
}

TfBenchmark::~TfBenchmark() = default;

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

  // The group box widens with the window; the page control takes the rest.
  GroupBoxBenchmarks = new QGroupBox(QStringLiteral("Benchmarks"), central);
  GroupBoxBenchmarks->setFixedHeight(300);
  auto* group = new QGridLayout(GroupBoxBenchmarks);
  ListViewBenchmarks = new QTreeWidget(GroupBoxBenchmarks);
  ListViewBenchmarks->setRootIsDecorated(false);
  ListViewBenchmarks->setUniformRowHeights(true);
  ListViewBenchmarks->setSelectionMode(QAbstractItemView::SingleSelection);
  ListViewBenchmarks->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewBenchmarks->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListViewBenchmarks->setContextMenuPolicy(Qt::CustomContextMenu);
  ListViewBenchmarks->header()->setSectionsClickable(false);
  ListViewBenchmarks->header()->setSectionsMovable(false);
  ListViewBenchmarks->header()->setStretchLastSection(false);
  {
    static const struct {
      const char* Caption;
      int Width;
    } columns[] = {{"Benchmarks", 200},   {"Category", 150},        {"Speed Weigth", 80},
                   {"Mem Usage Weigth", 110}, {"Relative Weigth", 90}, {"Global Weigth", 80}};
    QStringList captions;
    for (const auto& column : columns) captions << QString::fromLatin1(column.Caption);
    ListViewBenchmarks->setHeaderLabels(captions);
    for (int i = 0; i < 6; ++i) {
      ListViewBenchmarks->setColumnWidth(i, columns[i].Width);
      if (i >= 2) ListViewBenchmarks->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    }
  }
  // The selection stays visible when the list has no focus.
  {
    QPalette palette = ListViewBenchmarks->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
      palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    ListViewBenchmarks->setPalette(palette);
  }
  group->addWidget(ListViewBenchmarks, 0, 0, 1, 3);
  mBenchmarkDescription = NewMemo(GroupBoxBenchmarks, false);
  mBenchmarkDescription->setReadOnly(true);
  mBenchmarkDescription->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  group->addWidget(mBenchmarkDescription, 1, 0, 4, 1);
  bRunSelectedBenchmark = new QPushButton(QStringLiteral("Run Selected Benchmark"), GroupBoxBenchmarks);
  bRunAllCheckedBenchmarks = new QPushButton(QStringLiteral("Run All Checked Benchmarks"), GroupBoxBenchmarks);
  RunTimeEdit = new QLineEdit(GroupBoxBenchmarks);
  RunTimeEdit->setReadOnly(true);
  auto* runsLabel = new QLabel(QStringLiteral("Runs per benchmark"), GroupBoxBenchmarks);
  RunsPerBenchmarkEdit = new QSpinBox(GroupBoxBenchmarks);
  RunsPerBenchmarkEdit->setRange(1, MaximumRunsPerBenchmark);
  RunsPerBenchmarkEdit->setValue(1);
  runsLabel->setBuddy(RunsPerBenchmarkEdit);
  ValidateButton = new QPushButton(QStringLiteral("Validate"), GroupBoxBenchmarks);
  ExtraValidateButton = new QPushButton(QStringLiteral("Extra Validate"), GroupBoxBenchmarks);
  for (QPushButton* button : {bRunSelectedBenchmark, bRunAllCheckedBenchmarks, ValidateButton, ExtraValidateButton})
    button->setFixedWidth(180);
  group->addWidget(bRunSelectedBenchmark, 1, 1);
  group->addWidget(bRunAllCheckedBenchmarks, 1, 2);
  group->addWidget(runsLabel, 2, 1, Qt::AlignRight);
  group->addWidget(RunsPerBenchmarkEdit, 2, 2);
  group->addWidget(RunTimeEdit, 3, 1, 1, 2);
  group->addWidget(ValidateButton, 4, 1);
  group->addWidget(ExtraValidateButton, 4, 2);
  group->setColumnStretch(0, 1);
  group->setRowStretch(0, 1);
  layout->addWidget(GroupBoxBenchmarks);

  PageControl1 = new QTabWidget(central);
  TabSheetResults = new QWidget(PageControl1);
  {
    auto* page = new QVBoxLayout(TabSheetResults);
    page->setContentsMargins(2, 2, 2, 2);
    page->setSpacing(2);
    ToolBarResults = new QToolBar(TabSheetResults);
    ToolBarResults->setIconSize(QSize(16, 16));
    ToolButtonCopyResults = NewToolButton(ToolBarResults, QStringLiteral("Copy to Clipboard"),
                                          QStyle::SP_FileDialogDetailedView, "edit-copy");
    bRenameMM = NewToolButton(ToolBarResults, QStringLiteral("Rename MM"), QStyle::SP_FileDialogContentsView,
                              "edit-rename");
    ToolButton1 = NewToolButton(ToolBarResults, QStringLiteral("Delete results for MM"), QStyle::SP_TrashIcon,
                                "edit-delete");
    ToolButtonDeleteResults = NewToolButton(ToolBarResults, QStringLiteral("Delete All Results"),
                                            QStyle::SP_DialogDiscardButton, "edit-clear");
    page->addWidget(ToolBarResults);
    ListViewResults = new QTreeWidget(TabSheetResults);
    ListViewResults->setRootIsDecorated(false);
    ListViewResults->setUniformRowHeights(true);
    ListViewResults->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewResults->header()->setSectionsClickable(false);
    ListViewResults->setContextMenuPolicy(Qt::CustomContextMenu);
    ListViewResults->header()->setStretchLastSection(false);
    QStringList captions;
    for (const TResultColumn& column : ResultColumns) captions << QString::fromLatin1(column.Caption);
    ListViewResults->setHeaderLabels(captions);
    for (int i = 0; i < ResultColumnCount; ++i) {
      if (ResultColumns[i].RightAligned)
        ListViewResults->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
      ListViewResults->setColumnHidden(i, !ResultColumns[i].Visible);
    }
    page->addWidget(ListViewResults);
  }
  PageControl1->addTab(TabSheetResults, QStringLiteral("Benchmark Results"));
  TabSheetValidation = MemoValidation = NewMemo(PageControl1, false);
  PageControl1->addTab(TabSheetValidation, QStringLiteral("Validation Results"));
  TabSheetProgress = mResults = NewMemo(PageControl1, true);
  PageControl1->addTab(TabSheetProgress, QStringLiteral("Progress"));
  TabSheetScores = new QWidget(PageControl1);
  {
    auto* page = new QVBoxLayout(TabSheetScores);
    page->setContentsMargins(2, 2, 2, 2);
    page->setSpacing(2);
    auto* bar = new QHBoxLayout;
    lMemoryMeasure = new QLabel(QStringLiteral("Memory measure:"), TabSheetScores);
    cbMemoryMeasure = NewMemoryMeasureSelector(TabSheetScores);
    bar->addWidget(lMemoryMeasure);
    bar->addWidget(cbMemoryMeasure);
    bar->addStretch(1);
    page->addLayout(bar);
    MemoScores = NewMemo(TabSheetScores, true);
    page->addWidget(MemoScores);
  }
  PageControl1->addTab(TabSheetScores, QStringLiteral("Scores"));
  TabSheetEnvironment = MemoCPU = NewMemo(PageControl1, true);
  PageControl1->addTab(TabSheetEnvironment, QStringLiteral("Environment"));
  layout->addWidget(PageControl1, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bGraph = new QPushButton(QStringLiteral("View Graphs"), central);
  btnCopySummary = new QPushButton(QStringLiteral("Copy Summary to Clipboard"), central);
  bClose = new QPushButton(QStringLiteral("Close"), central);
  for (QPushButton* button : {bGraph, btnCopySummary, bClose}) bottom->addWidget(button);
  layout->addLayout(bottom);

  PopupMenuResults = new QMenu(this);
  PopupMemoryOverTime = PopupMenuResults->addAction(QStringLiteral("Memory over time"));
  PopupMenuBenchmarks = new QMenu(this);
  PopupClearAllCheckMarks = PopupMenuBenchmarks->addAction(QStringLiteral("Clear All Check Marks"));
  PopupSelectAllCheckMarks = PopupMenuBenchmarks->addAction(QStringLiteral("Check All Benchmarks"));
  PopupMenuBenchmarks->addSeparator();
  PopupCheckAllDefaultBenchmarks = PopupMenuBenchmarks->addAction(QStringLiteral("Check All Default Benchmarks"));
}

// Every handler runs as a command: an error that escapes it goes to the default handler.
void TfBenchmark::ConnectHandlers() {
  const auto on = [this](auto* sender, auto signal, void (TfBenchmark::*handler)()) {
    connect(sender, signal, this, [this, handler] { TQuillbarApplication::RunCommand([&] { (this->*handler)(); }); });
  };
  on(bRunSelectedBenchmark, &QPushButton::clicked, &TfBenchmark::bRunSelectedBenchmarkClick);
  on(bRunAllCheckedBenchmarks, &QPushButton::clicked, &TfBenchmark::bRunAllCheckedBenchmarksClick);
  on(ToolButtonCopyResults, &QToolButton::clicked, &TfBenchmark::ToolButtonCopyResultsClick);
  on(bRenameMM, &QToolButton::clicked, &TfBenchmark::bRenameMMClick);
  on(ToolButton1, &QToolButton::clicked, &TfBenchmark::ToolButton1Click);
  on(ToolButtonDeleteResults, &QToolButton::clicked, &TfBenchmark::ToolButtonDeleteResultsClick);
  on(btnCopySummary, &QPushButton::clicked, &TfBenchmark::btnCopySummaryClick);
  on(bGraph, &QPushButton::clicked, &TfBenchmark::bGraphClick);
  on(cbMemoryMeasure, &QComboBox::activated, &TfBenchmark::MemoryMeasureChange);
  on(PopupClearAllCheckMarks, &QAction::triggered, &TfBenchmark::PopupClearAllCheckMarksClick);
  on(PopupSelectAllCheckMarks, &QAction::triggered, &TfBenchmark::PopupSelectAllCheckMarksClick);
  on(PopupCheckAllDefaultBenchmarks, &QAction::triggered, &TfBenchmark::PopupCheckAllDefaultBenchmarksClick);
  for (QPushButton* button : {ValidateButton, ExtraValidateButton})
    connect(button, &QPushButton::clicked, this,
            [this, button] { TQuillbarApplication::RunCommand([&] { ValidateButtonClick(button); }); });
  connect(bClose, &QPushButton::clicked, this, &QWidget::close);
  connect(ListViewResults, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PopupMemoryOverTime->setEnabled(SelectedResultRow() >= 0);
    PopupMenuResults->popup(ListViewResults->viewport()->mapToGlobal(at));
  });
  connect(PopupMemoryOverTime, &QAction::triggered, this,
          [this] { TQuillbarApplication::RunCommand([this] { PopupMemoryOverTimeClick(); }); });
  connect(ListViewBenchmarks, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PopupMenuBenchmarks->popup(ListViewBenchmarks->viewport()->mapToGlobal(at));
  });
  connect(ListViewBenchmarks, &QTreeWidget::itemSelectionChanged, this, [this] {
    TQuillbarApplication::RunCommand([&] {
      for (QTreeWidgetItem* item : ListViewBenchmarks->selectedItems()) ListViewBenchmarksSelectItem(item, true);
    });
  });
  Results.SetObserver([this](TResultsChange change) { ShowResultsChange(change); });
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
  const std::string decimalPoint = settings_.DecimalSeparator();
  MemoCPU->setPlainText(Q(ProcessorDescription(decimalPoint.size() == 1 ? decimalPoint[0] : '.')) +
                        QStringLiteral("\n\n") + Q(OSDescription()));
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
  validation_->OnProgress = [this](const std::string& name, const std::string& failedSoFar) {
    ValidationProgress(name, failedSoFar);
  };
  validation_->OnNote = [this](const std::string& name, const std::string& note) { ValidationNote(name, note); };
  MemoValidation->clear();
  PageControl1->setCurrentWidget(TabSheetResults);
  ExtraValidateButton->setText(QStringLiteral("No QuillBar Quality Label"));
  SetTextColour(ExtraValidateButton, ValidationFailed);
  ValidateButton->setText(QStringLiteral("Passes Validations"));
  SetTextColour(ValidateButton, ValidationPassed);
  if (!arguments_.empty()) QCoreApplication::postEvent(this, new QEvent(CommandLineEvent));
}

// The copy carries the compiler and the manager in its name, so running the copy
// makes no further copy. A failed copy is ignored; a read-only folder gets none.
void TfBenchmark::MakeExecutableCopy() const {
  const std::string& path = files_.ExecutablePath;
  if (path.find(std::string("_") + MMName) != std::string::npos) return;
  const std::filesystem::path executable(path);
  if (!FolderWritable(executable.parent_path().string())) return;
  const std::filesystem::path copy =
      executable.parent_path() / (executable.stem().string() + "_" + CompilerName + "_" + MMName);
  try {
    CopyFileKeepingMode(path, copy.string());
  } catch (const std::exception&) {
  }
}

void TfBenchmark::FillBenchmarkList() {
  const QLocale locale;
  ListViewBenchmarks->clear();
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i) {
    const TBenchmarkClass& benchmark = *BenchmarkRegistry[i];
    auto* item = new QTreeWidgetItem(ListViewBenchmarks);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    item->setCheckState(0, benchmark.IsDefaultBenchmark() ? Qt::Checked : Qt::Unchecked);
    item->setText(0, Q(benchmark.GetBenchmarkName()));
    item->setText(1, QString::fromLatin1(CategoryNames[benchmark.GetCategory()]));
    item->setText(2, FormatWeight(benchmark.GetSpeedWeight(), locale));
    item->setText(3, FormatWeight(1.0 - benchmark.GetSpeedWeight(), locale));
    item->setText(4, FormatWeight(benchmark.GetRelativeWeight(), locale));
    item->setText(5, FormatWeight(GlobalWeights[i], locale));
    for (int column = 2; column < 6; ++column) item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }
  // Every name and category whole: the designed widths, wider where the text needs it.
  for (int column = 0; column < ListViewBenchmarks->columnCount(); ++column) {
    const int designed = ListViewBenchmarks->columnWidth(column);
    ListViewBenchmarks->resizeColumnToContents(column);
    ListViewBenchmarks->setColumnWidth(column, std::max(designed, ListViewBenchmarks->columnWidth(column)));
  }
}

void TfBenchmark::FormClose() {
  if (ResultCount() > 0) Results.SaveResults();
}

// A close whose save fails never traps the user: the window offers to try again, to
// close anyway or to stay open. Without a display the error goes to standard error,
// the window closes and the program ends with exit code 1.
void TfBenchmark::closeEvent(QCloseEvent* event) {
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
    QMessageBox box(QMessageBox::Critical, windowTitle(),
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

// ---- The benchmark list and its menu ----

void TfBenchmark::ListViewBenchmarksSelectItem(QTreeWidgetItem* item, bool selected) {
  if (item == nullptr || !selected) return;
  QString description = Q(BenchmarkRegistry[RegistryIndexOf(item)]->GetBenchmarkDescription());
  mBenchmarkDescription->setPlainText(description.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TfBenchmark::SetBenchmarkChecks(bool (*checked)(int index)) {
  for (int i = 0; i < ListViewBenchmarks->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListViewBenchmarks->topLevelItem(i);
    item->setCheckState(0, checked(RegistryIndexOf(item)) ? Qt::Checked : Qt::Unchecked);
  }
}

void TfBenchmark::PopupClearAllCheckMarksClick() {
  SetBenchmarkChecks([](int) { return false; });
}

void TfBenchmark::PopupSelectAllCheckMarksClick() {
  SetBenchmarkChecks([](int) { return true; });
}

void TfBenchmark::PopupCheckAllDefaultBenchmarksClick() {
  SetBenchmarkChecks([](int index) { return BenchmarkRegistry[index]->IsDefaultBenchmark(); });
}

// ---- The batch switches ----

void TfBenchmark::customEvent(QEvent* event) {
  if (event->type() != CommandLineEvent) return;
  const bool completed = TQuillbarApplication::RunCommand([this] { HandleCommandLine(); });
  // Without a display nobody can close the window after a failed batch: it closes
  // itself, keeping the results recorded so far, and the exit code tells the failure.
  if (!completed && BatchMode && TQuillbarApplication::IsHeadless()) {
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
    case TBatchAction::Benchmarks:
      bRunAllCheckedBenchmarksClick();
      if (FailedBenchmarks > 0) exitCode = 1;
      break;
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
  ProgramEnded = true;
  ProgramExitCode = exitCode;
  QCoreApplication::exit(exitCode);
}

void TfBenchmark::EchoLine(const std::string& line) const {
  if (!BatchMode) return;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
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
  const TBenchmarkMeasurer measure = BenchmarkMeasurer(BenchmarkChildCommand);
  FailedBenchmarks = 0;
  BeginBusy(bRunSelectedBenchmark);
  Pump();
  const TBenchmarkClass& benchmarkClass = *BenchmarkRegistry[RegistryIndexOf(selected.first())];
  for (int run = 0; run < RunsPerBenchmarkEdit->value(); ++run) {
    if (run > 0) Sleep(1000);  // lets the system settle before the next measurement
    RunBenchmark(benchmarkClass, measure);
  }
  if (ResultCount() > 0) Results.SaveResults();
  ShowScores();
  WriteSummaryFile();
  bRunSelectedBenchmark->setText(QStringLiteral("Run Selected Benchmark"));
  Pump();
  EndBusy("Benchmark Time: ");
}

void TfBenchmark::bRunAllCheckedBenchmarksClick() {
  CheckCanRecord();
  const TBenchmarkMeasurer measure = BenchmarkMeasurer(BenchmarkChildCommand);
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
      Sleep(1000);  // lets the system settle before the next measurement
    }
  }
  AppendProgressLine("***All Checked Benchmarks Done***");
  bRunAllCheckedBenchmarks->setText(QStringLiteral("Run All Checked Benchmarks"));
  if (ResultCount() > 0) Results.SaveResults();
  ShowScores();
  WriteSummaryFile();
  EndBusy("Benchmark Time: ");
}

// ---- The validation buttons ----

void TfBenchmark::ValidateButtonClick(QPushButton* sender) {
  ChallengeXml.CheckCanSave();
  commandTimer_.start();
  SetBusyCursor(true);
  // The normal state comes back in every case, also when an error escapes.
  struct TRestore {
    TfBenchmark* Form;
    QPushButton* Button;
    QString Caption;
    ~TRestore() {
      Form->SetBusyCursor(false);
      ResetBackground(Form->RunTimeEdit);
      Button->setText(Caption);
    }
  } restore{this, sender, sender->text()};
  sender->setText(QStringLiteral("Running"));
  RunTimeEdit->setText(QStringLiteral("Running"));
  SetBackground(RunTimeEdit, Lime);
  SetBackground(MemoValidation, Lime);
  MemoValidation->clear();
  PageControl1->setCurrentWidget(TabSheetValidation);
  Pump();
  if (!ValidationDone && !ExtraValidationDone) ChallengeXml.AddValidationEntry();
  std::string failures;
  if (sender == ExtraValidateButton) {
    failures = validation_->RunExtraValidations();
    ExtraValidationFailures = failures;
    ExtraValidationDone = true;
  } else {
    failures = validation_->RunValidations();
    ValidationFailures = failures;
    ValidationDone = true;
  }
  ChallengeXml.UpdateValidationResults(ValidationDone, ValidationFailures, ExtraValidationDone, ExtraValidationFailures);
  if (!failures.empty()) {
    SetBackground(MemoValidation, ValidationFailed);
    const std::string line = "Failed Validations: " + failures;
    AppendMemoLine(MemoValidation, line);
    EchoLine(line);
  } else {
    SetBackground(MemoValidation, ValidationPassed);
  }
  const QString text = QStringLiteral("Validation Time: ") + FormatElapsedTime(commandTimer_.elapsed(), QLocale());
  RunTimeEdit->setText(text);
  EchoLine(text.toStdString());
}

void TfBenchmark::ValidationProgress(const std::string& validationName, const std::string& failedSoFar) {
  const std::string text = FormatValidationProgress(validationName, failedSoFar);
  SetBackground(MemoValidation, failedSoFar.empty() ? ValidationPassed : ValidationFailed);
  RunTimeEdit->setText(Q(text));
  AppendMemoLine(MemoValidation, text);
  EchoLine(text);
  Pump();
  Sleep(250);
}

// A validation whose child process ended abnormally: the reason joins its progress line.
void TfBenchmark::ValidationNote(const std::string& validationName, const std::string& note) {
  const QString line = MemoValidation->document()->lastBlock().text() + QStringLiteral(" (") + Q(note) + u')';
  ReplaceLastMemoLine(MemoValidation, line);
  EchoLine(line.toStdString());
}

// ---- The results list and its tool buttons ----

void TfBenchmark::AddResultsItem(int row) {
  auto* item = new QTreeWidgetItem(ListViewResults);
  for (int column = 0; column < ResultColumnCount; ++column) {
    item->setText(column, Q(Results.Text(row, column)));
    if (ResultColumns[column].RightAligned) item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }
}

void TfBenchmark::ShowResultsChange(TResultsChange change) {
  if (change == TResultsChange::RowAppended) {
    AddResultsItem(ResultCount() - 1);
    return;
  }
  ListViewResults->clear();
  for (int row = 0; row < ResultCount(); ++row) AddResultsItem(row);
}

int TfBenchmark::SelectedResultRow() const {
  const QList<QTreeWidgetItem*> selected = ListViewResults->selectedItems();
  return selected.isEmpty() ? -1 : ListViewResults->indexOfTopLevelItem(selected.first());
}

void TfBenchmark::ReloadResults() {
  Results.ReloadResults();
  if (const std::string warning = Results.UnreadLinesWarning(); !warning.empty()) {
    RunTimeEdit->setText(Q(warning));
    EchoLine(warning);
  }
  if (ResultCount() > 0) ListViewResults->setCurrentItem(ListViewResults->topLevelItem(0));
  for (int column = 0; column < 4; ++column) ListViewResults->resizeColumnToContents(column);
  ListViewResults->setColumnWidth(4, PeakColumnWidth);
  ListViewResults->setColumnWidth(6, PeakColumnWidth);
  ShowScores();
}

void TfBenchmark::ToolButtonCopyResultsClick() { QGuiApplication::clipboard()->setText(Q(Results.CopyResultsText())); }

void TfBenchmark::bRenameMMClick() {
  const int row = SelectedResultRow();
  if (row < 0) return;
  const std::string oldName = Results.Row(row).MemoryManager;
  TfRenameMM dialog(this);
  dialog.eMMName->setText(Q(oldName));
  if (dialog.exec() != QDialog::Accepted) return;
  Results.RenameMM(oldName, dialog.eMMName->text().toStdString());
  ShowScores();
}

void TfBenchmark::ToolButton1Click() {
  const int row = SelectedResultRow();
  if (row < 0) return;
  Results.DeleteResultsForMM(Results.Row(row).MemoryManager);
  ShowScores();
}

void TfBenchmark::PopupMemoryOverTimeClick() {
  const int row = SelectedResultRow();
  if (row < 0) return;
  const BenchmarkResult& result = Results.Row(row);
  Graphs->ShowTimeline(result.Benchmark, result.MemoryManager, result.TimeRan);
}

void TfBenchmark::ToolButtonDeleteResultsClick() {
  Results.DeleteAllResults();
  ShowScores();
}

// ---- Scores and the summary ----

void TfBenchmark::ShowScores() {
  const TTextLines lines = ScoresTextOfFile(Graphs->ScoreModel, ResultsFile());
  QStringList text;
  for (const std::string& line : lines) text << Q(line);
  MemoScores->setUpdatesEnabled(false);
  MemoScores->setPlainText(text.join(u'\n'));
  MemoScores->setUpdatesEnabled(true);
}

void TfBenchmark::btnCopySummaryClick() {
  if (!FileExists(ResultsFile())) return;
  Graphs->ScoreModel.LoadResultsFile(ResultsFile());
  if (Graphs->ScoreModel.MMNames.empty()) return;
  TTextLines lines;
  AddSummaryText(Graphs->ScoreModel, lines);
  QGuiApplication::clipboard()->setText(Q(JoinTextLines(lines)));
}

// The graphs window is shown without being modal; a conversion error of the results
// file ends the command before it is shown.
void TfBenchmark::bGraphClick() {
  Graphs->ScoreModel.LoadResultsFile(ResultsFile());
  Graphs->BuildChart();
  Graphs->show();
  Graphs->raise();
  Graphs->activateWindow();
}

// One measure for the Scores tab, the summaries and the graphs window.
void TfBenchmark::MemoryMeasureChange() {
  Graphs->ScoreModel.MemoryMeasure = SelectedMemoryMeasure(cbMemoryMeasure);
  ShowMemoryMeasure(Graphs->cbMemoryMeasure, Graphs->ScoreModel.MemoryMeasure);
  ShowScores();
  if (Graphs->isVisible()) Graphs->BuildChart();
}

void TfBenchmark::WriteSummaryFile() {
  TTextLines scoresText;
  const QString text = MemoScores->toPlainText();
  if (!text.isEmpty())
    for (const QString& line : text.split(u'\n')) scoresText.push_back(line.toStdString());
  ::WriteSummaryFile(scoresText, Graphs->ScoreModel.MemoryMeasure, settings_, files_.SummaryFile);
}
