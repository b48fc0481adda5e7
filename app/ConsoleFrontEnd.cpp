/*
 * Judges from argv[1] how the process was started, dispatches a console option to its command, and
 * runs batches of benchmarks for commands that measure. RunConsole looks the option up in the
 * command table and hands it the remaining arguments; the command's return value becomes the exit
 * code. A command such as --latency first turns names into classes with BenchmarkClassesNamed and
 * then gives them to RunConsoleBatch, which reports through a TRunHost. The usage text is built
 * from the same command table that drives the dispatch.
 */
#include "app/ConsoleFrontEnd.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "framework/BenchmarkChild.h"
#include "framework/ChildStartCheck.h"
#include "framework/SettlePauses.h"
#include "results/BenchmarkResults.h"

#ifdef QB_HAVE_WINDOW
#include "app/WindowLibrary.h"
#endif
#include "validation/ContractValidations.h"
#include "validation/HardeningChecks.h"
#include "validation/ValidationChild.h"

// argc is tested first because argv[1] is a null pointer when the program is started without
// arguments.
bool IsConsoleInvocation(int argc, char** argv) {
  return argc >= 2 && std::strncmp(argv[1], "--", 2) == 0;
}

bool KeepsUsageTimeline(int argc, char** argv) {
  // The child-overhead comparison keeps one too, so that its runs in one process save
  // the same timeline as its runs in a child.
  return argc >= 2 && (std::strcmp(argv[1], BenchmarkChildOption) == 0 || std::strcmp(argv[1], "--timed-span") == 0 ||
                       std::strcmp(argv[1], "--child-overhead") == 0);
}

// Compares the whole option, unlike the prefix test of IsConsoleInvocation, so an option that
// merely begins like a child's option does not count as one.
bool IsChildInvocation(int argc, char** argv) {
  return argc >= 2 && (std::strcmp(argv[1], BenchmarkChildOption) == 0 || std::strcmp(argv[1], ValidationChildOption) == 0 ||
                       std::strcmp(argv[1], StartCheckChildOption) == 0 ||
                       std::strcmp(argv[1], HardeningChildOption) == 0);
}

void TConsoleRunHost::AppendProgressLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Standard output is fully buffered when it goes to a file or a pipe; without the flush a line
  // would show up there long after the step it reports.
  std::fflush(stdout);
}

// The console cannot rewrite a line it has printed: the replacement follows it.
void TConsoleRunHost::ReplaceLastProgressLine(const std::string& line) { AppendProgressLine(line); }

// The host holds only a reference to the list, so the list must outlive it.
void TConsoleRunHost::RecordResult(const TRunRecord& record) { results_.AddRunRecord(record); }

