// The timelines beside the results file: names that keep rows apart, the file format
// both ways, and timelines that follow their rows through record, rename and delete.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "framework/BuildNames.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "results/BenchmarkResults.h"
#include "results/UsageTimelines.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace {

// The two memory columns differ at each point, so swapped columns are noticed. The fractions fit
// into the three decimals the file keeps, so they read back exactly.
const TUsageTimelinePoints Points = {{0.5, 10, 20}, {12.25, 300, 40}, {1000, 5, 6}};

void ExpectPoints(const TUsageTimelinePoints& actual, const TUsageTimelinePoints& expected) {
  // A fatal failure leaves only this helper, which is enough to keep the loop from indexing past
  // the shorter list.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_DOUBLE_EQ(actual[i].Ms, expected[i].Ms) << i;
    EXPECT_EQ(actual[i].AddressSpaceKB, expected[i].AddressSpaceKB) << i;
    EXPECT_EQ(actual[i].ResidentKB, expected[i].ResidentKB) << i;
  }
}

TEST(UsageTimelines, FileNamesKeepEveryRowApart) {
  const std::string results = "/data/DEVazez_GCC12.csv";
  EXPECT_EQ(TimelinesFolder(results), "/data/DEVazez_GCC12.timelines/");
  // Spaces and colons are percent-encoded, while letters, digits, hyphens and dots stay readable.
  // Plain underscores join the three parts.
  EXPECT_EQ(TimelineFile(results, "Small upsize", "glibc-2.36", "20260102 03:04:05.006"),
            "/data/DEVazez_GCC12.timelines/Small%20upsize_glibc-2.36_20260102%2003%3A04%3A05.006.csv");
  // Separators inside the names cannot make two rows share a file.
  EXPECT_NE(TimelineFile(results, "a_b", "c", "t"), TimelineFile(results, "a", "b_c", "t"));
  // With the slash encoded, a benchmark name cannot lead out of the timelines folder.
  EXPECT_NE(TimelineFile(results, "../x", "m", "t").find("%2F"), std::string::npos);
  const std::string longName(100000, 'x');
  // Linux allows 255 bytes for a file name, so long names must be shortened. These two differ only
  // in their last character, which cutting alone would lose.
  const std::string a = TimelineFile(results, longName, "m", "t"), b = TimelineFile(results, longName + "y", "m", "t");
  EXPECT_LE(std::filesystem::path(a).filename().string().size(), 255u);
  EXPECT_NE(a, b);
}

TEST(UsageTimelines, SavedSamplesReadBack) {
  TScratchFolder folder;
  const std::string file = TimelineFile(folder.File("DEVazez_t.csv"), "B", "M", "T");
  EXPECT_FALSE(LoadTimeline(file).has_value()) << "a missing timeline is no error";
  SaveTimeline(file, Points);
  // The exact bytes matter: one header line, three decimals for the time, whole kilobytes and CR
  // LF line ends.
  EXPECT_EQ(ReadWholeFile(file),
            "Time (ms),Address Space (K),Resident (K)\r\n0.500,10,20\r\n12.250,300,40\r\n1000.000,5,6\r\n");
  ExpectPoints(*LoadTimeline(file), Points);
  ReplaceFileAtomically(file, "something else\r\n");
  // A file that exists but lacks the expected format is an error, unlike a missing one, which
  // gives an empty optional.
  EXPECT_THROW(LoadTimeline(file), EQuillbarError);
}

class TimelineRowsTest : public testing::Test {
 protected:
  // The order of these members matters: path is built from folder and list from path, and members
  // are initialised as declared. The folder is also destroyed last, after the list that uses it.
  TScratchFolder folder;
  std::string path = folder.File("DEVazez_test.csv");
  TResultsList list{path};

  TRunRecord Record(const std::string& mm, const std::string& time) { return {"Bench", mm, time, 1, 2, 3, Points}; }
  // Gives the name the list is expected to use, so tests can look at the disk without asking the
  // list.
  std::string FileOf(const std::string& mm, const std::string& time) { return TimelineFile(path, "Bench", mm, time); }
};

TEST_F(TimelineRowsTest, ARecordedRowKeepsItsTimelineAndTheTimelineFollowsItsRow) {
  list.AddRunRecord(Record("A", "t1"));
  list.AddRunRecord(Record("B", "t2"));
  list.AddRunRecord(Record("A", "t3"));
  ExpectPoints(*LoadTimeline(FileOf("A", "t1")), Points);
  ASSERT_TRUE(FileExists(FileOf("B", "t2")));

  // Manager A has two rows, t1 and t3; both files must move to the new name, not just the first
  // one found.
  list.RenameMM("A", "A renamed");
  EXPECT_FALSE(FileExists(FileOf("A", "t1")));
  EXPECT_TRUE(FileExists(FileOf("A renamed", "t1")));
  EXPECT_TRUE(FileExists(FileOf("A renamed", "t3")));

  list.DeleteResultsForMM("A renamed");
  EXPECT_FALSE(FileExists(FileOf("A renamed", "t1")));
  EXPECT_FALSE(FileExists(FileOf("A renamed", "t3")));
  EXPECT_TRUE(FileExists(FileOf("B", "t2"))) << "another manager's timeline stays";

  list.DeleteAllResults();
  // Once no rows are left, the folder itself goes too, not only the files in it.
  EXPECT_FALSE(std::filesystem::exists(TimelinesFolder(path)));
}

