/*
 * Compiles the locale on first use and switches the whole process to it while an object lives. A
 * failed compilation is kept like a good one, so later objects report the same error without a new
 * try. After such a failure the constructor leaves the locale untouched.
 */
#include "tests/support/CommaDecimalLocale.h"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "tests/support/ChildProcess.h"

namespace {

const char* const LocaleName = "de_DE.UTF-8";

struct TGeneratedLocale {
  std::filesystem::path Folder;
  std::string Error;
  ~TGeneratedLocale() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
  }
};

// Compiled once per test process, removed at its end.
const TGeneratedLocale& GeneratedLocale() {
  static const TGeneratedLocale generated = [] {
    TGeneratedLocale made;
    // The process id keeps test processes that run side by side out of each other's folder.
    made.Folder = std::filesystem::temp_directory_path() / ("qb-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(made.Folder);
    const TChildResult run =
        RunChild({"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8", (made.Folder / LocaleName).string()});
    if (run.ExitCode != 0)
      made.Error = "localedef failed (exit " + std::to_string(run.ExitCode) + "): " + run.Stderr;
    return made;
  }();
  return generated;
}

}  // namespace

TCommaDecimalLocale::TCommaDecimalLocale() {
  const TGeneratedLocale& generated = GeneratedLocale();
  error_ = generated.Error;
  if (!error_.empty()) return;
  ::setenv("LOCPATH", generated.Folder.c_str(), 1);
  // LOCPATH has to be set by now, since setlocale looks there for the locale.
  if (std::setlocale(LC_ALL, LocaleName) == nullptr) error_ = std::string("setlocale refused ") + LocaleName;
}

TCommaDecimalLocale::~TCommaDecimalLocale() {
  std::setlocale(LC_ALL, "C");
  ::unsetenv("LOCPATH");
}
