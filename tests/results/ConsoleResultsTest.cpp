// The console commands over the results file, run as real executables copied into a
// scratch folder, whose results file is then their own.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "framework/BuildNames.h"
#include "platform/Files.h"
#include "platform/Sanitizer.h"
#include "results/BenchmarkResults.h"
#include "results/DelimitedText.h"
#include "results/LiveBytesFile.h"
#include "results/ScoreReports.h"
#include "sysinfo/SystemInfoUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ChildProcess.h"

namespace {

// Drives the built console executables as child processes and checks exit codes, output and the
// files they leave. A test writes the results file of its scratch folder, runs a copied executable
// with options such as --run, --scores or --report, then compares the outcome with literal text or
// with what the project's own model classes compute in this process. The file has to be in place
// before the child starts, because it is the only thing the two processes share. Exit code 1
// stands for a refused or failed operation and 2 for wrong usage.
const std::string ShortBenchmark = "Small upsize benchmark";

// GoogleTest builds a new fixture object for each test, so results written by one test are not
// seen by the next.
class ConsoleResultsTest : public testing::Test {
 protected:
  TScratchFolder folder;
  // Must come after folder, since members initialize in declaration order. The name carries the
  // compiler's name, as the executables' own results file does, so the tests and the programs meet
  // in one file.
  std::string resultsFile = folder.File(std::string("DEVazez_") + CompilerName + ".csv");

  // The build's executable, copied into the scratch folder.
  std::string Executable(const std::string& name) {
    // The copy is made on first use and reused by later calls within the same test. Tests that
    // fork or make the folder read-only call this beforehand, while the folder can still be
    // written by the one process.
    const std::string copy = folder.File(name);
    if (!FileExists(copy)) CopyFileKeepingMode(BinPath(name), copy);
    return copy;
  }
  // Takes the arguments by value because it puts the path of the copied program in front of them,
  // the place of argv[0].
  TChildResult Run(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), Executable(name));
    return RunChild(args);
  }
};

TEST_F(ConsoleResultsTest, ResultsPrintsTheListAsTheClipboardTextWould) {
  ReplaceFileAtomically(resultsFile, "\"Block downsize\";glibc-2.36;12;34;\"20260102 03:04:05.006\"\r\nMemFree1;x;1;2\r\n");
  const TChildResult run = Run("quillbar-vu-glibc", {"--results"});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  TResultsList expected(resultsFile);
  expected.ReloadResults();
  EXPECT_EQ(run.Stdout, expected.CopyResultsText());
  EXPECT_NE(run.Stdout.find("Block downsize\tglibc-2.36\t20260102 03:04:05.006\t12\t34\tF\t" +
                            std::string(RowFieldCount, '\t') + "\r\n"),
            std::string::npos);
}

// A missing results file is no error here: the exit code stays 0 and the list is just its header.
// --scores prints nothing at all in the same situation.
TEST_F(ConsoleResultsTest, ResultsWithoutAFileIsTheHeaderLine) {
  const TChildResult run = Run("quillbar-vu-glibc", {"--results"});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(SplitTextLines(run.Stdout).size(), 1u);
}

TEST_F(ConsoleResultsTest, RunAppendsItsRowsToTheFile) {
  const std::string earlier = "\"Block downsize\";other-mm;12;34;\"20260102 03:04:05.006\"";
  ReplaceFileAtomically(resultsFile, earlier + "\r\n");
  const TChildResult run = Run("quillbar-vu-glibc", {"--run", ShortBenchmark});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  const std::vector<std::string> lines = SplitTextLines(ReadWholeFile(resultsFile));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], earlier);
  const std::vector<std::string> fields = SplitDelimitedText(lines[1]);
  // No live bytes counted and no long run: no idle sample and no long-run figures, the
  // row ends before the idle field.
  ASSERT_EQ(fields.size(), static_cast<std::size_t>(6 + rfResidentAfterIdleKB));
  EXPECT_EQ(fields[0], ShortBenchmark);
  EXPECT_EQ(fields[1], ResultMMName);
  EXPECT_GE(StrToInt(fields[2]), 0);
  EXPECT_GT(StrToInt(fields[3]), 0);
  EXPECT_EQ(fields[4].size(), std::string("YYYYMMDD HH:NN:SS.ZZZ").size());
  EXPECT_GT(StrToInt(fields[5]), 0);  // the resident peak
  EXPECT_EQ(ParsePeakKinds(fields[6]).Resident, TPeakKind::Kernel) << fields[6];
}

