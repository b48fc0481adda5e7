// --compare-program: a user's own program recorded with the usage recorder, its log
// kept under the program's name, checked, replayed as "Usage Replay: NAME" against
// every built manager in interleaved rounds, and the verdict printed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>

#include "app/ConsoleCommands.h"
#include "app/RoundsDriver.h"
#include "app/RoundsPlan.h"
#include "benchmarks/replay/ProgramReplayUnit.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/ProgramFile.h"
#include "results/BenchmarkResults.h"
#include "results/DelimitedText.h"
#include "results/ProgramVerdict.h"
#include "results/ScoreReports.h"

namespace {

constexpr int DefaultProgramRounds = 5;
constexpr int DefaultRealRuns = 3;
// The recording of a program ends after a day at most.
constexpr std::uint32_t RecordingTimeLimitMs = 24u * 3600u * 1000u;

// Filled by ParseOptions. Once that has returned true, Command holds at least the program, so
// Command[0] can be read without a test, and Name has been given its default if --name was absent.
struct TProgramOptions {
  std::string Name;
  int Rounds = DefaultProgramRounds;
  int RealRuns = DefaultRealRuns;
  std::string AllocatorList;
  bool Json = false;
  std::vector<std::string> Command;  // the program and its arguments
};

// The last part of a path: "/usr/bin/python3" gives "python3", and a bare name stays as it is.
std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The interpreters whose own small-object allocators hide their heap calls, and the
// setting that switches each off.
const char* AllocatorSwitch(const std::string& program) {
  // rfind from position 0 can match only at the start, so "python3.12" counts as python and
  // "my-python" does not. A program that matches neither prefix gives a null pointer, which
  // callers test before they add the setting.
  const std::string name = FileNameOf(program);
  if (name.rfind("python", 0) == 0) return "PYTHONMALLOC=malloc";
  if (name.rfind("php", 0) == 0) return "USE_ZEND_ALLOC=0";
  return nullptr;
}

// The name of the log: --name, else the script an interpreter runs, else the program.
std::string DefaultName(const std::vector<std::string>& command) {
  // "python3 tools/job.py 10" is named "job.py". With "python3 -m job" the second word is an
  // option and not a script, so the name is "python3".
  if (AllocatorSwitch(command[0]) != nullptr && command.size() > 1 && command[1][0] != '-')
    return FileNameOf(command[1]);
  return FileNameOf(command[0]);
}

// Reads options up to "--" and takes the rest as the command. It returns false without a message
// for an unknown option, a missing value, a bad count or a missing program; the caller prints the
// usage.
bool ParseOptions(const std::vector<std::string>& args, TProgramOptions& options) {
  std::size_t i = 0;
  // Steps over an option and its value at once, so a "--" in the place of a value is taken as that
  // value and does not end the options.
  for (; i < args.size() && args[i] != "--"; i += 2) {
    if (i + 1 >= args.size()) return false;
    if (args[i] == "--name") options.Name = args[i + 1];
    else if (args[i] == "--allocators") options.AllocatorList = args[i + 1];
    else if (args[i] == "--rounds" || args[i] == "--real-runs") {
      char* end = nullptr;
      const long count = std::strtol(args[i + 1].c_str(), &end, 10);
      const bool rounds = args[i] == "--rounds";
      // An unread character after the digits, as in "5x", is refused. Rounds run from 1 to 1000;
      // real runs may also be 0, which leaves them out. A number too large for long comes back
      // from strtol as its limit and fails the upper bound.
      if (args[i + 1].empty() || *end != 0 || count < (rounds ? 1 : 0) || count > 1000) return false;
      (rounds ? options.Rounds : options.RealRuns) = static_cast<int>(count);
    } else if (args[i] == "--json") {
      options.Json = true;
      // Undoes half of the step of 2. At index 0 the unsigned value wraps round and the step
      // brings it to 1, as intended.
      --i;  // takes no value
    } else
      return false;
  }
  // Refuses a line without "--" and one where nothing follows it.
  if (i >= args.size() || i + 1 >= args.size()) return false;
  options.Command.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
  if (options.Name.empty()) options.Name = DefaultName(options.Command);
  return true;
}

// The last lines of a program's output, to show why it failed.
std::string Tail(const std::string& output) {
  const std::vector<std::string> lines = SplitTextLines(output);
  std::string tail;
  // With 8 lines the loop starts at index 3 and shows the last 5; with 5 or fewer it starts at 0
  // and shows them all.
  for (std::size_t n = lines.size() > 5 ? lines.size() - 5 : 0; n < lines.size(); ++n) tail += "  " + lines[n] + "\n";
  return tail;
}

// Records the program into logs/NAME.log; returns the exit code of the command when it
// cannot (with the reason on standard error), or 0.
int RecordProgram(const TProgramOptions& options, const std::string& program, std::FILE* out) {
  std::filesystem::create_directories(ProgramLogsFolder());
  // The program records into a side file that takes the log's name only after a good run, so a
  // failed recording leaves an earlier log of the same name as it was.
  const std::string log = ProgramLogFile(options.Name), recording = log + ".recording";
  // Clears what an interrupted recording may have left, so that the tests after the run judge this
  // run's file alone. Removing a file that does not exist is no error.
  std::filesystem::remove(recording);
  std::vector<std::string> environment = {"LD_PRELOAD=" + ProgramFolder() + "libquillbar-recorder.so",
                                          "QUILLBAR_RECORD_FILE=" + recording,
                                          "QUILLBAR_RECORD_PROGRAM=" + FileNameOf(options.Command[0])};
  // The setting is chosen from the resolved path, and RunRealRuns makes the same choice, so that
  // an interpreter is recorded and timed with its heap calls handled alike.
  if (const char* setting = AllocatorSwitch(program)) {
    environment.push_back(setting);
    std::fprintf(out, "Recording with %s, so that the interpreter's own small-object allocator hides no heap call\n",
                 setting);
  }
  std::vector<std::string> argv = options.Command;
  // Starts the file that was found and checked, while the arguments stay as the user gave them.
  argv[0] = program;
  std::fprintf(out, "Recording %s into %s\n", program.c_str(), log.c_str());
  // Flushed before the wait, since the program may run for a long time and the line would
  // otherwise sit in the buffer.
  std::fflush(out);
  const TProcessOutcome run = RunProcess(argv, environment, RecordingTimeLimitMs);
  if (run.ExitCode != 0) {
    std::filesystem::remove(recording);
    const std::string how = run.Signal != 0 ? "was ended by " + SignalName(run.Signal)
                                            : "exited with code " + std::to_string(run.ExitCode);
    std::fprintf(stderr,
                 "The program %s: a run that fails gives no fair replay, so nothing is recorded. Its last "
                 "output:\n%s",
                 how.c_str(), Tail(run.Output).c_str());
    return 1;
  }
  // A program that ended well can still leave no recording or an empty one; the leftover is
  // removed here too.
  if (!FileExists(recording) || std::filesystem::file_size(recording) == 0) {
    std::filesystem::remove(recording);
    std::fprintf(stderr,
                 "The program made no heap call that the recorder saw: nothing to replay, no row recorded\n");
    return 2;
  }
  // Both names lie in the same folder, so the rename replaces an earlier log in one step.
  std::filesystem::rename(recording, log);
  return 0;
}

// The library that a manager's real runs preload: the listed library of a preload
// manager, else the one that serves malloc in the manager's build.
std::string ManagerLibrary(const TRoundsManager& manager) {
  // The word after --allocator in the manager's command is its library. A command that ends in
  // --allocator has no such word and is asked like a build without the option.
  const auto listed = std::find(manager.Command.begin(), manager.Command.end(), "--allocator");
  if (listed != manager.Command.end() && listed + 1 != manager.Command.end()) return *(listed + 1);
  // Asks the manager's own build by running it with the hidden option, which ConsoleMallocLibrary
  // answers with one line. A failed run or empty output throws, as without a library there is
  // nothing to preload.
  std::vector<std::string> argv = manager.Command;
  argv.push_back(MallocLibraryOption);
  const TProcessOutcome outcome = RunProcess(argv, {}, 60000);
  const std::vector<std::string> lines = SplitTextLines(outcome.Output);
  if (outcome.ExitCode != 0 || lines.empty()) throw EQuillbarError(manager.Command.front() + " does not tell its library");
  return lines.front();
}

// What the measuring helper reports of one run of the program.
struct TMeasuredRun {
  int ExitCode = -1;
  int Signal = 0;
  double WallSeconds = 0, UserSeconds = 0, SystemSeconds = 0;
  std::int64_t MaxResidentKB = 0;
};

// The helper's exit code tells only whether the measuring worked; the program's own code and
// signal stand in its output. So a program that fails is still a measured run, while a helper that
// fails or prints fewer than six figures throws.
TMeasuredRun MeasuredRun(const TProcessOutcome& helper) {
  TMeasuredRun run;
  // %lld needs a long long, which need not be the same type as std::int64_t; hence the detour
  // through a local.
  long long maxResident = 0;
  if (helper.ExitCode != 0 || std::sscanf(helper.Output.c_str(), "%d %d %lf %lf %lf %lld", &run.ExitCode, &run.Signal,
                                          &run.WallSeconds, &run.UserSeconds, &run.SystemSeconds, &maxResident) != 6)
    throw EQuillbarError("The program's real run could not be measured (quillbar-measure-run exit code " +
                         std::to_string(helper.ExitCode) + ")");
  run.MaxResidentKB = maxResident;
  return run;
}

// The program run realRuns times under each manager, by LD_PRELOAD, in a fresh order
// of the managers per round; the medians of each.
std::vector<TRealRunRow> RunRealRuns(const TProgramOptions& options, const std::string& program,
                                     const std::vector<TRoundsManager>& managers, std::uint64_t seed, std::FILE* out) {
  std::vector<std::string> libraries;
  // Looked up for every manager before the first run, so one that cannot tell its library stops
  // the work before time is spent. The index of a manager is also that of its library and its
  // outcomes.
  for (const TRoundsManager& manager : managers) libraries.push_back(ManagerLibrary(manager));
  std::vector<std::vector<TMeasuredRun>> outcomes(managers.size());
  const TRoundsOrder order(seed, options.RealRuns, 1, managers.size());
  // The measuring helper forks the program, so that its maximum resident set is its own.
  std::vector<std::string> argv = options.Command;
  argv[0] = program;
  // The command becomes the helper, the program's full path, then the user's arguments.
  argv.insert(argv.begin(), ProgramFolder() + "quillbar-measure-run");
  for (int round = 0; round < options.RealRuns; ++round)
    for (const std::size_t m : order.Managers(round, 0)) {
      std::fprintf(out, "Real run %d of %d: %s\n", round + 1, options.RealRuns, managers[m].Name.c_str());
      std::fflush(out);
      std::vector<std::string> environment = {"LD_PRELOAD=" + libraries[m]};
      if (const char* setting = AllocatorSwitch(program)) environment.push_back(setting);
      // Stored under the manager's index and not in the order played, so the shuffled rounds do
      // not mix the managers' figures.
      outcomes[m].push_back(MeasuredRun(RunProcess(argv, environment, RecordingTimeLimitMs)));
    }
  std::vector<TRealRunRow> rows;
  for (std::size_t m = 0; m < managers.size(); ++m) {
    TRealRunRow row;
    row.MemoryManager = managers[m].Name;
    row.Runs = static_cast<int>(outcomes[m].size());
    std::vector<double> wall, user, system, resident;
    for (const TMeasuredRun& run : outcomes[m]) {
      wall.push_back(run.WallSeconds);
      user.push_back(run.UserSeconds);
      system.push_back(run.SystemSeconds);
      resident.push_back(static_cast<double>(run.MaxResidentKB));
      // Signals are kept as negative numbers, so that an end by signal 11 (-11) differs from exit
      // code 11.
      const int code = run.Signal != 0 ? -run.Signal : run.ExitCode;
      // Keeps each code once: runs that end with 0, 0 and -11 give -11 and 0 after the sort below.
      if (std::find(row.ExitCodes.begin(), row.ExitCodes.end(), code) == row.ExitCodes.end()) row.ExitCodes.push_back(code);
    }
    std::sort(row.ExitCodes.begin(), row.ExitCodes.end());
    row.WallSeconds = MedianOf(wall);
    row.UserSeconds = MedianOf(user);
    row.SystemSeconds = MedianOf(system);
    row.MaxResidentKB = MedianOf(resident);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

int ConsoleMallocLibrary(const std::vector<std::string>&) {
  std::printf("%s\n", LibraryServingMalloc().c_str());
  return 0;
}

// The order of the steps matters: what can be refused cheaply is tested before the program is run,
// the log is checked before the replays, and the verdict is read from the results file after them.
int ConsoleCompareProgram(const std::vector<std::string>& args) {
  TProgramOptions options;
  if (!ParseOptions(args, options)) {
    std::fprintf(stderr,
                 "--compare-program takes [--name NAME] [--rounds N] [--real-runs N] [--allocators LIST] [--json] "
                 "-- PROGRAM ARGS...\n");
    return 2;
  }
  const std::string problem = ProgramNameProblem(options.Name);
  if (!problem.empty()) {
    std::fprintf(stderr, "'%s' cannot name the program's log: %s; give another with --name\n", options.Name.c_str(),
                 problem.c_str());
    return 2;
  }
  const std::string program = FindProgram(options.Command[0]);
  if (program.empty()) {
    std::fprintf(stderr, "No program '%s' (neither a path nor found in PATH)\n", options.Command[0].c_str());
    return 2;
  }
  const std::string notPreloadable = WhyNotPreloadable(program);
  if (!notPreloadable.empty()) {
    std::fprintf(stderr, "%s; nothing was run\n", notPreloadable.c_str());
    return 2;
  }
  // This list records no row in this function; it serves to test that rows can be recorded and to
  // give the file's name for the score models.
  TResultsList results;
  results.CheckCanRecord();
  const std::vector<TRoundsManager> managers = ComparedManagers(options.AllocatorList);
  // With --json standard output holds the document alone; the progress goes aside.
  std::FILE* const out = options.Json ? stderr : stdout;
  // A result other than 0 is already the exit code, and its reason has been printed.
  if (const int failed = RecordProgram(options, program, out)) return failed;

  const std::string log = ProgramLogFile(options.Name);
  // The same check as --check-log, so its counts appear among the progress lines before the
  // replays start.
  if (!PrintUsageLogCheck(log, out)) {
    std::fprintf(stderr, "The replays cannot play this log; no row recorded\n");
    return 2;
  }
  const TUsageLogSummary summary = AnalyseUsageLog(LoadUsageLog(log));
  // A recording shorter than one record is not empty and so gets past the test in RecordProgram;
  // it ends here.
  if (summary.Records == 0) {
    std::fprintf(stderr, "The log holds no complete record: nothing to replay, no row recorded\n");
    return 2;
  }
  const std::string benchmark = ProgramReplayPrefix + options.Name;
  // Printed below, so that the order of the rounds can be traced to its seed. The real runs take
  // seed + 1 to draw an order of their own.
  const std::uint64_t seed = std::random_device()();
  std::fprintf(out, "\nSeed %llu\n", static_cast<unsigned long long>(seed));
  const TRoundsOutcome outcome = RunRounds(managers, {benchmark}, options.Rounds, seed, out);
  // A failure is listed but does not end the command: the verdict is made from the rows that
  // exist.
  for (const std::string& failure : outcome.Failures) std::fprintf(out, "  without a result: %s\n", failure.c_str());

  // Two models over the same file, which differ in the memory measure alone; the second must be
  // given its measure before it loads. They read the file after the rounds, and rows of earlier
  // runs count too.
  TScoreModel addressSpace, resident;
  resident.MemoryMeasure = TMemoryMeasure::Resident;
  addressSpace.LoadResultsFile(results.FileName());
  resident.LoadResultsFile(results.FileName());
  const std::vector<TProgramVerdictRow> verdict =
      ProgramVerdict(addressSpace, resident, benchmark, summary.PeakLiveBytes);
  // The real runs come before any output of the verdict, because both the JSON document and the
  // text take them in. With --real-runs 0 the vector stays empty and the text leaves its section
  // out.
  const std::vector<TRealRunRow> real =
      options.RealRuns > 0 ? RunRealRuns(options, program, managers, seed + 1, out) : std::vector<TRealRunRow>();
  if (options.Json) {
    const std::string json = ProgramVerdictJson(benchmark, verdict, summary.PeakLiveBytes, real);
    std::fwrite(json.data(), 1, json.size(), stdout);
  } else {
    std::printf("\n%s: every row of the results file, fastest first\n", benchmark.c_str());
    for (const std::string& line : ProgramVerdictText(verdict, addressSpace.Settings())) std::printf("%s\n", line.c_str());
    std::printf("\nThe program made %lld heap calls (%lld allocations, %lld reallocations, %lld frees) on %lld "
                "blocks; at its peak it kept %llu bytes live in %lld blocks.\n",
                static_cast<long long>(summary.Records), static_cast<long long>(summary.Allocations),
                static_cast<long long>(summary.Reallocations), static_cast<long long>(summary.Frees),
                static_cast<long long>(summary.SlotsUsed), static_cast<unsigned long long>(summary.PeakLiveBytes),
                static_cast<long long>(summary.PeakLiveBlocks));
    std::printf("The log keeps no threads: the replay plays every call on one thread, in the recorded order.\n");
    if (!real.empty()) {
      std::printf("\nThe program itself, %d %s under each manager (LD_PRELOAD), medians:\n", options.RealRuns,
                  options.RealRuns == 1 ? "run" : "runs");
      for (const std::string& line : RealRunText(real, verdict, addressSpace.Settings()))
        std::printf("%s\n", line.c_str());
    }
  }
  // A fresh model with its default measure rewrites the summary, also when the verdict is empty or
  // the output is JSON.
  TScoreModel scores;
  WriteSummaryFile(ScoresTextOfFile(scores, results.FileName()), scores.MemoryMeasure);
  // 1 means that the results file has no row to judge this benchmark by; failures among the rounds
  // do not change the code as long as one row is there.
  return verdict.empty() ? 1 : 0;
}
