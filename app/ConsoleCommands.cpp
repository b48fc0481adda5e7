/*
 * Ties the console options to their help texts and handlers in one table, and carries out several
 * of those commands itself. A handler receives the arguments after its option and returns the exit
 * code, with 2 for arguments it cannot use. A benchmark run involves two sides: ConsoleRun checks
 * the names, prepares a results list and hands RunConsoleBatch a measurer built from the child
 * command, while ConsoleBenchmarkChild answers the child option and runs one benchmark. Unsaved
 * rows must reach the results file before the summary is made, because the summary is read back
 * from that file.
 */
#include "app/ConsoleCommands.h"

#include <cstdio>

#include "app/ConsoleFrontEnd.h"
#ifdef QB_HAVE_WINDOW
#include "app/WindowLibrary.h"
#endif
#include "framework/BenchmarkChild.h"
#include "framework/BenchmarkClassUnit.h"
#include "framework/ChildStartCheck.h"
#include "framework/BuildNames.h"
#include "framework/LatencyEntryPoints.h"
#include "framework/LiveBytesRun.h"
#include "framework/LongRunSettings.h"
#include "sysinfo/SystemInfoUnit.h"
#include "results/BenchmarkResults.h"
#include "results/LiveBytesFile.h"
#include "results/ScoreReports.h"
#include "validation/HardeningChecks.h"
#include "validation/ValidationChild.h"

// A row holds the option, its help text and its handler; the hidden options have an empty text.
// The chart row and the definition of its handler below both depend on QB_HAVE_WINDOW and must
// keep the same condition.
const std::vector<TConsoleCommand>& ConsoleCommands() {
  // Built once, on the first call, and kept until the program ends, so a caller may hold on to the
  // returned reference.
  static const std::vector<TConsoleCommand> commands = {
      {"--list", "--list                 a header line, then one line per registered benchmark", &ConsoleList},
      {"--run", "--run [--repeat N] [--minutes M] [--no-summary] NAME...  run the named benchmarks (display names), each N times; a long run lasts M minutes", &ConsoleRun},
      {"--latency", "--latency [--every N] NAME...  time every heap call (or one in N) of the named benchmarks", &ConsoleLatency},
      {"--latency-report", "--latency-report [NAME] [--json]  the latest latency run of each manager, side by side", &ConsoleLatencyReport},
      {"--rounds", "--rounds N [--seed S] [--benchmarks \"NAME|GROUP...\"] [--allocators LIST]  N interleaved rounds of every build beside this one", &ConsoleRounds},
      {"--results", "--results              the results list as tab-separated text", &ConsoleResults},
      {"--scores", "--scores [--memory M]  the memory measure used, then the scores text of the results file (M: address-space, resident)", &ConsoleScores},
      {"--report", "--report FILE [--memory M]  write the score report with every benchmark to FILE", &ConsoleReport},
      {"--html-report",
       "--html-report FILE.html [--memory M] [--notes FILE] [--validation-table FILE] [--results A.csv B.csv ...]\n"
       "                         the comparison page of the results file (or of several machines' files) as one\n"
       "                         self-contained HTML file; the notes of make compare and make validate's table on it",
       &ConsoleHtmlReport},
      {"--stats", "--stats [--json]       spread of the benchmarks run more than once (min, median, max, 95 % intervals, paired ratios)", &ConsoleStats},
      {"--compare-results", "--compare-results OLD.csv NEW.csv [--threshold PCT]  median changes whose 95 % interval lies beyond the threshold (exit 1 if worse)", &ConsoleCompareResults},
      {"--live-bytes", "--live-bytes [NAME...]  the peak live bytes of the named (or every default) benchmark, counted once per version", &ConsoleLiveBytes},
      {"--timeline", "--timeline NAME [MM]    the usage samples of the benchmark's latest run (time, address space, resident)", &ConsoleTimeline},
      {"--version", "--version              program version, memory manager, compiler", &ConsoleVersion},
      {"--environment", "--environment          processor line, operating-system line, processor XML fragment", &ConsoleEnvironment},
      {"--compare-program",
       "--compare-program [--name NAME] [--rounds N] [--real-runs N] [--allocators LIST] [--json] -- PROGRAM ARGS...\n"
       "                         record your program, replay it against every build in rounds, the verdict, real runs",
       &ConsoleCompareProgram},
      {MallocLibraryOption, "", &ConsoleMallocLibrary},
      {"--check-log", "--check-log FILE...    what the replays find in usage logs (exit 2 if one is not valid)", &ConsoleCheckLog},
#ifdef QB_HAVE_WINDOW
      {"--export-chart",
       "--export-chart FILE    the graphs window's chart as FILE.png or FILE.svg\n"
       "                         [--group NAME] [--results speed|memory|combined|all] [--detail] [--memory M]\n"
       "                         or [--latency NAME [--kind allocate|free|resize|all]]: the latency chart\n"
       "                         or [--thread-scaling WORK]: the thread-scaling chart of one work\n"
       "                         (--results: the Speed, Memory or Combined Score, or all three)",
       &ConsoleExportChart},
#endif
      {"--validate", "--validate             the normal validation list (exit 1 if one fails)", &ConsoleValidate},
      {"--extra-validate", "--extra-validate       the extra validation list (exit 1 if one fails)", &ConsoleExtraValidate},
      {"--contract-validate", "--contract-validate    the contract validation list, below (exit 1 if one fails)",
       &ConsoleContractValidate},
      {"--hardening", "--hardening [--json]   which heap-corruption bugs the manager stops (a report, not a validation)",
       &ConsoleHardening},
      {HardeningChildOption, "", &ConsoleHardeningChild},
      {ValidationChildOption, "", &ConsoleValidationChild},
      {BenchmarkChildOption, "", &ConsoleBenchmarkChild},
      {StartCheckChildOption, "", [](const std::vector<std::string>&) { return RunStartCheckChild(); }},
      {"--timed-span", "", &ConsoleTimedSpan},
      {LiveBytesChildOption, "", &ConsoleLiveBytesChild},
      {"--child-overhead", "", &ConsoleChildOverhead},
      {"--hand-off-shape", "", &ConsoleHandOffShape},
  };
  return commands;
}