// A benchmark whose counted span frees all it allocates takes the idle sample: the
// row's last field; off by the setting.
TEST_F(ConsoleResultsTest, ACountedBenchmarkThatFreesEverythingTakesTheIdleSample) {
  const TFileVersion version = ReadFileVersion(BinPath("quillbar-vu-glibc"));
  StoreLiveBytes(folder.File(std::string("LiveBytes_") + CompilerName + ".csv"), ShortBenchmark,
                 std::to_string(version.Major) + "." + std::to_string(version.Minor) + "." + std::to_string(version.Release),
                 {141977968, 0});
  const TChildResult run = Run("quillbar-vu-glibc", {"--run", ShortBenchmark});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  std::vector<std::string> lines = SplitTextLines(ReadWholeFile(resultsFile));
  ASSERT_EQ(lines.size(), 1u);
  const std::vector<std::string> fields = SplitDelimitedText(lines[0]);
  // No long run: the idle field ends the row.
  ASSERT_EQ(fields.size(), static_cast<std::size_t>(6 + rfResidentAfterIdleKB + 1));
  EXPECT_GT(StrToInt(fields[6 + rfResidentAfterIdleKB]), 0);
  const TScopedVariable off("QUILLBAR_IDLE_SAMPLE", std::string("off"));
  ASSERT_EQ(Run("quillbar-vu-glibc", {"--run", ShortBenchmark}).ExitCode, 0);
  lines = SplitTextLines(ReadWholeFile(resultsFile));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(SplitDelimitedText(lines[1]).size(), static_cast<std::size_t>(6 + rfResidentAfterIdleKB));
}

// The damaged lines an attack run left in a results file: a run keeps every byte of
// each, in its place, names how many it kept, reads the rows the file holds and adds
// its own at the end; a leading byte-order mark is read past (and left in its place).
TEST_F(ConsoleResultsTest, RunKeepsEveryLineItCannotReadInItsPlace) {
  const std::string row = "\"Block downsize\";glibc-2.36;12;34;\"20260102 03:04:05.006\";56";
  const std::vector<std::string> damaged = {
      row.substr(0, 30), "a;mm;1", ";;;;;", std::string("a;mm;1;2;t\0\0x", 14), "b;mm;-5;2;t", "b;mm;5;-2;t;3",
      "b;mm;zz;2", std::string(50 << 20, 'y'),
  };
  const std::string later = row + ";\"later field\";8";  // fields of a later version
  std::string text = "\xEF\xBB\xBF" + row + "\r\n";
  for (const std::string& line : damaged) text += line + "\r\n" + later + "\r\n";
  const std::string cut = row.substr(0, 40);  // a last line without its end
  ReplaceFileAtomically(resultsFile, text + cut);
  const TChildResult run = Run("quillbar-vu-glibc", {"--run", ShortBenchmark});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_NE(run.Stderr.find("Warning: kept " + std::to_string(damaged.size() + 1) + " lines of " + resultsFile),
            std::string::npos)
      << run.Stderr;
  const std::string after = ReadWholeFile(resultsFile);
  const std::string kept = text + cut + "\r\n";
  ASSERT_EQ(after.compare(0, kept.size(), kept), 0) << "a line was changed or lost";
  const std::vector<std::string> added = SplitTextLines(after.substr(kept.size()));
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(SplitDelimitedText(added[0])[0], ShortBenchmark);
  TResultsList list(resultsFile);
  list.ReloadResults();
  EXPECT_EQ(list.ResultCount(), static_cast<int>(damaged.size()) + 2);
}