namespace {

// The environment variables the program reads.
const char* const Settings[] = {
    "QUILLBAR_ADDRESS_SPACE  the address-space budget (RLIMIT_AS) of the measured work, e.g. 2G, 256M or",
    "                        unlimited; default half of the physical memory, at most 64G",
    "QUILLBAR_BENCHMARK_TIME_LIMIT",
    "                        seconds after which a benchmark's child is stopped; default 1800",
    "QUILLBAR_BENCHMARK_EXIT normal: a benchmark's child runs its exit handlers after its report (a",
    "                        manager's exit-time statistics); default immediate",
    "QUILLBAR_PAUSES         the settle pauses between and before measurements: full (default), short",
    "                        (100 ms each) or none",
    "QUILLBAR_LONG_RUN_MINUTES",
    "                        how long a \"Long run: churn over time\" lasts, e.g. 10 (default) or 0.5",
    "QUILLBAR_LARGE_HEAP     the live set of \"Large heap\", e.g. 4G (default) or 512M, at least 64M",
    "QUILLBAR_IDLE_SAMPLE    on or off: a benchmark's child samples its resident set 1 s after its span",
    "                        (benchmarks whose counted span frees all it allocates); default with full",
    "                        pauses only",
    "QUILLBAR_DEBUG          when set, the debug trace goes to standard error",
    "QUILLBAR_ALLOCATOR      quillbar-vu-preload: the allocator library, as --allocator PATH",
    "QUILLBAR_MM_NAME        quillbar-vu-preload: the manager's name, as --mm-name NAME; default the",
    "                        library's soname and version, e.g. libjemalloc-2",
    "QT_QPA_PLATFORM         the window's platform; without a display a batch switch uses offscreen",
};

void PrintUsage(std::FILE* to) {
  std::fprintf(to, "Usage:\n");
  // An empty usage string hides a command from this list only: RunConsole never looks at Usage and
  // still runs it.
  for (const TConsoleCommand& command : ConsoleCommands())
    if (*command.Usage != 0) std::fprintf(to, "  %s\n", command.Usage);
  std::fprintf(to, "\nThe contract validations (--contract-validate):\n");
  for (const TValidationStep& step : ContractValidationList())
    std::fprintf(to, "  %s\n      %s\n", step.Name, step.Purpose);
#ifdef QB_HAVE_WINDOW
  std::fprintf(to, "\nWithout an option the main window opens; its batch switches:\n");
  // An exception from the window library must not cut the help short: its message takes the place
  // of the batch switches and the settings still follow.
  try {
    for (const std::string& line : WindowLibrary().BatchSwitchHelp()) std::fprintf(to, "  %s\n", line.c_str());
  } catch (const std::exception& e) {
    std::fprintf(to, "  (%s)\n", e.what());
  }
#endif
  std::fprintf(to, "\nSettings (environment variables):\n");
  for (const char* line : Settings) std::fprintf(to, "  %s\n", line);
}

}  // namespace

int RunConsole(int argc, char** argv) {
  // Reads argv[1] without looking at argc, so callers must have checked IsConsoleInvocation first.
  const std::string option = argv[1];
  // With the option alone both ends are equal and args is empty; with argc 4 it holds argv[2] and
  // argv[3].
  std::vector<std::string> args(argv + 2, argv + argc);
  if (option == "--help") {
    if (!args.empty()) {
      std::fprintf(stderr, "--help takes no arguments\n");
      return 2;
    }
    PrintUsage(stdout);
    return 0;
  }
  for (const TConsoleCommand& command : ConsoleCommands()) {
    // The first entry that matches returns its exit code at once, so a second entry for the same
    // option would not be reached.
    if (option != command.Option) continue;
    // A standard exception that a command lets through ends here with exit code 1, which keeps it
    // apart from the 2 of an unknown option.
    try {
      return command.Run(args);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Error: %s\n", e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "Unknown option '%s'\n", option.c_str());
  // The usage goes to standard error here, so a script that captures standard output does not take
  // it for a result.
  PrintUsage(stderr);
  return 2;
}

// Resolves the whole list before the caller runs anything, so a misspelt last name costs no
// benchmark time. A name given twice yields its class twice, and an empty list yields an empty
// vector rather than nullopt.
std::optional<std::vector<const TBenchmarkClass*>> BenchmarkClassesNamed(const std::vector<std::string>& names) {
  std::vector<const TBenchmarkClass*> classes;
  for (const std::string& name : names) {
    const TBenchmarkClass* benchmarkClass = FindBenchmarkClass(name);
    if (benchmarkClass == nullptr) {
      std::fprintf(stderr, "Unknown benchmark '%s' (see --list for the names)\n", name.c_str());
      return std::nullopt;
    }
    classes.push_back(benchmarkClass);
  }
  return classes;
}

bool RunConsoleBatch(const std::vector<const TBenchmarkClass*>& classes, int runsPerBenchmark, TRunHost& host,
                     const TBenchmarkMeasurer& measure) {
  bool allRan = true;
  for (std::size_t i = 0; i < classes.size(); ++i)
    for (int run = 0; run < runsPerBenchmark; ++run) {
      // Skips the pause before the very first run only: two classes with three runs each make six
      // runs and five pauses.
      if (i > 0 || run > 0) BenchmarkSettlePause();
      // The call stands left of && so that it is made even after a failure; with the operands
      // swapped, the first failed benchmark would keep the rest of the batch from running.
      allRan = RunBenchmarkToOutcome(*classes[i], host, measure) && allRan;
    }
  return allRan;
}