int ConsoleList(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "--list takes no arguments\n");
    return 2;
  }
  // Seven tab-separated columns; the row format below must keep their number and order.
  std::printf("#\tname\tcategory\tspeed weight\trelative weight\tglobal weight\tdefault\n");
  // One index serves both BenchmarkRegistry and GlobalWeights, so the two must run in the same
  // order. The printed number starts at 1: index 0 is shown as 1.
  for (NativeInt i = 0; i < BenchmarkRegistry.Length(); ++i) {
    const TBenchmarkClass& c = *BenchmarkRegistry[i];
    std::printf("%d\t%s\t%s\t%g\t%g\t%s\t%s\n", static_cast<int>(i + 1), c.GetBenchmarkName().c_str(),
                CategoryNames[c.GetCategory()], c.GetSpeedWeight(), c.GetRelativeWeight(),
                FormatGlobalWeight(GlobalWeights[i]).c_str(), c.IsDefaultBenchmark() ? "yes" : "no");
  }
  return 0;
}

int ConsoleRun(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "--run needs at least one benchmark name (see --list)\n");
    return 2;
  }
  // A copy, because options are erased from its front as they are read, until only benchmark names
  // are left.
  std::vector<std::string> names = args;
  int runsPerBenchmark = 1;
  bool summary = true;
  // Options count only before the first name, in any order, and a second --repeat replaces the
  // first. "--repeat 3 --no-summary A B" leaves A and B, with three runs each and no summary; a
  // --repeat after A would be taken for a benchmark name.
  while (!names.empty() &&
         (names.front() == "--repeat" || names.front() == "--no-summary" || names.front() == "--minutes")) {
    if (names.front() == "--no-summary") {
      summary = false;
      names.erase(names.begin());
      continue;
    }
    if (names.front() == "--minutes") {
      // The size is tested first, so a --minutes at the end of the line ends in the message and
      // not in a read past the last argument.
      const std::optional<double> minutes = names.size() >= 2 ? ParseLongRunMinutes(names[1]) : std::nullopt;
      if (!minutes) {
        std::fprintf(stderr, "--minutes needs a number of minutes above 0 and at most %s, such as 10 or 0.5\n",
                     FormatLongRunMinutes(MaximumLongRunMinutes).c_str());
        return 2;
      }
      SetLongRunMinutes(minutes);
      names.erase(names.begin(), names.begin() + 2);
      continue;
    }
    // Only --repeat can get here, as the other two options end their pass with continue.
    const std::optional<int> runs = names.size() >= 2 ? ParseRunsPerBenchmark(names[1]) : std::nullopt;
    if (!runs) {
      std::fprintf(stderr, "--repeat needs a number of runs from 1 to %d\n", MaximumRunsPerBenchmark);
      return 2;
    }
    runsPerBenchmark = *runs;
    // The option and its value go together, so the next pass starts at the following option or
    // name.
    names.erase(names.begin(), names.begin() + 2);
  }
  // The test at the top counted the options too; this one catches a line such as "--run
  // --no-summary", which names no benchmark.
  if (names.empty()) {
    std::fprintf(stderr, "--run needs at least one benchmark name (see --list)\n");
    return 2;
  }
  const std::optional<std::vector<const TBenchmarkClass*>> classes = BenchmarkClassesNamed(names);
  if (!classes) return 2;
  // An empty text means that a child can start. It is asked before the results list is attached,
  // so a failure here ends the command with no row recorded.
  const std::string cannotStart = WhyChildCannotStart(OwnStartCheckCommand());
  if (!cannotStart.empty()) {
    std::fprintf(stderr, "%s\n", cannotStart.c_str());
    return 2;
  }
  const TBenchmarkMeasurer measure = BenchmarkMeasurer(OwnBenchmarkChildCommand(), IdleSampleChoice());
  // The list takes in none of the file's rows, as it only records new ones. CheckCanRecord comes
  // before the batch, so that the question is settled before time is spent on measuring.
  TResultsList results;
  AttachToResultsTellingUnread(results);
  results.CheckCanRecord();
  TConsoleRunHost host(results);
  bool allRan = true;
  // The error is thrown on after the save, so a run that ends this way writes no summary and
  // returns no exit code from here.
  try {
    allRan = RunConsoleBatch(*classes, runsPerBenchmark, host, measure);
  } catch (...) {
    // The rows recorded before the error are kept, as the window keeps them until it closes.
    if (results.HasUnsavedRows()) results.SaveResults();
    throw;
  }
  if (results.HasUnsavedRows()) results.SaveResults();
  // The scores come from the file and not from the list, which lacks the file's earlier rows; so
  // the save above has to come first.
  if (summary) {
    TScoreModel scores;
    WriteSummaryFile(ScoresTextOfFile(scores, results.FileName()), scores.MemoryMeasure);
  }
  // 1 tells that the batch did not run everything, against 2 for arguments or a set-up that kept
  // it from starting.
  return allRan ? 0 : 1;
}