// A run on a large results file holds none of it in memory: the file is read line by
// line and the row appended. (Read whole, the file would be in memory several times
// over: its text, its lines and its rows.) The test holds none of it either, since
// its own pages count in the child's peak until the child starts the program.
TEST_F(ConsoleResultsTest, ARunOnALargeResultsFileHoldsNoneOfItInMemory) {
  if (AddressSanitizerBuild) GTEST_SKIP() << "the sanitizer's shadow memory and quarantine fill the resident set";
  constexpr std::uint64_t Size = 48u << 20;
  std::uint64_t written = 0;
  ReplaceFileAtomically(resultsFile, [&](const TTextSink& sink) {
    for (int i = 0; written < Size; ++i) {
      const std::string line = "\"Block downsize\";mm" + std::to_string(i % 7) + ";" + std::to_string(i % 997) + ";" +
                               std::to_string(i) + ";\"20260102 03:04:05." + std::to_string(100 + i % 900) +
                               "\";56;KK;1;2;3\r\n";
      sink(line);
      written += line.size();
    }
  });
  // FNV-1a of the file's first bytes, read piece by piece.
  const auto hashOf = [&](std::uint64_t bytes) {
    std::uint64_t hash = 14695981039346656037u, seen = 0;
    ReadFileInPieces(resultsFile, [&](std::string_view piece) {
      for (const char c : piece.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), bytes - seen))))
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
      seen += std::min<std::uint64_t>(piece.size(), bytes - seen);
    });
    return hash;
  };
  const std::uint64_t before = hashOf(written);
  // A benchmark whose own resident set stays small: the peak below is the run's.
  const TChildResult run = Run("quillbar-vu-glibc", {"--run", "--no-summary", "MemFree2"});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  rusage children{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
  // ru_maxrss is in KB: the largest of the run and its benchmark child.
  EXPECT_LT(static_cast<std::uint64_t>(children.ru_maxrss) * 1024, written / 2)
      << "peak resident " << children.ru_maxrss << " KB for a file of " << (written >> 10) << " KB";
  EXPECT_EQ(hashOf(written), before) << "a byte of the file changed";
  const std::optional<TFileIdentity> identity = FileIdentityOf(resultsFile);
  ASSERT_TRUE(identity);
  EXPECT_GT(identity->Size, written);
}

// The reproduction: "--report" through a link that another user planted in a sticky
// folder, pointing at a file of root's, is refused and leaves the file alone.
TEST_F(ConsoleResultsTest, ReportRefusesALinkOfAnotherUserInAStickyFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "making a link owned by another user needs root";
  ReplaceFileAtomically(resultsFile, "\"Block downsize\";mm;12;34;\"t\"\r\n");
  const std::string sticky = folder.File("sticky"), victim = folder.File("victim.txt");
  ASSERT_EQ(mkdir(sticky.c_str(), 01777), 0);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  ReplaceFileAtomically(victim, "root's own\n");
  ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  ASSERT_EQ(symlink(victim.c_str(), (sticky + "/report.txt").c_str()), 0);
  ASSERT_EQ(lchown((sticky + "/report.txt").c_str(), 65534, 65534), 0);
  const TChildResult run = Run("quillbar-vu-glibc", {"--report", sticky + "/report.txt"});
  EXPECT_NE(run.ExitCode, 0);
  EXPECT_NE(run.Stderr.find(sticky + "/report.txt is a link owned by another user"), std::string::npos) << run.Stderr;
  EXPECT_EQ(ReadWholeFile(victim), "root's own\n");
}

// Ten pairs of runs of different managers started together against one folder.
TEST_F(ConsoleResultsTest, RunsStartedTogetherLeaveEveryRow) {
  const std::vector<std::string> managers = BuiltManagers();
  ASSERT_FALSE(managers.empty());
  std::vector<pid_t> pids;
  std::map<std::string, int> expected;
  for (int pair = 0; pair < 10; ++pair)
    for (int member = 0; member < 2; ++member) {
      const std::string manager = managers[(pair + member) % managers.size()];
      const std::string program = Executable("quillbar-vu-" + manager);
      ++expected[manager];
      const pid_t pid = fork();
      if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(program.c_str(), program.c_str(), "--run", ShortBenchmark.c_str(), static_cast<char*>(nullptr));
        _exit(127);
      }
      pids.push_back(pid);
    }
  for (const pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  TResultsList list(resultsFile);
  list.ReloadResults();
  ASSERT_EQ(list.ResultCount(), 20);
  // Each manager's rows, by the name of the build that ran them.
  std::map<std::string, int> expectedRows, found;
  for (const auto& [manager, runs] : expected) {
    const TChildResult version = RunChild({BinPath("quillbar-vu-" + manager), "--version"});
    const std::vector<std::string> lines = SplitTextLines(version.Stdout);
    ASSERT_GE(lines.size(), 2u) << manager << ": " << version.Stderr;
    expectedRows[lines[1]] = runs;
  }
  for (int r = 0; r < list.ResultCount(); ++r) ++found[list.Row(r).MemoryManager];
  EXPECT_EQ(found, expectedRows);
}

