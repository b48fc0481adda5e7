// Window tests: the application on the offscreen platform, a main window whose files
// live in a folder of the test's own, and benchmark classes that stand in for a
// registry entry.
#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "framework/BenchmarkClassUnit.h"
#include "ui/BenchmarkForm.h"

class QPlainTextEdit;
class QTreeWidget;

// The application object, created once per test process on the offscreen platform
// with the default locale "en_US".
void EnsureTestApplication();

// A folder with a stand-in executable file; the window's results, summary and copy go here.
class TFormFolder {
 public:
  TFormFolder();
  std::string Path(const std::string& name) const;
  TBenchmarkFormFiles Files() const;
  // Names of the files in the folder, sorted.
  std::vector<std::string> FileNames() const;

 private:
  QTemporaryDir dir_;
};

// A pause that waits for nothing: no window test waits on the real pauses.
inline void NoPause(std::uint32_t) {}

// A window on the folder's files, its pauses NoPause; FormCreate has run unless
// created is false.
std::unique_ptr<TfBenchmark> NewForm(const TFormFolder& folder, std::vector<std::string> arguments = {},
                                     bool created = true);

QStringList MemoLines(const QPlainTextEdit* memo);
int CheckedCount(const QTreeWidget* list);

// Puts a class in place of a registry entry for the lifetime of the object.
class TRegistrySubstitute {
 public:
  TRegistrySubstitute(NativeInt index, const TBenchmarkClass& substitute);
  ~TRegistrySubstitute();

 private:
  NativeInt index_;
  const TBenchmarkClass* original_;
};

// A benchmark that only allocates and frees one block.
class TQuickBench : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  void RunBenchmark() override;
};
class TQuickClass : public TBenchmarkClassOf<TQuickBench> {
 public:
  std::string GetBenchmarkName() const override { return "Quick test bench"; }
  std::string GetBenchmarkDescription() const override { return "Allocates one block."; }
};

// A benchmark that cannot run.
class TUnrunnableBench : public TQuillbarDEVazezmark {
 public:
  explicit TUnrunnableBench(const TBenchmarkClass& c) : TQuillbarDEVazezmark(c) { CanRun = false; }
};
class TUnrunnableClass : public TBenchmarkClassOf<TUnrunnableBench> {
 public:
  std::string GetBenchmarkName() const override { return "Unrunnable test bench"; }
};

// A benchmark whose run raises "Out of memory".
class TFailingBench : public TQuillbarDEVazezmark {
 public:
  using TQuillbarDEVazezmark::TQuillbarDEVazezmark;
  void RunBenchmark() override;
};
class TFailingClass : public TBenchmarkClassOf<TFailingBench> {
 public:
  std::string GetBenchmarkName() const override { return "Failing test bench"; }
};