// Takes three shapes, told apart by the number of arguments and the first word: the latency option
// with its number and a name, the idle-sample option with a name, or a name alone.
int ConsoleBenchmarkChild(const std::vector<std::string>& args) {
  // A latency run's child: the start-up steps made its recorder from the option.
  if (args.size() == 3 && args[0] == LatencyEveryOption) {
    // The number in args[1] is not parsed here: a missing recorder is the sign that the start-up
    // steps did not accept it.
    if (ActiveLatencyRecorder() == nullptr) {
      std::fprintf(stderr, "%s needs a number from 1 to %u\n", LatencyEveryOption, MaximumLatencyEvery);
      return 2;
    }
    return RunBenchmarkChild(args[2]);
  }
  // Two arguments with another first word fall through to the usage message below.
  if (args.size() == 2 && args[0] == IdleSampleOption) return RunBenchmarkChild(args[1], true);
  if (args.size() != 1) {
    std::fprintf(stderr, "%s needs one benchmark name\n", BenchmarkChildOption);
    return 2;
  }
  return RunBenchmarkChild(args[0]);
}

#ifdef QB_HAVE_WINDOW
// Defined only in builds with the window although the header declares it in each build, so a call
// outside QB_HAVE_WINDOW would compile but not link.
int ConsoleExportChart(const std::vector<std::string>& args) { return WindowLibrary().ExportChartCommand(args); }
#endif

int ConsoleVersion(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "--version takes no arguments\n");
    return 2;
  }
  std::printf("Quillbar V&U %s\n%s\n%s\n", ProgramVersion().c_str(), MMName, CompilerName);
  return 0;
}