TEST_F(ConsoleResultsTest, RunRefusesBeforeItsFirstBenchmarkWhenItsResultsCannotBeWritten) {
  // The copy has to exist before the folder becomes read-only.
  const std::string program = Executable("quillbar-vu-glibc");
  // A read-only program folder sends the results to the data folder: read-only too.
  const std::string dataFolder = folder.Path() + "data/quillbar-vu/";
  std::filesystem::create_directories(dataFolder);
  chmod(dataFolder.c_str(), 0555);
  const TChildResult run = RunWithFolderReadOnly(folder.Path(), {program, "--run", ShortBenchmark},
                                                 {"XDG_DATA_HOME=" + folder.Path() + "data"});
  // Restored before the skip below, which leaves the test at once, so that the folder is writable
  // again on every path.
  chmod(dataFolder.c_str(), 0755);
  if (!ReadOnlyRunPossible(run)) GTEST_SKIP() << "no mount namespace: " << run.Stderr;
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Stderr.find("The results cannot be recorded: Cannot write into the folder " + dataFolder),
            std::string::npos)
      << run.Stderr;
  EXPECT_EQ(run.Stdout.find("Running Benchmark"), std::string::npos);
}

// ---- Scores, report and summary ----

std::string JoinWithNewlines(const TTextLines& lines) {
  // The last line gets a newline as well, matching how the program prints its lines.
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The version the executables carry in their version note.
std::string ProgramVersionOfBuild() {
  return std::to_string(QB_VERSION_MAJOR) + "." + std::to_string(QB_VERSION_MINOR) + "." +
         std::to_string(QB_VERSION_PATCH);
}

// Manager A has no row for the second benchmark, and the last row has no time, so scoring meets
// both a gap and a short row.
const std::string ExampleFile =
    "\"ReallocMem benchmark\";A;100;1000;\"t\"\r\n\"ReallocMem benchmark\";B;200;3000;\"t\"\r\n"
    "\"Block downsize\";B;50;10\r\n";

TEST_F(ConsoleResultsTest, ScoresWithoutAFilePrintNothing) {
  const TChildResult run = Run("quillbar-vu-glibc", {"--scores"});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stdout, "");
}

TEST_F(ConsoleResultsTest, ScoresPrintTheScoresTextOfTheFile) {
  ReplaceFileAtomically(resultsFile, ExampleFile);
  const TChildResult run = Run("quillbar-vu-glibc", {"--scores"});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  TScoreModel model;
  EXPECT_EQ(run.Stdout, "Memory measure: address space\n\n" + JoinWithNewlines(ScoresTextOfFile(model, resultsFile)));
  EXPECT_EQ(SplitTextLines(run.Stdout).size(), 13u);
}

// The debug trace of the scoring says what it scored, in words.
TEST_F(ConsoleResultsTest, TheScoringTraceSaysWhatItScores) {
  ReplaceFileAtomically(resultsFile, ExampleFile);
  const TChildResult run = RunChild({Executable("quillbar-vu-glibc"), "--scores"}, {"QUILLBAR_DEBUG=1"});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_NE(run.Stderr.find("Scoring 3 rows: 2 managers, "), std::string::npos) << run.Stderr;
  for (const std::string& line : SplitTextLines(run.Stderr))
    EXPECT_NE(line.find_first_not_of("0123456789"), std::string::npos) << "a bare number: " << line;
}

TEST_F(ConsoleResultsTest, ReportWritesTheScoreReportToTheFile) {
  ReplaceFileAtomically(resultsFile, ExampleFile);
  const std::string report = folder.File("report.txt");
  const TChildResult run = Run("quillbar-vu-glibc", {"--report", report});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  TScoreModel model;
  model.LoadResultsFile(resultsFile);
  TTextLines expected = ScoreReportText(model, LocalNow());
  TTextLines lines = SplitTextLines(ReadWholeFile(report));
  // Stops the test on a length mismatch, so the iterator arithmetic below works on ranges of
  // equal, known size.
  ASSERT_EQ(lines.size(), expected.size());
  // The first line holds the time of the report, which differs between the child and this process.
  // Only its fixed beginning is checked, and the remaining lines are compared in full.
  EXPECT_EQ(lines[0].rfind("Quillbar MM Challenge Benchmark Results: ", 0), 0u);
  EXPECT_EQ(TTextLines(lines.begin() + 1, lines.end()), TTextLines(expected.begin() + 1, expected.end()));
}