// Writers of one manager recording in the same millisecond: every row gets a timeline
// of its own, holding its own samples.
TEST_F(TimelineRowsTest, RowsOfOneMillisecondKeepATimelineEach) {
  constexpr int writers = 8, records = 4;
  RunInChildrenTogether(writers, [&](int child) {
    // Each child process opens its own list on the shared file, so the writers can learn of each
    // other's rows only through the disk.
    TResultsList mine(path);
    mine.ReloadResults();
    for (int i = 0; i < records; ++i) {
      TRunRecord record = Record("A", "20261231 23:59:59.999");
      // Child and record number serve as the sample's memory values, which marks each timeline
      // with its writer: 8 * 4 = 32 different pairs.
      record.Timeline = {{1.0, child, i}};
      mine.AddRunRecord(record);
    }
  });
  // The parent's list knows nothing of the rows the children wrote until it reads the file again.
  list.ReloadResults();
  ASSERT_EQ(list.ResultCount(), writers * records);
  std::set<std::pair<int, int>> samples;
  for (int r = 0; r < list.ResultCount(); ++r) {
    const BenchmarkResult& row = list.Row(r);
    const auto points = LoadTimeline(FileOf(row.MemoryManager, row.TimeRan));
    ASSERT_TRUE(points && points->size() == 1) << row.TimeRan;
    samples.insert({points->front().AddressSpaceKB, points->front().ResidentKB});
  }
  // Had two rows shared a file, one pair would be missing and another read twice, leaving fewer
  // than 32 in the set.
  EXPECT_EQ(samples.size(), static_cast<std::size_t>(writers * records)) << "a timeline was overwritten";
  EXPECT_EQ(list.Row(0).TimeRan, "20261231 23:59:59.999");
  std::set<std::string> times;
  for (int r = 0; r < list.ResultCount(); ++r) times.insert(list.Row(r).TimeRan);
  // One row keeps .999 and the other 31 move on to .000 up to .030 of the next second. The times
  // have a fixed width, so the last in text order is also the latest.
  EXPECT_EQ(*times.rbegin(), "20270101 00:00:00.030");  // the next free milliseconds, across the year
}

// A row of the file in the same millisecond, whose timeline is gone, still takes the
// name: a list that keeps none of the file's rows finds it in the file itself.
TEST_F(TimelineRowsTest, ARowOfTheFileWithoutItsTimelineStillTakesTheName) {
  ReplaceFileAtomically(path, "Bench;A;1;2;\"20260102 03:04:05.006\"\r\nBench;A;1;2;\"20260102 03:04:05.007\"\r\n");
  // The passes build on each other: the first finds .006 and .007 taken and writes .008, so the
  // second has to go on to .009.
  for (const bool attached : {true, false}) {
    SCOPED_TRACE(attached ? "attached" : "reloaded");
    TResultsList mine(path);
    attached ? mine.AttachToFile() : mine.ReloadResults();
    mine.AddRunRecord(Record("A", "20260102 03:04:05.006"));
    EXPECT_EQ(mine.Row(mine.ResultCount() - 1).TimeRan, attached ? "20260102 03:04:05.008" : "20260102 03:04:05.009");
  }
  EXPECT_TRUE(FileExists(FileOf("A", "20260102 03:04:05.008")));
  EXPECT_TRUE(FileExists(FileOf("A", "20260102 03:04:05.009")));
}

TEST_F(TimelineRowsTest, ARowThatIsNotWrittenLeavesNoTimeline) {
  std::string rows;
  // A thousand rows come to about 18,000 bytes, far above the limit of 4096 set below, while a
  // timeline of three points stays well under it.
  for (int i = 0; i < 1000; ++i) rows += "Bench;B;1;2;t" + std::to_string(i) + "\r\n";
  ReplaceFileAtomically(path, rows);
  list.ReloadResults();
  // A file-size limit that the timeline fits and the results file does not: the row's
  // write fails as on a full disk.
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  // By default this signal ends the process when a write passes the limit; ignored, the write
  // fails with an error that can be thrown.
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  limit.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &limit);
  // A non-fatal check, so that the limit and the signal handler are restored below even when it
  // fails; later tests in this process need both.
  EXPECT_THROW(list.AddRunRecord(Record("A", "t1")), EOSError);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(FileExists(FileOf("A", "t1")));
  EXPECT_EQ(ReadWholeFile(path), rows);
}

