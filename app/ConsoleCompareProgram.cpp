// --compare-program: a user's own program recorded with the usage recorder, its log
// kept under the program's name, checked, replayed as "Usage Replay: NAME" against
// every built manager in interleaved rounds, and the verdict printed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>

#include "app/ConsoleCommands.h"
#include "app/RoundsDriver.h"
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
// The recording of a program ends after a day at most.
constexpr std::uint32_t RecordingTimeLimitMs = 24u * 3600u * 1000u;

struct TProgramOptions {
  std::string Name;
  int Rounds = DefaultProgramRounds;
  std::string AllocatorList;
  bool Json = false;
  std::vector<std::string> Command;  // the program and its arguments
};

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The interpreters whose own small-object allocators hide their heap calls, and the
// setting that switches each off.
const char* AllocatorSwitch(const std::string& program) {
  const std::string name = FileNameOf(program);
  if (name.rfind("python", 0) == 0) return "PYTHONMALLOC=malloc";
  if (name.rfind("php", 0) == 0) return "USE_ZEND_ALLOC=0";
  return nullptr;
}

// The name of the log: --name, else the script an interpreter runs, else the program.
std::string DefaultName(const std::vector<std::string>& command) {
  if (AllocatorSwitch(command[0]) != nullptr && command.size() > 1 && command[1][0] != '-')
    return FileNameOf(command[1]);
  return FileNameOf(command[0]);
}

bool ParseOptions(const std::vector<std::string>& args, TProgramOptions& options) {
  std::size_t i = 0;
  for (; i < args.size() && args[i] != "--"; i += 2) {
    if (i + 1 >= args.size()) return false;
    if (args[i] == "--name") options.Name = args[i + 1];
    else if (args[i] == "--allocators") options.AllocatorList = args[i + 1];
    else if (args[i] == "--rounds") {
      char* end = nullptr;
      const long rounds = std::strtol(args[i + 1].c_str(), &end, 10);
      if (*end != 0 || rounds < 1 || rounds > 1000) return false;
      options.Rounds = static_cast<int>(rounds);
    } else if (args[i] == "--json") {
      options.Json = true;
      --i;  // takes no value
    } else
      return false;
  }
  if (i >= args.size() || i + 1 >= args.size()) return false;
  options.Command.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
  if (options.Name.empty()) options.Name = DefaultName(options.Command);
  return true;
}

// The last lines of a program's output, to show why it failed.
std::string Tail(const std::string& output) {
  const std::vector<std::string> lines = SplitTextLines(output);
  std::string tail;
  for (std::size_t n = lines.size() > 5 ? lines.size() - 5 : 0; n < lines.size(); ++n) tail += "  " + lines[n] + "\n";
  return tail;
}

// Records the program into logs/NAME.log; returns the exit code of the command when it
// cannot (with the reason on standard error), or 0.
int RecordProgram(const TProgramOptions& options, const std::string& program) {
  std::filesystem::create_directories(ProgramLogsFolder());
  const std::string log = ProgramLogFile(options.Name), recording = log + ".recording";
  std::filesystem::remove(recording);
  std::vector<std::string> environment = {"LD_PRELOAD=" + ProgramFolder() + "libquillbar-recorder.so",
                                          "QUILLBAR_RECORD_FILE=" + recording,
                                          "QUILLBAR_RECORD_PROGRAM=" + FileNameOf(options.Command[0])};
  if (const char* setting = AllocatorSwitch(program)) {
    environment.push_back(setting);
    std::printf("Recording with %s, so that the interpreter's own small-object allocator hides no heap call\n",
                setting);
  }
  std::vector<std::string> argv = options.Command;
  argv[0] = program;
  std::printf("Recording %s into %s\n", program.c_str(), log.c_str());
  std::fflush(stdout);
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
  if (!FileExists(recording) || std::filesystem::file_size(recording) == 0) {
    std::filesystem::remove(recording);
    std::fprintf(stderr,
                 "The program made no heap call that the recorder saw: nothing to replay, no row recorded\n");
    return 2;
  }
  std::filesystem::rename(recording, log);
  return 0;
}

}  // namespace

int ConsoleCompareProgram(const std::vector<std::string>& args) {
  TProgramOptions options;
  if (!ParseOptions(args, options)) {
    std::fprintf(stderr,
                 "--compare-program takes [--name NAME] [--rounds N] [--allocators LIST] [--json] -- PROGRAM "
                 "ARGS...\n");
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
  TResultsList results;
  results.CheckCanRecord();
  const std::vector<TRoundsManager> managers = ComparedManagers(options.AllocatorList);
  if (const int failed = RecordProgram(options, program)) return failed;

  const std::string log = ProgramLogFile(options.Name);
  if (!PrintUsageLogCheck(log)) {
    std::fprintf(stderr, "The replays cannot play this log; no row recorded\n");
    return 2;
  }
  const TUsageLogSummary summary = AnalyseUsageLog(LoadUsageLog(log));
  if (summary.Records == 0) {
    std::fprintf(stderr, "The log holds no complete record: nothing to replay, no row recorded\n");
    return 2;
  }
  const std::string benchmark = ProgramReplayPrefix + options.Name;
  std::printf("\n");
  const std::uint64_t seed = std::random_device()();
  std::printf("Seed %llu\n", static_cast<unsigned long long>(seed));
  const TRoundsOutcome outcome = RunRounds(managers, {benchmark}, options.Rounds, seed);
  for (const std::string& failure : outcome.Failures) std::printf("  without a result: %s\n", failure.c_str());

  TScoreModel addressSpace, resident;
  resident.MemoryMeasure = TMemoryMeasure::Resident;
  addressSpace.LoadResultsFile(results.FileName());
  resident.LoadResultsFile(results.FileName());
  const std::vector<TProgramVerdictRow> verdict =
      ProgramVerdict(addressSpace, resident, benchmark, summary.PeakLiveBytes);
  if (options.Json) {
    const std::string json = ProgramVerdictJson(benchmark, verdict, summary.PeakLiveBytes);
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
  }
  TScoreModel scores;
  WriteSummaryFile(ScoresTextOfFile(scores, results.FileName()), scores.MemoryMeasure);
  return verdict.empty() ? 1 : 0;
}