TEST_F(ConsoleResultsTest, ReportSaysWhatItWroteAndNamesTheFileItCouldNotWrite) {
  ReplaceFileAtomically(resultsFile, ExampleFile);
  const std::string report = folder.File("report.txt");
  const TChildResult run = Run("quillbar-vu-glibc", {"--report", report});
  EXPECT_EQ(run.Stdout, "Score report written to " + report + "\n");
  const std::string missing = folder.File("missing/report.txt");
  const TChildResult refused = Run("quillbar-vu-glibc", {"--report", missing});
  EXPECT_EQ(refused.ExitCode, 1);
  // The whole error output is compared, so the message must name the path and the system's reason
  // and nothing else may be printed there.
  EXPECT_EQ(refused.Stderr, "Error: Cannot create " + missing + ": No such file or directory\n");
}

// A device as the report's file is refused and stays the device it was.
TEST_F(ConsoleResultsTest, ReportRefusesADeviceAndAFifo) {
  ReplaceFileAtomically(resultsFile, ExampleFile);
  // Opening a fifo for writing normally waits for a reader, so a program that opened the target
  // instead of checking its type would hang here.
  std::vector<std::string> targets = {folder.File("fifo")};
  ASSERT_EQ(mkfifo(targets[0].c_str(), 0644), 0);
  // Creating a device node needs privileges. Where mknod fails, the test goes on with the fifo
  // alone.
  if (mknod(folder.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) targets.push_back(folder.File("null"));
  for (const std::string& target : targets) {
    const TChildResult run = Run("quillbar-vu-glibc", {"--report", target});
    EXPECT_EQ(run.ExitCode, 1) << target;
    EXPECT_EQ(run.Stderr, "Error: Cannot replace " + target + ": not a regular file\n");
    struct stat st;
    // lstat looks at the name itself and does not follow a link, so a target replaced by a regular
    // file or removed would be noticed.
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode)) << target;
  }
}

// Under a file-size limit the program reports the failed write instead of dying of SIGXFSZ.
TEST_F(ConsoleResultsTest, AWriteBeyondTheFileSizeLimitFailsWithItsMessage) {
  ReplaceFileAtomically(resultsFile, ExampleFile);
  const std::string report = folder.File("report.txt");
  const TChildResult run =
      RunChild({"/bin/sh", "-c", "ulimit -f 0 && exec \"$0\" --report \"$1\"", Executable("quillbar-vu-glibc"), report});
  EXPECT_EQ(run.Signal, 0);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stderr, "Error: Cannot write " + report + ": File too large\n");
  // The failed attempt must not leave an empty or partial report behind.
  EXPECT_FALSE(FileExists(report));
}

