/*
 * Compares memory managers by starting each one's own executable as a child process, once per
 * benchmark and round. ComparedManagers builds the commands, first from the linked builds in the
 * program folder, then from an allocator list. RunRounds takes them, asks TRoundsOrder whose turn
 * it is and appends the run options to that manager's command. The elapsed time of each run goes
 * into TRoundsClock, which supplies the estimate for the next progress line. Result rows are not
 * read back here: the child's exit code alone decides whether a run counts.
 */
#include "app/RoundsDriver.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/RoundsPlan.h"
#include "framework/BenchmarkChild.h"
#include "framework/SettlePauses.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "results/DelimitedText.h"

namespace {

constexpr const char* BuildPrefix = "quillbar-vu-";
// A build answers --version within this time.
constexpr std::uint32_t VersionTimeLimitMs = 60000;

// The linked builds' executables: quillbar-vu-NAME without "_" (the leak-check
// libraries) and other than the preload build.
std::vector<std::string> LinkedBuilds(const std::string& folder) {
  std::vector<std::string> paths;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 can match only at the start, so this is a prefix test. A name with a
    // dot, such as quillbar-vu-x.debug, is passed over too.
    if (name.rfind(BuildPrefix, 0) != 0 || name.find('_') != std::string::npos || name == "quillbar-vu-preload" ||
        name.find('.') != std::string::npos || !entry.is_regular_file())
      continue;
    // The folder is joined as it stands, so it must end with a separator.
    paths.push_back(folder + name);
  }
  // Directory iteration has no specified order. The shuffle works on manager indexes, so without
  // the sort one seed could give different turns to the same builds.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The manager's name, the second line of the build's --version.
std::string BuildManagerName(const std::vector<std::string>& command) {
  std::vector<std::string> argv = command;
  argv.push_back("--version");
  const TProcessOutcome outcome = RunProcess(argv, {}, VersionTimeLimitMs);
  const std::vector<std::string> lines = SplitTextLines(outcome.Output);
  // The line count is checked along with the exit code because lines[1] below needs two lines.
  if (outcome.ExitCode != 0 || lines.size() < 2)
    throw EQuillbarError(command.front() + " does not tell its memory manager (--version failed)");
  return lines[1];
}

// What became of a run whose process ended without a row: the last line it printed.
std::string WhyWithoutResult(const TProcessOutcome& outcome) {
  const std::vector<std::string> lines = SplitTextLines(outcome.Output);
  const std::string last = lines.empty() ? std::string() : lines.back();
  // The time limit is tested before the signal, so a run that has both is reported as timed out.
  if (outcome.TimedOut) return "stopped after its time limit";
  if (outcome.Signal != 0) return "ended by " + SignalName(outcome.Signal);
  return last.empty() ? "exit code " + std::to_string(outcome.ExitCode) : last;
}

}  // namespace

std::vector<TRoundsManager> ComparedManagers(const std::string& allocatorList) {
  std::vector<TRoundsManager> managers;
  for (const std::string& path : LinkedBuilds(ProgramFolder())) {
    TRoundsManager manager{"", {path}};
    manager.Name = BuildManagerName(manager.Command);
    managers.push_back(std::move(manager));
  }
  if (allocatorList.empty()) return managers;
  if (!FileExists(allocatorList)) throw EQuillbarError("The allocator list '" + allocatorList + "' does not exist");
  for (const std::string& line : SplitTextLines(ReadWholeFile(allocatorList))) {
    const std::size_t tab = line.find('\t');
    if (line.empty()) continue;
    // The last two tests catch an empty name and an empty path: in "abc<TAB>" the tab is at 3 and
    // the size is 4, so tab + 1 equals the size.
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size())
      throw EQuillbarError("The allocator list '" + allocatorList + "' holds a line that is not name<TAB>path: " + line);
    const std::string name = line.substr(0, tab);
    // The path is everything after the first tab, so a further tab would stay part of it.
    managers.push_back({name, {ProgramFolder() + "quillbar-vu-preload", "--allocator", line.substr(tab + 1),
                               "--mm-name", name}});
  }
  return managers;
}

TRoundsOutcome RunRounds(const std::vector<TRoundsManager>& managers, const std::vector<std::string>& benchmarks,
                         int rounds, std::uint64_t seed, std::FILE* progress) {
  const TRoundsOrder order(seed, rounds, benchmarks.size(), managers.size());
  TRoundsClock clock(rounds, benchmarks.size(), managers.size());
  // The build's own run enforces the benchmark's time limit; this one only catches a
  // run that hangs outside it.
  const std::uint32_t timeLimitMs = BenchmarkChildTimeLimitMs() + 120000;
  TRoundsOutcome outcome;
  bool first = true;
  for (int round = 0; round < rounds; ++round)
    for (std::size_t b = 0; b < benchmarks.size(); ++b) {
      const std::vector<std::size_t>& turns = order.Managers(round, b);
      for (std::size_t turn = 0; turn < turns.size(); ++turn) {
        const TRoundsManager& manager = managers[turns[turn]];
        const std::string left = first ? "the estimate follows the first run" : "about " + DurationText(clock.Remaining()) + " left";
        std::fprintf(progress, "Round %d of %d, benchmark %zu of %zu: %s, %s (%zu of %zu); %s spent, %s\n", round + 1, rounds,
                    b + 1, benchmarks.size(), benchmarks[b].c_str(), manager.Name.c_str(), turn + 1, turns.size(),
                    DurationText(clock.Spent()).c_str(), left.c_str());
        std::fflush(progress);
        // The pause comes before a run, so none precedes the first or follows the last. It also
        // comes before the start time is read, which keeps it out of the clock's spent and
        // remaining times.
        if (!first) SettlePause(BenchmarkSettlePauseMs);
        first = false;
        std::vector<std::string> argv = manager.Command;
        argv.insert(argv.end(), {"--run", "--no-summary", benchmarks[b]});
        const std::int64_t start = QueryPerformanceCounter();
        const TProcessOutcome run = RunProcess(argv, {"QT_QPA_PLATFORM=offscreen"}, timeLimitMs);
        // Failed runs are recorded as well: the clock takes its count of runs as the position in
        // these loops, and a skipped one would shift every later estimate to the wrong benchmark.
        clock.Record(b, static_cast<double>(QueryPerformanceCounter() - start) / 1e9);
        if (run.ExitCode == 0) {
          ++outcome.Runs;
          continue;
        }
        // Exit code 1: the benchmark failed, an outcome like any other; anything else
        // ended the build's run itself.
        if (run.ExitCode != 1) outcome.AllEnded = false;
        const std::string failure = "round " + std::to_string(round + 1) + ", " + benchmarks[b] + ", " + manager.Name +
                                    ": " + WhyWithoutResult(run);
        std::fprintf(progress, "  without a result: %s\n", failure.c_str());
        outcome.Failures.push_back(failure);
      }
    }
  std::fprintf(progress, "%d rounds done in %s\n", rounds, DurationText(clock.Spent()).c_str());
  return outcome;
}
