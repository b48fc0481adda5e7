/*
 * Sets up what the window tests share: one offscreen application per process, a main window on
 * files in a temporary folder, and benchmark classes swapped into the registry. NewForm ties the
 * first two together, creating the application before the window. A registry substitute has to be
 * made before the window that should list it, and has to outlive that window.
 */
#include "tests/ui/UiTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <algorithm>

#include "platform/Errors.h"
#include "platform/MemoryManager.h"
#include "ui/QuillbarApplication.h"

void EnsureTestApplication() {
  // Static because QApplication keeps references to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  static TQuillbarApplication* application = [] {
    // Has to be set before the constructor below, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto* app = new TQuillbarApplication(argc, argv);
    TQuillbarApplication::setStyle(QStringLiteral("Fusion"));
    return app;
  }();
  (void)application;
}

TFormFolder::TFormFolder() {
  QFile executable(QString::fromStdString(Path("quillbar-vu-test")));
  executable.open(QIODevice::WriteOnly);
  executable.write("stand-in executable\n");
  executable.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

std::string TFormFolder::Path(const std::string& name) const {
  return dir_.filePath(QString::fromStdString(name)).toStdString();
}

TBenchmarkFormFiles TFormFolder::Files() const {
  return {Path("quillbar-vu-test"), Path("DEVazez_test.csv"), Path("BVSummary_test.txt")};
}

std::vector<std::string> TFormFolder::FileNames() const {
  std::vector<std::string> names;
  for (const QString& name : QDir(dir_.path()).entryList(QDir::Files)) names.push_back(name.toStdString());
  std::sort(names.begin(), names.end());
  return names;
}

std::unique_ptr<TfBenchmark> NewForm(const TFormFolder& folder, std::vector<std::string> arguments, bool created) {
  EnsureTestApplication();
  auto form = std::make_unique<TfBenchmark>(std::move(arguments), folder.Files());
  // The stand-in classes exist only in this process.
  form->BenchmarkChildCommand.clear();
  // Set before FormCreate, so that no step of the creation can wait on a real pause.
  form->Pause = NoPause;
  if (created) form->FormCreate();
  return form;
}

QStringList MemoLines(const QPlainTextEdit* memo) {
  const QString text = memo->toPlainText();
  // Splitting an empty text would give a list with one empty line, not an empty list.
  return text.isEmpty() ? QStringList() : text.split(u'\n');
}

int CheckedCount(const QTreeWidget* list) {
  int count = 0;
  for (int i = 0; i < list->topLevelItemCount(); ++i) count += list->topLevelItem(i)->checkState(0) == Qt::Checked;
  return count;
}

// Saves the old entry before overwriting it. Only a pointer to the substitute is stored, so the
// substitute has to live longer than this object.
TRegistrySubstitute::TRegistrySubstitute(NativeInt index, const TBenchmarkClass& substitute)
    : index_(index), original_(BenchmarkRegistry[index]) {
  BenchmarkRegistry[index] = &substitute;
}

TRegistrySubstitute::~TRegistrySubstitute() { BenchmarkRegistry[index_] = original_; }

void TQuickBench::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  // The volatile pointer keeps the block from being optimized away, and the peak is updated while
  // the block is still allocated.
  void* volatile block = GetMem(4096);
  UpdatePeakUsage();
  FreeMem(block);
}

void TFailingBench::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  throw EOutOfMemory();
}
