// The built executables' console runs with every benchmark in a child process: a
// child killed or out of memory ends its benchmark only, and the budget binds the
// children, not the parent.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "framework/BenchmarkChild.h"
#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "results/DelimitedText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

std::string ReadProcFile(int pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The "Max address space" soft limit of a process, as /proc shows it.
std::string AddressSpaceLimit(int pid) {
  std::istringstream lines(ReadProcFile(pid, "limits"));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Max address space", 0) == 0) {
      std::istringstream words(line.substr(17));
      std::string soft;
      words >> soft;
      return soft;
    }
  return "";
}

// The first process whose command line starts with these arguments, or 0.
int FindProcess(const std::vector<std::string>& argv) {
  std::string wanted;
  for (const std::string& a : argv) wanted += a + '\0';
  DIR* proc = opendir("/proc");
  int found = 0;
  while (dirent* entry = proc ? readdir(proc) : nullptr) {
    const int pid = std::atoi(entry->d_name);
    if (pid > 0 && ReadProcFile(pid, "cmdline").rfind(wanted, 0) == 0) {
      found = pid;
      break;
    }
  }
  if (proc) closedir(proc);
  return found;
}

// Watches for the benchmark child of one benchmark, notes its parent's and its own
// address-space limit, and kills it.
class TChildKiller {
 public:
  TChildKiller(const std::string& executable, const std::string& benchmark)
      : thread_([this, executable, benchmark] {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
          while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            const int child = FindProcess({executable, BenchmarkChildOption, benchmark});
            if (child == 0) {
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
              continue;
            }
            // Killed as soon as its start-up steps have set the budget: the benchmark
            // may take less than a tenth of a second.
            const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while ((ChildLimit = AddressSpaceLimit(child)) != ExpectedChildLimit &&
                   std::chrono::steady_clock::now() < settled)
              std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::istringstream stat(ReadProcFile(child, "stat"));
            std::string pid, command, state;
            int parent = 0;
            stat >> pid >> command >> state >> parent;
            ParentLimit = AddressSpaceLimit(parent);
            Killed = kill(child, SIGKILL) == 0;
            return;
          }
        }) {}
  ~TChildKiller() { Join(); }
  void Join() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  static inline const std::string ExpectedChildLimit = std::to_string(8ull << 30);
  std::string ChildLimit, ParentLimit;
  bool Killed = false;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::vector<std::vector<std::string>> Rows(const std::string& resultsFile) {
  std::vector<std::vector<std::string>> rows;
  if (!FileExists(resultsFile)) return rows;
  for (const std::string& line : SplitTextLines(ReadWholeFile(resultsFile))) rows.push_back(SplitDelimitedText(line));
  return rows;
}

const std::string Quick = "Small upsize benchmark";

TEST(BenchmarkChildren, AKilledChildEndsItsBenchmarkAndTheRunGoesOn) {
  TScratchFolder scratch;
  const std::string copy = scratch.CopyExecutable(ManagerExecutable("glibc"));
  const std::string killed = "Transient threaded objects";
  TChildKiller killer(copy, killed);
  const TChildResult run =
      RunChild({copy, "--run", Quick, killed, Quick}, {"QUILLBAR_ADDRESS_SPACE=8G"}, scratch.Path());
  killer.Join();
  ASSERT_TRUE(killer.Killed) << run.Stdout;
  EXPECT_EQ(run.ExitCode, 1) << run.Stderr;
  EXPECT_NE(run.Stdout.find("\n" + killed + ": ended by SIGKILL\n"), std::string::npos) << run.Stdout;
  const auto rows = Rows(scratch.File(std::string("DEVazez_") + CompilerName + ".csv"));
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) EXPECT_EQ(row[0], Quick);
  // The budget binds the child only: the parent keeps the limit it inherited from here.
  EXPECT_EQ(killer.ChildLimit, TChildKiller::ExpectedChildLimit);
  EXPECT_EQ(killer.ParentLimit, AddressSpaceLimit(static_cast<int>(getpid())));
  // The summary was written as after a clean run.
  EXPECT_TRUE(FileExists(scratch.File(std::string("BVSummary_") + CompilerName + ".txt")));
}