// Temporaries of timelines that ended processes left are cleaned by the next save,
// whatever timeline they were for; a live process's stays.
TEST_F(TimelineRowsTest, StaleTemporariesOfTheTimelinesFolderAreRemoved) {
  const pid_t ended = fork();
  // _exit skips the exit handlers and buffered output that the child inherited from the test
  // program.
  if (ended == 0) _exit(0);
  // Until it is waited for, an ended child keeps its process number and could still look alive.
  waitpid(ended, nullptr, 0);
  const std::string folderPath = TimelinesFolder(path);
  // No timeline has been saved yet, so the folder has to be made by hand.
  std::filesystem::create_directories(folderPath);
  const std::string stale = folderPath + "Other_B_t.csv.tmp" + std::to_string(ended) + ".abcdef";
  // The number in the name is the owner's process, here the running test itself, so this temporary
  // counts as in use.
  const std::string live = folderPath + "Other_B_u.csv.tmp" + std::to_string(getpid()) + ".abcdef";
  ReplaceFileAtomically(stale, "x");
  ReplaceFileAtomically(live, "x");
  list.AddRunRecord(Record("A", "t1"));
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(live));
}

TEST_F(TimelineRowsTest, RowsWithoutTimelinesRenameAndDeleteWithoutError) {
  // Rows with five and with six fields, neither with a timeline on disk; a missing file must not
  // stop the row from being renamed or deleted.
  ReplaceFileAtomically(path, "Bench;A;1;2;t1\r\nBench;A;1;2;t2;7\r\n");
  list.ReloadResults();
  EXPECT_NO_THROW(list.RenameMM("A", "B"));
  EXPECT_NO_THROW(list.DeleteResultsForMM("B"));
  EXPECT_NO_THROW(list.DeleteAllResults());
  TRunRecord empty = Record("A", "t9");
  empty.Timeline.clear();
  list.AddRunRecord(empty);
  EXPECT_FALSE(std::filesystem::exists(TimelinesFolder(path))) << "a run without samples writes no file";
}

TEST(UsageTimelinesEndToEnd, ARunsTimelinePeaksAreItsRowsPeaksAndTheConsolePrintsIt) {
  TScratchFolder folder;
  // The program runs from a copy in the scratch folder, and its results file is then looked for
  // beside that copy.
  const std::string program = folder.CopyExecutable(BinPath("quillbar-vu-glibc"));
  const std::string bench = "Small upsize benchmark";
  const TChildResult run = RunChild({program, "--run", bench});
  ASSERT_EQ(run.ExitCode, 0) << run.Stderr;
  TResultsList list(folder.File(std::string("DEVazez_") + CompilerName + ".csv"));
  list.ReloadResults();
  ASSERT_EQ(list.ResultCount(), 1);
  const BenchmarkResult& row = list.Row(0);
  // The name is built from the row as read back from the file, so the stored fields must lead to
  // the timeline exactly.
  const auto points = LoadTimeline(TimelineFile(list.FileName(), row.Benchmark, row.MemoryManager, row.TimeRan));
  ASSERT_TRUE(points.has_value());
  ASSERT_FALSE(points->empty());
  std::int32_t maxAddressSpace = 0, maxResident = 0;
  for (const TTimelinePoint& p : *points) {
    maxAddressSpace = std::max(maxAddressSpace, p.AddressSpaceKB);
    maxResident = std::max(maxResident, p.ResidentKB);
  }
  // The row keeps its peaks as text, hence the conversion. Both maxima must come from the saved
  // samples, so a peak missing from the timeline would show here.
  EXPECT_EQ(std::to_string(maxAddressSpace), row.Peak);
  EXPECT_EQ(std::to_string(maxResident), row.Resident);

  const TChildResult shown = RunChild({program, "--timeline", bench});
  ASSERT_EQ(shown.ExitCode, 0) << shown.Stderr;
  EXPECT_NE(shown.Stdout.find("Time (ms)\tAddress Space (K)\tResident (K)\n"), std::string::npos);
  // Looks for a single printed line that ends with both peaks, so one sample must carry the two
  // maxima together.
  EXPECT_NE(shown.Stdout.find("\t" + row.Peak + "\t" + row.Resident + "\n"), std::string::npos) << shown.Stdout;
  // The extra argument restricts the search to one manager; with no run of it, the program reports
  // the error on stderr and exits with 1.
  const TChildResult none = RunChild({program, "--timeline", bench, "other-mm"});
  EXPECT_EQ(none.ExitCode, 1);
  EXPECT_NE(none.Stderr.find("has no run of"), std::string::npos) << none.Stderr;
}

}  // namespace