// A 10 MB benchmark name of bytes that are no UTF-8 costs about what reading it costs:
// within a small factor of a run with a short name (a ratio within one run). The
// children's processor time is compared, not the wall clock, which a loaded machine
// stretches at random.
TEST_F(ConsoleResultsTest, AHugeNameOfInvalidUtf8ScoresInTimeLinearInItsLength) {
  const std::string program = Executable("quillbar-vu-glibc");
  std::string name;
  // Alternates two bytes and one byte up to 10,485,761 bytes. \xc3 opens a two-byte UTF-8 sequence
  // that \xff cannot continue, and \xff is valid nowhere, so decoding errors run through the whole
  // name.
  for (std::size_t i = 0; name.size() < (10u << 20); ++i) name += i % 2 ? "\xff" : "a\xc3";
  // RUSAGE_CHILDREN adds up user and system time of children that have been waited for, including
  // their own waited-for descendants. The program runs under timeout and is still counted. The
  // total only grows, so the cost of one run is the difference of two readings.
  const auto childrenSeconds = [] {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  };
  const auto seconds = [&](const std::string& benchmark) {
    ReplaceFileAtomically(resultsFile, "\"" + benchmark + "\";mm;100;1000;\"t\"\r\n");
    const double start = childrenSeconds();
    const TChildResult run = RunChild({"/usr/bin/timeout", "120", program, "--scores"}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
    // Shows that the row was really scored, so a run that quickly dropped the name would not pass
    // as a fast one.
    EXPECT_NE(run.Stdout.find("  mm          : "), std::string::npos);
    return childrenSeconds() - start;
  };
  const double short_ = seconds("Block downsize"), huge = seconds(name);
  // The added second keeps the limit usable when the short run takes almost no time: 0.01 s allows
  // 0.01 * 20 + 1.0 = 1.2 s.
  EXPECT_LT(huge, short_ * 20 + 1.0) << short_ << " s for a short name, " << huge << " s for 10 MB";
}

// Names decode with the locale's character set: in UTF-8 "Élan" and "élan" are one
// manager whatever the letter case.
TEST_F(ConsoleResultsTest, NamesCompareAsTheLocalesCharactersIgnoringCase) {
  // The two names differ only in the second byte, \x89 against \xa9, so a comparison that folds
  // just ASCII letters would keep them apart.
  ReplaceFileAtomically(resultsFile, "\"Block downsize\";\xc3\x89lan;100;1000;\"t\"\r\n"
                                     "\"Block downsize\";\xc3\xa9lan;200;1000;\"t\"\r\n");
  const TChildResult utf8 = RunChild({Executable("quillbar-vu-glibc"), "--scores"}, {"LC_ALL=C.UTF-8"});
  ASSERT_EQ(utf8.ExitCode, 0) << utf8.Stderr;
  std::size_t managerLines = 0;
  for (const std::string& line : SplitTextLines(utf8.Stdout)) managerLines += line.find("(ran 1 of ") != std::string::npos;
  // One merged manager gives one line in each of the three blocks. Two separate managers would
  // give six.
  EXPECT_EQ(managerLines, 3u) << utf8.Stdout;
}

// A has the smaller address space, B the smaller resident set; the old row of C has
// no resident figure.
const std::string ResidentExampleFile =
    "\"ReallocMem benchmark\";A;100;1000;\"t\";30000\r\n\"ReallocMem benchmark\";B;100;3000;\"t\";10000\r\n"
    "\"ReallocMem benchmark\";C;100;500;\"t\"\r\n";

TEST_F(ConsoleResultsTest, ScoresAndReportTakeTheMemoryMeasure) {
  ReplaceFileAtomically(resultsFile, ResidentExampleFile);
  const TChildResult addressSpace = Run("quillbar-vu-glibc", {"--scores", "--memory", "address-space"});
  const TChildResult resident = Run("quillbar-vu-glibc", {"--scores", "--memory", "resident"});
  ASSERT_EQ(resident.ExitCode, 0) << resident.Stderr;
  EXPECT_EQ(addressSpace.Stdout, Run("quillbar-vu-glibc", {"--scores"}).Stdout);
  TScoreModel model;
  model.MemoryMeasure = TMemoryMeasure::Resident;
  EXPECT_EQ(resident.Stdout, "Memory measure: resident set\n\n" + JoinWithNewlines(ScoresTextOfFile(model, resultsFile)));
  EXPECT_NE(resident.Stdout, addressSpace.Stdout);
  // Resident: B best, C not run; address space: C best.
  EXPECT_NE(resident.Stdout.find("Memory Score: (Scaled so that the winner = 100%)\n"
                                 "  A           :   60.0  (ran 1 of 46)\n  B           :  100.0  (ran 1 of 46)\n"
                                 "  C           :    0.0  (ran 0 of 46)"),
            std::string::npos)
      << resident.Stdout;

  const std::string report = folder.File("report.txt");
  ASSERT_EQ(Run("quillbar-vu-glibc", {"--report", report, "--memory", "resident"}).ExitCode, 0);
  const TTextLines lines = SplitTextLines(ReadWholeFile(report));
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Memory measure: resident set");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  C           : Not Run"), lines.end());

  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--scores", "--memory"},
                                              {"--scores", "--memory", "rss"},
                                              {"--report", report, "--memory", "Resident"}}) {
    const TChildResult run = Run("quillbar-vu-glibc", bad);
    EXPECT_EQ(run.ExitCode, 2) << bad.back();
    EXPECT_NE(run.Stderr.find("--memory takes address-space or resident"), std::string::npos) << run.Stderr;
  }
}