TEST(BenchmarkChildren, OutOfMemoryEndsItsBenchmarkAndTheRunGoesOn) {
  if (!FileExists(ManagerExecutable("tbbmalloc"))) GTEST_SKIP() << "no tbbmalloc build";
  TScratchFolder scratch;
  const std::string copy = scratch.CopyExecutable(ManagerExecutable("tbbmalloc"));
  // tbbmalloc keeps shrunk blocks at full size: the downsizes exhaust 2 GiB.
  const TChildResult run = RunChild({copy, "--run", "Block downsize", Quick}, {"QUILLBAR_ADDRESS_SPACE=2G"}, scratch.Path());
  EXPECT_EQ(run.ExitCode, 1) << run.Stderr;
  EXPECT_NE(run.Stdout.find("\nBlock downsize: Out of memory\n"), std::string::npos) << run.Stdout;
  const auto rows = Rows(scratch.File(std::string("DEVazez_") + CompilerName + ".csv"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], Quick);
  ASSERT_EQ(rows[0].size(), 14u);  // the five, the resident peak, the further figures
  EXPECT_GT(StrToInt(rows[0][5]), 0);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(BenchmarkChildren, AChildEndsAtOnceUnlessAskedToRunItsExitHandlers) {
  if (!FileExists(ManagerExecutable("jemalloc"))) GTEST_SKIP() << "no jemalloc build";
  // jemalloc prints its statistics from an exit handler: the parent's always, the
  // child's only when the child ends normally.
  struct TCase {
    const char* Setting;
    std::size_t Statistics;
  };
  for (const TCase& c : {TCase{"QUILLBAR_BENCHMARK_EXIT=", 1}, TCase{"QUILLBAR_BENCHMARK_EXIT=normal", 2}}) {
    TScratchFolder scratch;
    const std::string copy = scratch.CopyExecutable(ManagerExecutable("jemalloc"));
    const TChildResult run = RunChild({copy, "--run", Quick}, {"MALLOC_CONF=stats_print:true", c.Setting}, scratch.Path());
    EXPECT_EQ(run.ExitCode, 0) << c.Setting << run.Stderr;
    EXPECT_EQ(Count(run.Stderr, "___ Begin jemalloc statistics ___"), c.Statistics) << c.Setting;
    EXPECT_EQ(Rows(scratch.File(std::string("DEVazez_") + CompilerName + ".csv")).size(), 1u) << c.Setting;
  }
}

TEST(BenchmarkChildren, TheSamplesOfTheChildReachTheParentWhole) {
  class TSampledClass : public TBenchmarkClassOf<TQuillbarDEVazezmark> {
   public:
    // Its workers sample the usage dozens of times.
    std::string GetBenchmarkName() const override { return "Multi-threaded allocate, use and free"; }
  };
  const TBenchmarkMeasurement m =
      MeasureBenchmarkInChild({ManagerExecutable("glibc"), BenchmarkChildOption}, TSampledClass(), 600000);
  ASSERT_GT(m.Timeline.size(), 10u);
  std::int32_t addressSpace = 0, resident = 0;
  const double spanMs = static_cast<double>(m.SpanEndNs - m.SpanStartNs) / 1e6;
  for (const TTimelinePoint& p : m.Timeline) {
    addressSpace = std::max(addressSpace, p.AddressSpaceKB);
    resident = std::max(resident, p.ResidentKB);
    EXPECT_GE(p.Ms, 0);
    EXPECT_LE(p.Ms, spanMs + 1);
  }
  // The highest sample is the floor of each peak, and a sampled peak is that sample.
  EXPECT_GE(m.PeakKB, addressSpace);
  EXPECT_GE(m.PeakResidentKB, resident);
  if (m.PeakKinds.AddressSpace == TPeakKind::Sampled) {
    EXPECT_EQ(m.PeakKB, addressSpace);
  }
  EXPECT_EQ(m.PeakKinds.Resident, TPeakKind::Kernel);
}

TEST(BenchmarkChildren, TheChildOptionChecksItsArguments) {
  const TChildResult unknown = RunChild({ManagerExecutable("glibc"), BenchmarkChildOption, "No such bench"});
  EXPECT_EQ(unknown.ExitCode, 2);
  EXPECT_NE(unknown.Stderr.find("Unknown benchmark 'No such bench'"), std::string::npos) << unknown.Stderr;
  const TChildResult none = RunChild({ManagerExecutable("glibc"), BenchmarkChildOption});
  EXPECT_EQ(none.ExitCode, 2);
  // The option is hidden from the usage text.
  const TChildResult help = RunChild({ManagerExecutable("glibc"), "--help"});
  EXPECT_EQ(help.Stdout.find(BenchmarkChildOption), std::string::npos) << help.Stdout;
}

}  // namespace