TEST_F(ConsoleResultsTest, ReportWithoutAFileNameIsAUsageError) {
  EXPECT_EQ(Run("quillbar-vu-glibc", {"--report"}).ExitCode, 2);
}

TEST_F(ConsoleResultsTest, RunsOfTwoExecutablesGiveScoresOfBothManagers) {
  std::string other;
  for (const char* name : {"quillbar-vu-jemalloc", "quillbar-vu-tcmalloc", "quillbar-vu-mimalloc"})
    if (other.empty() && FileExists(BinPath(name))) other = name;
  if (other.empty()) GTEST_SKIP() << "no second memory manager was built";
  for (const std::string& executable : {std::string("quillbar-vu-glibc"), other}) {
    const TChildResult run = Run(executable, {"--run", ShortBenchmark});
    ASSERT_EQ(run.ExitCode, 0) << executable << ": " << run.Stderr;
  }
  EXPECT_EQ(SplitTextLines(ReadWholeFile(resultsFile)).size(), 2u);

  const TChildResult scores = Run("quillbar-vu-glibc", {"--scores"});
  ASSERT_EQ(scores.ExitCode, 0) << scores.Stderr;
  const TTextLines all = SplitTextLines(scores.Stdout);
  ASSERT_EQ(all.size(), 13u);
  EXPECT_EQ(all[0], "Memory measure: address space");
  EXPECT_EQ(all[1], "");
  const TTextLines lines(all.begin() + 2, all.end());
  // Each block: a heading and two managers, one of them the winner at 100.0.
  for (std::size_t block = 0; block < 3; ++block) {
    const std::string& first = lines[block * 4 + 1];
    const std::string& second = lines[block * 4 + 2];
    EXPECT_NE(first.find("glibc"), std::string::npos) << first;
    EXPECT_EQ(second.find("glibc"), std::string::npos) << second;
    const std::string winner = " :  100.0  (ran 1 of ";
    EXPECT_TRUE(first.find(winner) != std::string::npos || second.find(winner) != std::string::npos)
        << first << " / " << second;
  }

  // The summary of the last run repeats the scores text after the environment lines.
  const TTextLines summary = SplitTextLines(ReadWholeFile(folder.File(std::string("BVSummary_") + CompilerName + ".txt")));
  ASSERT_EQ(summary.size(), 8 + lines.size());
  EXPECT_EQ(summary[0].rfind("Summary report for Memory Manager challenge " + ProgramVersionOfBuild(), 0), 0u) << summary[0];
  EXPECT_EQ(summary[1], "Memory measure: address space");
  EXPECT_EQ(summary[3], std::string("Compiler: ") + CompilerName);
  EXPECT_EQ(TTextLines(summary.begin() + 8, summary.end()), lines);
}

}  // namespace

// A manager's name with ';', '"' and blanks, as Rename MM and QUILLBAR_MM_NAME accept
// it: saved quoted, read back whole, scored under its own name by --scores, and renamed
// to another such name.
TEST_F(ConsoleResultsTest, ANameWithDelimitersRoundTripsThroughSaveLoadScoresAndRename) {
  const std::string name = "my \"mm\"; v2";
  const std::string renamed = "their \"mm\"; v3";
  {
    TResultsList list(resultsFile);
    list.AddResultRow("ReallocMem benchmark", name, "20260102 03:04:05.006", 100, 1000, "F");
    list.AddResultRow("ReallocMem benchmark", "other", "20260102 03:04:05.007", 200, 3000, "F");
    list.SaveResults();
  }
  const auto expectScored = [&](const std::string& manager) {
    TResultsList reread(resultsFile);
    reread.ReloadResults();
    ASSERT_EQ(reread.ResultCount(), 2);
    EXPECT_EQ(reread.Row(0).MemoryManager, manager);
    const TChildResult run = Run("quillbar-vu-glibc", {"--scores"});
    ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
    EXPECT_EQ(run.Stderr, "");
    EXPECT_NE(run.Stdout.find(manager), std::string::npos) << run.Stdout;
    EXPECT_EQ(run.Stdout.find("left out"), std::string::npos) << run.Stdout;
  };
  expectScored(name);
  {
    TResultsList list(resultsFile);
    list.ReloadResults();
    list.RenameMM(name, renamed);
  }
  expectScored(renamed);
  EXPECT_EQ(ReadWholeFile(resultsFile).find("v2"), std::string::npos);
}
